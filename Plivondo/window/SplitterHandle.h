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

    // The height the grip stands for and the bounds a drag keeps it in, as the window sets
    // them; assistive technology reads them as the grip's value.
    qreal value() const { return m_value; }
    qreal minimum() const { return m_minimum; }
    qreal maximum() const { return m_maximum; }
    void setValue(qreal value);
    void setRange(qreal minimum, qreal maximum);
    // Asks for a height, as assistive technology does: the window decides what it becomes.
    void requestValue(qreal value) { emit valueRequested(value); }

signals:
    void dragStarted();
    void dragMoved(qreal translation);
    void dragEnded(qreal translation);
    void valueRequested(qreal value);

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
    qreal m_value = 0;
    qreal m_minimum = 0;
    qreal m_maximum = 0;
};
