/*
 * Shows one symbol as a fixed-size widget. Its size comes from Symbols::size for the stored font
 * pixel size, and each paint hands the whole widget rect to Symbols::paint.
 */
#include "SymbolView.h"

#include <QPainter>

#include <cmath>

SymbolView::SymbolView(Symbols::Name name, qreal fontPixelSize, const QColor &colour, QFont::Weight weight,
                       QWidget *parent)
    : QWidget(parent), m_name(name), m_fontPixelSize(fontPixelSize), m_colour(colour), m_weight(weight)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(Symbols::Name name)
{
    m_name = name;
    // The name sets the design box and so the width; updateGeometry makes layouts ask sizeHint
    // again.
    updateGeometry();
    update();
}

void SymbolView::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize SymbolView::sizeHint() const
{
    const QSizeF size = Symbols::size(m_name, m_fontPixelSize);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::paint(painter, m_name, rect(), m_colour, m_weight);
}
