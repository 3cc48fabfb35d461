#include "PVTextFieldStyle.h"

#include "Fonts.h"
#include "Palette.h"

#include <QPainter>

namespace {
// QLineEdit keeps a margin of its own around the text (2 across, 1 down) on top of the text
// margins; the padding is what the two add up to.
constexpr int paddingX = 10;
constexpr int paddingY = 6;
constexpr int lineEditMarginX = 2;
constexpr int lineEditMarginY = 1;
} // namespace

PVTextFieldStyle::PVTextFieldStyle(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(Fonts::system(13));
    setTextMargins(paddingX - lineEditMarginX, paddingY - lineEditMarginY, paddingX - lineEditMarginX,
                   paddingY - lineEditMarginY);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Palette::grey(0.7));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

QSize PVTextFieldStyle::sizeHint() const
{
    // One line of text and its padding; the stock hint adds room for an icon and a frame.
    return {QLineEdit::sizeHint().width(), fontMetrics().height() + 2 * paddingY};
}

QSize PVTextFieldStyle::minimumSizeHint() const
{
    return {QLineEdit::minimumSizeHint().width(), sizeHint().height()};
}

void PVTextFieldStyle::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::grey(0.06));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 0.5;
    painter.setPen(QPen(Palette::grey(0.15), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 3 - line / 2,
                            3 - line / 2);
}
