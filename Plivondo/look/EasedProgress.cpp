/*
 * Moves a displayed fraction toward its target. setTarget clamps the value and restarts the ease
 * from what is shown; every animation step stores the value and repaints the bar.
 */
#include "EasedProgress.h"

#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

EasedProgress::EasedProgress(QWidget *bar) : QObject(bar), m_bar(bar), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        m_bar->update();
    });
}

void EasedProgress::setTarget(double progress)
{
    // NaN or infinity counts as 0, then the value is held to 0..1, so 1.4 becomes 1.
    progress = std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
    if (progress == m_target)
        return;
    m_target = progress;
    m_animation->stop();
    if (!m_bar->isVisible()) {
        m_shown = progress;
        m_bar->update();
        return;
    }
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(progress);
    m_animation->start();
}
