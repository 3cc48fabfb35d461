/*
 * Turns a left-button press, move and release into dragStarted, dragMoved and dragEnded. Each
 * signal carries the vertical travel from the press point, measured in global coordinates. The
 * value and range are only stored here and reported to accessibility; a drag never changes them
 * itself. Constructing a handle installs the accessibility factory for the class.
 */
#include "SplitterHandle.h"

#include "Palette.h"
#include "SplitterHandleAccessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SplitterHandle::SplitterHandle(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(stripHeight);
    setCursor(Qt::SizeVerCursor);
    SplitterHandleAccessible::install();
    setAccessibleName(QStringLiteral("Clip panel height"));
}

void SplitterHandle::setValue(qreal value)
{
    // An unchanged value is compared exactly, and in that case no accessibility event is sent.
    if (value == m_value)
        return;
    m_value = value;
    // The event is built only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void SplitterHandle::setRange(qreal minimum, qreal maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

QSize SplitterHandle::sizeHint() const
{
    // The hint is as wide as the grip and as high as the strip, and it also serves as the minimum
    // size.
    return QSize(int(gripWidth), stripHeight);
}

QSize SplitterHandle::minimumSizeHint() const
{
    return sizeHint();
}

void SplitterHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    // The 4-high bar is centred in the strip: in an 8-high strip it runs from y 2 to y 6.
    painter.fillRect(QRectF(0, middle - barHeight / 2, width(), barHeight), Palette::withOpacity(Palette::amber(), 0.35));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(Palette::amber(), 0.7));
    painter.drawRoundedRect(QRectF(width() / 2.0 - gripWidth / 2, 0, gripWidth, stripHeight), 2, 2);
}

void SplitterHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Each new press starts below the drag threshold again.
    m_dragging = false;
    m_pressGlobal = event->globalPosition();
    event->accept();
}

void SplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF travel = event->globalPosition() - m_pressGlobal;
    if (!m_dragging) {
        // For example, a move of 6 across and 8 down is exactly 10 away and starts a drag, while 6
        // across and 7 down (about 9.2) does not. Movement below the threshold sends nothing.
        if (std::hypot(travel.x(), travel.y()) < dragThreshold)
            return;
        m_dragging = true;
        emit dragStarted();
    }
    // The travel sent is the total since the press, not the step since the last move.
    emit dragMoved(travel.y());
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing any other button during a left-button drag is passed on and does not end the drag.
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    // A press that never reached the threshold ends without dragEnded.
    if (!m_dragging)
        return;
    m_dragging = false;
    emit dragEnded((event->globalPosition() - m_pressGlobal).y());
}
