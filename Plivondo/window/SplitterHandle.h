#pragma once

#include <QPointF>
#include <QWidget>

// The grip under the clip panel that changes its height: a thin amber bar across the window
// with a wider grip in the middle; the whole 8-high strip takes the pointer. It reports the
// vertical travel of a drag (down is positive); the window decides the height.
class SplitterHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int stripHeight = 8;
    static constexpr qreal barHeight = 4;
    static constexpr qreal gripWidth = 60;
    // A drag starts only once the pointer has moved this far from where it was pressed.
    static constexpr qreal dragThreshold = 10;

    explicit SplitterHandle(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dragStarted();
    void dragMoved(qreal translation);
    void dragEnded(qreal translation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_dragging = false;
    // Travel is measured on the screen: the handle moves with the panel it resizes, so its own
    // coordinates would feed the movement back.
    QPointF m_pressGlobal;
};
