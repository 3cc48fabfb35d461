#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

// The share of a piece of work that a progress bar shows, from 0 to 1. A new value is reached
// with a short ease-out while the bar is on screen, and at once while it is not, so that a bar
// shown later starts from the right place. The bar is repainted as the value moves.
class EasedProgress : public QObject
{
    Q_OBJECT

public:
    static constexpr int durationMs = 200;

    explicit EasedProgress(QWidget *bar);

    void setTarget(double progress);
    double target() const { return m_target; }
    // The value at this moment of the ease.
    double shown() const { return m_shown; }

private:
    QWidget *m_bar;
    QVariantAnimation *m_animation;
    double m_target = 0;
    double m_shown = 0;
};
