/*
 * Draws a flat push button entirely from a Look value. The font follows the look's tracking, and
 * the size is the label measured in that font plus the padding. paintBody fills, outlines and
 * labels a rectangle, and these static helpers let other views size and paint the same body
 * without a widget.
 */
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
    // The widget font comes from the look so that layout and painting measure the same font;
    // updateGeometry then asks for the new size.
    setFont(lookFont(look));
    updateGeometry();
    update();
}

QFont StyledButton::lookFont(const Look &look)
{
    return Fonts::system(13, QFont::Medium, look.tracking);
}

QSize StyledButton::bodySize(const Look &look, const QString &text)
{
    // The label is padded, never truncated here; a placing view that wants less may squeeze it.
    const QFontMetrics metrics(lookFont(look));
    // For example, a label 60 wide with padding of 10, 5, 10, 5 in a font 16 high gives 80 by 26.
    return {metrics.horizontalAdvance(text) + look.padding.left() + look.padding.right(),
            metrics.height() + look.padding.top() + look.padding.bottom()};
}

QSize StyledButton::sizeHint() const
{
    return bodySize(m_look, text());
}

QSize StyledButton::minimumSizeHint() const
{
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBody(painter, rect(), m_look, text(), isDown());
}

void StyledButton::paintBody(QPainter &painter, const QRectF &bounds, const Look &look, const QString &text,
                             bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pressed opacity multiplies the existing opacity rather than replacing it, so a painter
    // already faded by its caller stays faded.
    painter.setOpacity(painter.opacity() * (pressed ? look.pressedOpacity : 1.0));
    if (look.fill) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, *look.fill);
    }
    if (look.border) {
        const qreal line = 0.5;
        // The 0.5 line is inset by half its width and its radius is reduced by the same amount, so
        // the stroke stays inside bounds and follows the fill's curve.
        const QRectF inside = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setPen(QPen(*look.border, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inside, cornerRadius - line / 2, cornerRadius - line / 2);
    }
    painter.setPen(look.text);
    painter.setFont(lookFont(look));
    painter.drawText(bounds.marginsRemoved(QMarginsF(look.padding)), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}
