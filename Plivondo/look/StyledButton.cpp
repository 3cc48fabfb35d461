#include "StyledButton.h"

#include "Fonts.h"

#include <QPainter>
#include <QPainterPath>

StyledButton::StyledButton(const Look &look, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setLook(look);
}

void StyledButton::setLook(const Look &look)
{
    m_look = look;
    setFont(Fonts::system(13, QFont::Medium, look.tracking));
    updateGeometry();
    update();
}

QSize StyledButton::sizeHint() const
{
    // The label is padded, never truncated here; a placing view that wants less may squeeze it.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + m_look.padding.left() + m_look.padding.right(),
            metrics.height() + m_look.padding.top() + m_look.padding.bottom()};
}

QSize StyledButton::minimumSizeHint() const
{
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? m_look.pressedOpacity : 1.0);
    const QRectF bounds = rect();
    if (m_look.fill) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, *m_look.fill);
    }
    if (m_look.border) {
        const qreal line = 0.5;
        const QRectF inside = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setPen(QPen(*m_look.border, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inside, cornerRadius - line / 2, cornerRadius - line / 2);
    }
    painter.setPen(m_look.text);
    painter.setFont(font());
    painter.drawText(bounds.marginsRemoved(QMarginsF(m_look.padding)), Qt::AlignCenter | Qt::TextSingleLine, text());
}
