/*
 * Fills only the damaged rectangle with the strip's colour, and paints nothing without one.
 */
#include "FilledStrip.h"

#include <QPaintEvent>
#include <QPainter>

FilledStrip::FilledStrip(std::optional<QColor> fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

void FilledStrip::paintEvent(QPaintEvent *event)
{
    if (!m_fill)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), *m_fill);
}
