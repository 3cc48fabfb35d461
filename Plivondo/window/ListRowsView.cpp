#include "ListRowsView.h"

#include "ClipListRowView.h"
#include "ListModeAccessible.h"
#include "ThumbnailBank.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <utility>

ListRowsView::ListRowsView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The rows are as wide as the view; what does not fit at the right is cut off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

void ListRowsView::setClips(const QList<ClipFile> &clips)
{
    // The store hands out the same shared list until it changes.
    if (clips.constData() == m_clips.constData() && clips.size() == m_clips.size())
        return;
    m_clips = clips;
    ++m_clipsGeneration;
    m_rowOf.clear();
    updateScrollRange();
    viewport()->update();
    reportTopClip();
    ListModeAccessible::rowsChanged(this);
}

void ListRowsView::setSelectedIDs(const QSet<QUuid> &ids)
{
    if (ids == m_selectedIDs)
        return;
    const QSet<QUuid> before = std::exchange(m_selectedIDs, ids);
    viewport()->update();
    ListModeAccessible::selectionChanged(this, before);
}

int ListRowsView::rowOf(const QUuid &id) const
{
    if (m_rowOf.isEmpty() && !m_clips.isEmpty()) {
        m_rowOf.reserve(m_clips.size());
        for (int i = 0; i < m_clips.size(); ++i)
            m_rowOf.insert(m_clips[i].id, i);
    }
    return m_rowOf.value(id, -1);
}

void ListRowsView::tapRow(const QUuid &id)
{
    if (rowOf(id) >= 0)
        emit rowTapped(id);
}

void ListRowsView::setThumbnails(const ThumbnailBank *thumbnails)
{
    if (m_thumbnails.setBank(thumbnails, this, &ListRowsView::thumbnailsReady))
        viewport()->update();
}

void ListRowsView::thumbnailsReady(const QList<QUuid> &ids)
{
    bool shown = false;
    for (const QUuid &id : ids)
        shown = m_thumbnails.take(id) || shown;
    if (!shown)
        return;
    // The last of them may be one whose row shows only an edge: no paint follows.
    lookAround(viewport()->devicePixelRatioF());
    // Only the thumbnails: one paint for all of them, the rest of the rows left as they are.
    const qreal top = scrollOffset();
    const auto [first, last] = rowsBetween(top, top + viewport()->height());
    for (int i = first; i <= last; ++i) {
        if (ids.contains(m_clips.at(i).id)) {
            const QRectF cell = ClipListRowView::thumbnailCell(rowFrame(i), m_widths[ListColumnWidths::thumb]);
            viewport()->update(cell.translated(0, -top).toAlignedRect());
        }
    }
}

void ListRowsView::setWidths(const ListColumnWidths &widths)
{
    if (widths == m_widths)
        return;
    m_widths = widths;
    viewport()->update();
}

qreal ListRowsView::rowPitch()
{
    return ClipListRowView::height + rowSpacing;
}

QRectF ListRowsView::rowFrame(int index) const
{
    return QRectF(0, padding + index * rowPitch(), viewport()->width(), ClipListRowView::height);
}

std::pair<int, int> ListRowsView::rowsBetween(qreal top, qreal bottom) const
{
    if (m_clips.isEmpty() || bottom < top)
        return {0, -1};
    // Row i spans [padding + i * pitch, padding + i * pitch + height).
    const int first = std::max(0, int(std::floor((top - padding - ClipListRowView::height) / rowPitch())) + 1);
    const int last = std::min(int(m_clips.size()) - 1, int(std::floor((bottom - padding) / rowPitch())));
    return {first, last};
}

QHash<QUuid, QRectF> ListRowsView::rowFramesInView() const
{
    QHash<QUuid, QRectF> frames;
    const qreal top = scrollOffset();
    const auto [first, last] = rowsBetween(top, top + viewport()->height());
    for (int i = first; i <= last; ++i)
        frames.insert(m_clips.at(i).id, rowFrame(i));
    return frames;
}

int ListRowsView::rowAt(const QPointF &contentPoint) const
{
    if (contentPoint.x() < 0 || contentPoint.x() >= viewport()->width())
        return -1;
    const int index = int(std::floor((contentPoint.y() - padding) / rowPitch()));
    if (index < 0 || index >= m_clips.size())
        return -1;
    return rowFrame(index).contains(contentPoint) ? index : -1;
}

std::optional<QUuid> ListRowsView::topClipID() const
{
    if (m_clips.isEmpty())
        return std::nullopt;
    // The first row whose bottom lies below the top edge.
    const qreal top = scrollOffset();
    const int index = int(std::floor((top - padding - ClipListRowView::height) / rowPitch())) + 1;
    return m_clips.at(std::clamp(index, 0, int(m_clips.size()) - 1)).id;
}

bool ListRowsView::scrollToClip(const QUuid &id)
{
    const auto found = std::find_if(m_clips.cbegin(), m_clips.cend(), [&](const ClipFile &c) { return c.id == id; });
    if (found == m_clips.cend())
        return false;
    updateScrollRange();
    verticalScrollBar()->setValue(int(std::lround(rowFrame(int(found - m_clips.cbegin())).top())));
    return true;
}

qreal ListRowsView::scrollOffset() const
{
    return verticalScrollBar()->value();
}

QPointF ListRowsView::contentPoint(const QPointF &viewportPoint) const
{
    return viewportPoint + QPointF(0, scrollOffset());
}

void ListRowsView::updateScrollRange()
{
    const qreal content = m_clips.isEmpty() ? 2 * padding : 2 * padding + m_clips.size() * rowPitch() - rowSpacing;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
}

void ListRowsView::reportTopClip()
{
    // A list out of sight has no position to tell: the view on screen owns the anchor. Its
    // position counts from its show event on, after whatever settled while it came up.
    if (!m_onScreen)
        return;
    const std::optional<QUuid> top = topClipID();
    if (m_topReported && top == m_reportedTop)
        return;
    m_topReported = true;
    m_reportedTop = top;
    emit topClipChanged(top);
}

void ListRowsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    reportTopClip();
}

void ListRowsView::scrollContentsBy(int, int)
{
    viewport()->update();
    reportTopClip();
}

void ListRowsView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (event->spontaneous())
        return;
    // Each showing starts from the top, as a list made anew would: without a clip to go back to,
    // the place left among other clips means nothing. Moved while still out of sight, so the
    // reset is no position of the user's.
    verticalScrollBar()->setValue(0);
    // Whatever moved while out of sight, the next position is told afresh.
    m_onScreen = true;
    m_topReported = false;
    emit shown();
}

void ListRowsView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    if (!event->spontaneous())
        m_onScreen = false;
}

void ListRowsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const qreal offset = scrollOffset();
    const QRectF dirty = QRectF(event->rect()).translated(0, offset);
    const auto [first, last] = rowsBetween(dirty.top(), dirty.bottom());
    const QRegion region = event->region().translated(0, int(offset));
    painter.translate(0, -offset);
    // Thumbnails not decoded yet cost this paint a few milliseconds at most; the others follow.
    const QDeadlineTimer deadline(ThumbnailBank::paintBudget, Qt::PreciseTimer);
    m_thumbnails.paintStarts(event->region(), viewport()->rect());
    for (int i = first; i <= last; ++i) {
        if (!region.intersects(rowFrame(i).toAlignedRect()))
            continue;
        const ClipFile &clip = m_clips.at(i);
        const ClipListRowView row(clip, m_selectedIDs.contains(clip.id), m_thumbnails.bank(), m_widths, deadline);
        m_thumbnails.painted(clip.id, row.paint(painter, rowFrame(i)));
    }
    lookAround(viewport()->devicePixelRatioF());
}

void ListRowsView::lookAround(qreal ratio)
{
    // Half a view's worth of rows above and below, for a scroll that goes on or turns back.
    if (m_clips.isEmpty() || !m_thumbnails.mayLookAround())
        return;
    const qreal top = scrollOffset(), bottom = top + viewport()->height(), margin = viewport()->height() / 2.0;
    const int first = rowsBetween(top, bottom).first, last = rowsBetween(top, bottom).second;
    QList<QUuid> below, above;
    for (int i = last + 1; i <= rowsBetween(bottom, bottom + margin).second; ++i)
        below.append(m_clips.at(i).id);
    for (int i = first - 1; i >= 0 && i >= rowsBetween(top - margin, top).first; --i)
        above.append(m_clips.at(i).id);
    const QRectF frame =
        ClipListRowView::coveringFrame(ClipListRowView::thumbnailCell(rowFrame(0), m_widths[ListColumnWidths::thumb]));
    m_thumbnails.lookAround(below, above, (frame.size() * ratio).toSize());
}

void ListRowsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_banding = false;
    m_pressViewport = event->position();
    m_pressContent = contentPoint(event->position());
    const int row = rowAt(m_pressContent);
    m_pressedID = row >= 0 ? m_clips.at(row).id : QUuid();
    event->accept();
}

void ListRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ListRowsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF travel = event->position() - m_pressViewport;
    if (!m_banding && std::hypot(travel.x(), travel.y()) < bandThreshold)
        return;
    m_banding = true;
    emit bandMoved(m_pressContent, contentPoint(event->position()));
}

void ListRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    if (m_banding) {
        m_banding = false;
        emit bandEnded();
        return;
    }
    // A tap toggles the clip that was pressed, and only while its row is still where it was.
    const int row = rowAt(m_pressContent);
    if (row >= 0 && m_clips.at(row).id == m_pressedID)
        emit rowTapped(m_pressedID);
}
