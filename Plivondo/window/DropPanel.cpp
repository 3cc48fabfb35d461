/*
 * Paints a rounded, bordered panel and turns left-button taps and drags of local files into
 * signals, leaving every decision to whoever listens. A press records its point, and a release
 * inside the panel and close to that point emits tapped. Drag enter, move and drop each run the
 * same acceptDrag test. setTargeted emits targetedChanged only when the state really changes, so a
 * drag that enters and leaves reports once each way.
 */
#include "DropPanel.h"

#include "DropPanelAccessible.h"
#include "LocalFileDrop.h"
#include "Palette.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// m_content is built with the panel as its parent, so the panel owns the layout from construction
// on.
DropPanel::DropPanel(QWidget *parent) : QWidget(parent), m_content(new QVBoxLayout(this))
{
    setAcceptDrops(true);
    DropPanelAccessible::install();
    // The window names the panel after what it shows; what it takes stays the same.
    setAccessibleDescription(QStringLiteral("Drop target: files and folders dropped here are imported"));
    m_content->setContentsMargins(12, 12, 12, 12);
    m_content->setSpacing(8);
}

void DropPanel::setLit(bool lit)
{
    // An unchanged state returns early, so setting the same value never repaints.
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void DropPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(shape, Palette::grey(0.06));
    // Stroked inside the edge: the line's outer side follows the panel's rounded outline.
    const qreal half = borderWidth / 2;
    QPen pen(Palette::withOpacity(Palette::accentBlue(), m_lit ? 1.0 : 0.4), borderWidth, Qt::SolidLine,
             Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With cornerRadius 4 and borderWidth 6, half is 3 and the inset outline is rounded at 4 − 3 =
    // 1. The max keeps a wider border from giving a negative radius.
    const qreal innerRadius = std::max<qreal>(0, cornerRadius - half);
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), innerRadius, innerRadius);
}

void DropPanel::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class so the panel does not swallow them.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the press keeps it from reaching the parent widget.
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    event->accept();
}

void DropPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no recorded press, or from another button, is passed on untouched.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    // A tap, not the end of a drag that wandered off.
    const QPoint at = event->position().toPoint();
    // With a drag distance of 10, a press at (5, 5) and a release at (9, 8) travel 4 + 3 = 7,
    // which counts as a tap. A release outside rect() emits nothing, however short the travel.
    if (rect().contains(at) && (at - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        emit tapped();
}

bool DropPanel::acceptDrag(QDropEvent *event)
{
    // Only local files, and only as a copy: a source that honours a move deletes what it dropped.
    return LocalFileDrop::carriesLocalFiles(event->mimeData()) && LocalFileDrop::acceptAsCopy(event);
}

void DropPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // Only an accepted enter lights the target. An ignored enter means Qt sends this widget no
    // moves or drop for that drag.
    if (acceptDrag(event))
        setTargeted(true);
    else
        event->ignore();
}

void DropPanel::dragMoveEvent(QDragMoveEvent *event)
{
    // The test runs again on each move, because the proposed drop action can change while the drag
    // hovers.
    if (!acceptDrag(event))
        event->ignore();
}

void DropPanel::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void DropPanel::dropEvent(QDropEvent *event)
{
    // The target is cleared first, so the panel goes unlit whether the drop is taken or refused.
    setTargeted(false);
    if (!acceptDrag(event)) {
        event->ignore();
        return;
    }
    emit dropped(event->mimeData());
}

void DropPanel::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    emit targetedChanged(targeted);
}
