/*
 * Paints an opaque backdrop colour; the material and blending mode are only stored and returned.
 */
#include "VisualEffectBackground.h"

#include "Palette.h"

#include <QPaintEvent>
#include <QPainter>

VisualEffectBackground::VisualEffectBackground(Material material, BlendingMode blendingMode, QWidget *parent)
    : QWidget(parent), m_material(material), m_blendingMode(blendingMode)
{
    // Each paint covers its whole exposed area, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisualEffectBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Palette::backdrop());
}
