/*
 * Draws a fixed-size button that shows a symbol and then one line of label text, padded inside a
 * thin rounded outline with no fill. setLabel sets both the painted text and the accessible name,
 * then asks for a new layout, since sizeHint measures the label. paintEvent lays out the same
 * boxes that sizeHint measured, and adds a second inner outline while the chip has focus.
 */
#include "OutlinedChip.h"

#include <QPainter>

#include <cmath>

OutlinedChip::OutlinedChip(Symbols::Name symbol, const QFont &font, const QColor &colour, const QColor &outline,
                           QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_colour(colour), m_outline(outline)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Focus comes only from Tab, so the inner focus outline appears only when the user tabs to the
    // chip.
    setFocusPolicy(Qt::TabFocus);
}

void OutlinedChip::setLabel(const QString &label)
{
    // An unchanged label returns early and skips the relayout and repaint.
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize OutlinedChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSizeF symbol = Symbols::size(m_symbol, font().pixelSize());
    // For example, a symbol 12.4 wide rounds up to 13; adding the gap of 5 and a label of 40 gives
    // 58, and the padding of 8 on each side makes 74.
    const int width = int(std::ceil(symbol.width())) + spacing + metrics.horizontalAdvance(m_label);
    const int height = std::max(int(std::ceil(symbol.height())), metrics.height());
    return {width + 2 * paddingX, height + 2 * paddingY};
}

void OutlinedChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over pressed: a disabled chip paints at 0.4 even while it is down.
    painter.setOpacity(!isEnabled() ? disabledOpacity : isDown() ? pressedOpacity : 1.0);

    const QRectF content = QRectF(rect()).adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QSizeF symbolSize = Symbols::size(m_symbol, font().pixelSize());
    const QRectF symbolBox(content.left(), content.center().y() - symbolSize.height() / 2, symbolSize.width(),
                           symbolSize.height());
    Symbols::paint(painter, m_symbol, symbolBox, m_colour, font().weight());
    painter.setFont(font());
    painter.setPen(m_colour);
    // The text starts after the symbol width rounded up plus the gap, which matches the width
    // sizeHint reserved.
    const QRectF textBox = content.adjusted(std::ceil(symbolSize.width()) + spacing, 0, 0, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);

    const qreal half = outlineWidth / 2;
    painter.setPen(QPen(m_outline, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is inset by half the pen width so the 1-pixel stroke lies wholly inside the
    // widget instead of being half clipped at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cornerRadius, cornerRadius);

    if (hasFocus()) {
        painter.setPen(QPen(m_colour, outlineWidth));
        // The focus outline sits one pixel inside the outer one and uses the label colour. Its
        // radius is one less, so it stays parallel to the outer curve.
        painter.drawRoundedRect(QRectF(rect()).adjusted(half + 1, half + 1, -half - 1, -half - 1), cornerRadius - 1,
                                cornerRadius - 1);
    }
}
