#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class EasedProgress;

// The clip panel while files load: a spinning indicator with a fixed text, and an amber bar
// that grows from the left with the load's progress.
class LoadingStateView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 4;
    static constexpr int barInset = 40;

    explicit LoadingStateView(QWidget *parent = nullptr);

    // 0 to 1; the bar follows with a short ease-out.
    void setProgress(double progress);
    double progress() const;
    // The fraction the bar shows at this moment of its animation.
    double shownProgress() const;
    QRectF barTrackRect() const;
    QRectF barFillRect() const;
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Spinner;

    QLabel *m_label = nullptr;
    QWidget *m_bar = nullptr;
    EasedProgress *m_progress = nullptr;
};
