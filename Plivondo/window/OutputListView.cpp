/*
 * Paints the output rows straight onto the viewport of a scroll area: row i sits at i times pitch
 * minus the scroll value, and rowAt and restoreAt invert that for the pointer. A left press on a
 * row's Restore area arms m_pressed, moves switch its pressed look, and a release over the same
 * area emits restoreClicked. The keyboard moves m_current, which ensureVisible scrolls into view,
 * and Space, Return, Enter, Delete or Backspace restore it. setRows swaps in a whole list, keeping
 * the current row by clip id and dropping any press in flight.
 */
#include "OutputListView.h"

#include "OutputListAccessible.h"
#include "Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

OutputListView::OutputListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Before anything can ask for this list's interface and have the plain one cached.
    OutputListAccessible::install();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // The backdrop shows through, as behind every other section.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Output"));
}

int OutputListView::pitch()
{
    return OutputRowView::height() + rowSpacing;
}

int OutputListView::contentHeight() const
{
    // No spacing follows the last row: n rows take n pitches less one spacing, and no rows take 0.
    return m_rows.isEmpty() ? 0 : int(m_rows.size()) * pitch() - rowSpacing;
}

QSize OutputListView::sizeHint() const
{
    return {400, 3 * pitch()};
}

void OutputListView::setRows(const QList<OutputRowView> &rows)
{
    // The row the keyboard was on stays picked, by its clip, where it is still listed.
    const QUuid current = m_current >= 0 && m_current < m_rows.size() ? m_rows.at(m_current).clip.id : QUuid();
    m_rows = rows;
    m_current = -1;
    if (!current.isNull()) {
        const qsizetype row = rowOf(current);
        // A current clip that has left the list falls back to the first row, or to none on an
        // empty list; with no current row before, none is picked.
        m_current = row >= 0 ? row : (m_rows.isEmpty() ? -1 : 0);
    }
    // A press in flight held an index into the old rows, so it is dropped and its release goes to
    // the base class.
    m_pressed = -1;
    m_pressedInside = false;
    updateScrollRange();
    viewport()->update();
}

void OutputListView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    // The range is how far the content reaches past the viewport, never below 0, and one arrow
    // step moves a whole pitch.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(pitch());
}

void OutputListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QRect OutputListView::rowRect(qsizetype index) const
{
    return QRect(0, int(index) * pitch() - verticalScrollBar()->value(), viewport()->width(), OutputRowView::height());
}

qsizetype OutputListView::rowAt(const QPoint &viewportPos) const
{
    const int y = viewportPos.y() + verticalScrollBar()->value();
    if (y < 0)
        return -1;
    // Integer division finds the pitch slot the point falls in; the last rowSpacing points of each
    // slot are the gap below its row, and those, like slots past the end, give -1.
    const qsizetype index = y / pitch();
    if (index >= m_rows.size() || y - index * pitch() >= OutputRowView::height())
        return -1;
    return index;
}

qsizetype OutputListView::restoreAt(const QPoint &viewportPos) const
{
    const qsizetype index = rowAt(viewportPos);
    // Counts only a point inside the Restore area computed from that row's own viewport rectangle.
    return index >= 0 && OutputRowView::restoreRect(rowRect(index)).contains(viewportPos) ? index : -1;
}

void OutputListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int scroll = verticalScrollBar()->value();
    // Starts at the row whose slot holds the dirty area's top and stops at the first row that
    // begins below its bottom.
    const qsizetype first = std::max(0, (dirty.top() + scroll) / pitch());
    for (qsizetype i = first; i < m_rows.size(); ++i) {
        const QRect row = rowRect(i);
        if (row.top() > dirty.bottom())
            break;
        // The pressed look shows only while the pointer is still over the Restore area it pressed.
        m_rows.at(i).paint(painter, row, i == m_pressed && m_pressedInside);
        if (i == m_current && hasFocus()) {
            painter.setPen(QPen(Palette::withOpacity(Palette::accentBlue(), 0.6), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-point inset keeps the 1 point focus frame wholly inside the row.
            painter.drawRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void OutputListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const qsizetype row = rowAt(pos);
    // A press anywhere on a row makes it current, whether or not it lands on Restore.
    if (row >= 0)
        setCurrentRow(row);
    m_pressed = restoreAt(pos);
    m_pressedInside = m_pressed >= 0;
    if (m_pressed >= 0)
        viewport()->update(rowRect(m_pressed));
}

void OutputListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed < 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging off the pressed Restore unpresses it and dragging back presses it again; the row
    // repaints only when that changes.
    const bool inside = restoreAt(event->position().toPoint()) == m_pressed;
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        viewport()->update(rowRect(m_pressed));
    }
}

void OutputListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // The press is cleared before the signal, so whatever the signal sets off sees no press in
    // flight.
    const qsizetype pressed = std::exchange(m_pressed, -1);
    m_pressedInside = false;
    viewport()->update(rowRect(pressed));
    // Like a button: only a release over the same "Restore" counts.
    // The id is copied out: what the signal sets off replaces the rows it would point into.
    if (restoreAt(event->position().toPoint()) == pressed)
        emit restoreClicked(QUuid(m_rows.at(pressed).clip.id));
}

qsizetype OutputListView::rowOf(const QUuid &clipID) const
{
    const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                  [&](const OutputRowView &r) { return r.clip.id == clipID; });
    return row == m_rows.cend() ? -1 : qsizetype(row - m_rows.cbegin());
}

void OutputListView::pressRestore(const QUuid &clipID)
{
    // The id is copied out: what the signal sets off replaces the rows.
    if (rowOf(clipID) >= 0)
        emit restoreClicked(QUuid(clipID));
}

void OutputListView::setCurrentRow(qsizetype index)
{
    // Out-of-range targets clamp to the ends: Down on the last row stays put, and Down from no
    // current row (-1) lands on row 0.
    index = m_rows.isEmpty() ? -1 : std::clamp<qsizetype>(index, 0, m_rows.size() - 1);
    if (index == m_current)
        return;
    m_current = index;
    ensureVisible(index);
    viewport()->update();
}

void OutputListView::ensureVisible(qsizetype index)
{
    if (index < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int top = int(index) * pitch();
    const int bottom = top + OutputRowView::height();
    // Scrolls only as far as needed: up to put the row's top at the view's top, or down to put its
    // bottom at the view's bottom.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void OutputListView::keyPressEvent(QKeyEvent *event)
{
    // A page is the number of whole pitches the viewport holds, at least 1 even in a view shorter
    // than a row.
    const qsizetype page = std::max(1, viewport()->height() / pitch());
    switch (event->key()) {
    case Qt::Key_Down: setCurrentRow(m_current + 1); break;
    case Qt::Key_Up: setCurrentRow(std::max<qsizetype>(0, m_current - 1)); break;
    case Qt::Key_PageDown: setCurrentRow(m_current + page); break;
    case Qt::Key_PageUp: setCurrentRow(std::max<qsizetype>(0, m_current - page)); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    case Qt::Key_End: setCurrentRow(m_rows.size() - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_current >= 0 && m_current < m_rows.size())
            emit restoreClicked(QUuid(m_rows.at(m_current).clip.id));
        break;
    // Keys not handled here go to the base class and are not accepted by this view.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void OutputListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_current < 0 && !m_rows.isEmpty())
        m_current = std::min<qsizetype>(verticalScrollBar()->value() / pitch(), m_rows.size() - 1);
    viewport()->update();
}

void OutputListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Repaints so the focus frame drawn on the current row disappears.
    viewport()->update();
}
