/*
 * Builds and caches the grid's rows from the clips and the collapsed folders, maps points between
 * viewport and content coordinates, hit-tests headers and cards, and paints only the rows in view.
 * The window's setters clear validity flags; layout() rebuilds the rows and then their places only
 * when asked, so geometry queries bring it up to date first. Showing resets the transient state
 * and schedules two delayed scroll steps, guarded by a generation counter that each show and hide
 * bumps. While visible, scrolling writes the top row back to the shared anchor, and once the
 * anchor is ready it also becomes the remembered clip.
 */
#include "ClipGridView.h"

#include "AccessibleNotice.h"
#include "ClipGridAccessible.h"
#include "ClipScrubber.h"
#include "ClipThumbView.h"
#include "FileRevealer.h"
#include "Palette.h"
#include "ThumbnailBank.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The panel the grid sits in, which also shows round the cards' corners.
QColor backdrop()
{
    return Palette::grey(0.06);
}
// The scaled hover cache's cost is counted in bytes (insert passes sizeInBytes), so about 16 MiB
// of scaled images stay before QCache drops the least recently used.
constexpr qsizetype scaledHoverBytes = 16 * 1024 * 1024;
} // namespace

// --- the row model ---

QList<GridRow> ClipGridView::rows(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders)
{
    // A throwaway layout that is built but never placed: only its rows and groups are read, so no
    // widget or width is needed.
    GridLayout layout;
    layout.build(clips, collapsedFolders);
    QList<GridRow> result;
    result.reserve(layout.rows().size());
    for (const GridLayout::Row &r : layout.rows()) {
        const GridLayout::Group &group = layout.groups()[r.group];
        GridRow row;
        for (int k = 0; k < r.cardCount; ++k)
            row.clips.append(clips[layout.clipAt(r.first + k)]);
        row.folder = group.folder;
        row.dropRoot = group.dropRoot;
        row.folderCount = group.count;
        row.isFirstInFolder = r.isFirstInFolder;
        row.isCollapsed = group.isCollapsed;
        row.id = r.id;
        result.append(row);
    }
    return result;
}

std::optional<QUuid> ClipGridView::findRowID(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders,
                                             const std::optional<QUuid> &target)
{
    if (!target)
        return std::nullopt;
    GridLayout layout;
    layout.build(clips, collapsedFolders);
    // rowOfClip gives a negative row for a clip the layout does not know.
    const int row = layout.rowOfClip(*target);
    if (row < 0)
        return std::nullopt;
    return layout.rows()[row].id;
}

QRectF ClipGridView::selectionRect(const QPointF &dragStart, const QPointF &dragCurrent)
{
    // Example: start (10,50) and current (4,20) give x=4, y=20, width 6, height 30.
    const qreal x = std::min(dragStart.x(), dragCurrent.x());
    const qreal y = std::min(dragStart.y(), dragCurrent.y());
    return QRectF(x, y, std::max(dragStart.x(), dragCurrent.x()) - x, std::max(dragStart.y(), dragCurrent.y()) - y);
}

bool ClipGridView::selectionMeets(const QRectF &selection, const QRectF &frame)
{
    // QRectF::intersects is false for a rectangle of no width or height.
    const QRectF s = selection.normalized();
    // Strict comparisons: a selection from x=5 to x=5 against a frame from 0 to 10 meets it (5<10
    // and 0<5), while frames that only share an edge do not.
    return s.left() < frame.right() && frame.left() < s.right() && s.top() < frame.bottom() && frame.top() < s.bottom();
}

// --- the widget ---

ClipGridView::ClipGridView(QWidget *parent)
    : QAbstractScrollArea(parent), m_scaledHoverImages(scaledHoverBytes), m_scrubber(new ClipScrubber(this))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumHeight(180);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Tracking lets moves without a pressed button reach mouseMoveEvent, which drives the hover
    // scrub.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    // The default can be replaced, for instance by a test.
    onReveal = &FileRevealer::revealInFileManager;
    ClipGridAccessible::install();
    // Frames arrive asynchronously; takeScrubFrame drops those whose clip has gone or whose file
    // has moved.
    connect(m_scrubber, &ClipScrubber::frameReady, this, &ClipGridView::takeScrubFrame);
}

ClipGridView::~ClipGridView() = default;

void ClipGridView::setClips(const QList<ClipFile> &clips)
{
    // The same shared list handed again costs nothing; a list with equal contents but separate
    // data still rebuilds everything.
    if (clips.isSharedWith(m_clips))
        return;
    m_clips = clips;
    // Clears every derived cache, since indices, groups and places all depend on the clip list.
    invalidateRows();
    // A hovered clip that left, or whose file moved, is hovered no more.
    if (m_hovered && isVisible() && layout().indexOf(*m_hovered) < 0)
        endHover();
}

void ClipGridView::setSelectedIDs(const QSet<QUuid> &ids)
{
    // Equal sets that share their data are told apart at once.
    if (ids == m_selectedIDs)
        return;
    // The old set is kept so that accessibility can be told what changed.
    const QSet<QUuid> before = std::exchange(m_selectedIDs, ids);
    // The per-group counts are recounted lazily by selectedCountOf on the next header paint or
    // query.
    m_selectedPerGroupValid = false;
    viewport()->update();
    ClipGridAccessible::selectionChanged(this, before);
}

void ClipGridView::setThumbnails(const ThumbnailBank *thumbnails)
{
    // Repaints only when setBank reports that something changed.
    if (m_thumbnails.setBank(thumbnails, this, &ClipGridView::thumbnailsReady))
        viewport()->update();
}

void ClipGridView::thumbnailsReady(const QList<QUuid> &ids)
{
    // Only the pictures: one paint for all of them, the rest of the grid left as it is.
    for (const QUuid &id : ids) {
        // Only ids that take accepts are repainted; cardRect gives none for a clip without a card,
        // such as one in a collapsed folder.
        const std::optional<QRect> card = m_thumbnails.take(id) ? cardRect(id) : std::nullopt;
        if (card)
            viewport()->update(toViewport(ClipThumbView::pictureRect(*card)));
    }
}

void ClipGridView::setHoverImages(const QHash<QUuid, QImage> &images)
{
    // The same shared-data test as setClips: equal images in a separate hash still trigger a
    // repaint.
    if (images.isSharedWith(m_hoverImages))
        return;
    m_hoverImages = images;
    viewport()->update();
}

void ClipGridView::setCollapsedFolders(const QSet<QString> &folders)
{
    if (folders == m_collapsedFolders)
        return;
    m_collapsedFolders = folders;
    invalidateRows();
}

void ClipGridView::setAnchor(ScrollAnchor *anchor)
{
    m_anchor = anchor;
}

void ClipGridView::invalidateRows()
{
    // While hidden only the flags change; the layout is rebuilt on the next call to layout().
    m_rowsValid = false;
    m_placesValid = false;
    m_selectedPerGroupValid = false;
    m_indexOfPathValid = false;
    if (isVisible()) {
        // updateScrollRange calls layout(), so a visible grid rebuilds at once and the anchor sees
        // the new top row.
        updateScrollRange();
        viewport()->update();
        scrollPositionChanged();
    }
    // Accessibility is told even while hidden, since its model of the rows is replaced either way.
    AccessibleNotice::rowsReplaced(this);
}

void ClipGridView::invalidatePlaces()
{
    // For font and style changes: the rows stay, and only their places and the scroll range are
    // redone.
    m_placesValid = false;
    if (isVisible()) {
        updateScrollRange();
        viewport()->update();
    }
}

GridLayout &ClipGridView::layout()
{
    if (!m_rowsValid) {
        m_layout.build(m_clips, m_collapsedFolders);
        m_rowsValid = true;
        // New rows make the old places meaningless, so placing always follows a rebuild.
        m_placesValid = false;
    }
    if (!m_placesValid) {
        // Places depend on the viewport's width; card heights come from ClipThumbView through a
        // function pointer.
        m_layout.place(GridLayout::metricsFor(viewport()->width(), spacing, FolderHeaderView::height(),
                                              &ClipThumbView::height));
        m_placesValid = true;
    }
    return m_layout;
}

void ClipGridView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    bar->setPageStep(height);
    // Example: content 1000 high in a 400-high viewport gives a range of 0 to 600; content 300
    // high gives 0 to 0.
    bar->setRange(0, std::max(0, layout().contentHeight() - height));
}

int ClipGridView::contentHeight()
{
    return layout().contentHeight();
}

QRect ClipGridView::toViewport(const QRect &content) const
{
    // Only a vertical offset: the horizontal scroll bar is always off.
    return content.translated(0, -verticalScrollBar()->value());
}

QPoint ClipGridView::toContent(const QPoint &viewportPoint) const
{
    return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

std::optional<QRect> ClipGridView::cardRect(const QUuid &clipID)
{
    GridLayout &l = layout();
    const int index = l.indexOf(clipID);
    const int row = l.rowOfClip(clipID);
    if (row < 0)
        return std::nullopt;
    const GridLayout::Row &r = l.rows()[row];
    // A clip of a collapsed folder maps to its folder's card-less row, so this loop finds nothing
    // and the result is none.
    for (int k = 0; k < r.cardCount; ++k) {
        if (l.clipAt(r.first + k) == index)
            return l.cardRect(row, k);
    }
    return std::nullopt;
}

int ClipGridView::groupOf(const QString &folder)
{
    const QList<GridLayout::Group> &groups = layout().groups();
    for (int g = 0; g < groups.size(); ++g) {
        // A linear scan over the groups; -1 for a folder the layout does not show.
        if (groups[g].folder == folder)
            return g;
    }
    return -1;
}

FolderHeaderView::Values ClipGridView::headerValues(int group)
{
    const GridLayout::Group &g = layout().groups()[group];
    // A partial GridRow, just enough for folderLabel: only the folder and its drop root are set.
    GridRow row;
    row.folder = g.folder;
    row.dropRoot = g.dropRoot;
    return {folderLabel(row), g.count, selectedCountOf(group), g.isCollapsed, m_dropTargetFolder == g.folder};
}

std::optional<QRect> ClipGridView::headerRect(const QString &folder)
{
    const int group = groupOf(folder);
    if (group < 0)
        return std::nullopt;
    // m_layout is current here because groupOf has just called layout().
    return m_layout.headerRect(m_layout.groups()[group].firstRow);
}

std::optional<QRect> ClipGridView::collapseButtonRect(const QString &folder)
{
    const int group = groupOf(folder);
    if (group < 0)
        return std::nullopt;
    return FolderHeaderView::geometry(m_layout.headerRect(m_layout.groups()[group].firstRow), headerValues(group)).button;
}

QStringList ClipGridView::headerFolders()
{
    QStringList folders;
    for (const GridLayout::Group &group : layout().groups())
        folders.append(group.folder);
    return folders;
}

std::optional<ClipGridView::HeaderState> ClipGridView::headerState(const QString &folder)
{
    const int group = groupOf(folder);
    if (group < 0)
        return std::nullopt;
    const FolderHeaderView::Values values = headerValues(group);
    // The texts are joined with single spaces, the clip count first.
    QString counts = FolderHeaderView::countText(values.folderCount);
    if (values.selectedCount > 0)
        counts += QLatin1Char(' ') + FolderHeaderView::selectedText(values.selectedCount);
    if (values.isTargeted)
        counts += QLatin1Char(' ') + FolderHeaderView::moveHereText();
    return HeaderState{values.label, counts, values.isCollapsed};
}

int ClipGridView::selectedCountOf(int group)
{
    GridLayout &l = layout();
    // One pass over every member of every group after each invalidation; later calls read the
    // cached counts.
    if (!m_selectedPerGroupValid) {
        // Resizes the list to the number of groups, all zeros.
        m_selectedPerGroup.fill(0, l.groups().size());
        if (!m_selectedIDs.isEmpty()) {
            for (int g = 0; g < l.groups().size(); ++g) {
                const GridLayout::Group &grp = l.groups()[g];
                // Members are places in the layout's order; every place of the group is counted,
                // collapsed or not.
                for (int m = grp.first; m < grp.first + grp.count; ++m) {
                    if (m_selectedIDs.contains(m_clips.at(l.clipAt(m)).id))
                        ++m_selectedPerGroup[g];
                }
            }
        }
        m_selectedPerGroupValid = true;
    }
    // value gives 0 for an index outside the list.
    return m_selectedPerGroup.value(group);
}

ClipGridView::Hit ClipGridView::hitAt(const QPoint &viewportPoint)
{
    Hit hit;
    GridLayout &l = layout();
    const QPoint p = toContent(viewportPoint);
    const int row = l.rowAt(p.y());
    // A point above the found row's top, in the gap before it, hits nothing.
    if (row < 0 || p.y() < l.rows()[row].top)
        return hit;
    const GridLayout::Row &r = l.rows()[row];
    // Only a folder's first row carries the header, and it is tested before the cards so that it
    // wins any overlap.
    if (r.isFirstInFolder) {
        const QRect header = l.headerRect(row);
        if (header.contains(p)) {
            hit.kind = Hit::header;
            hit.row = row;
            hit.folder = l.groups()[r.group].folder;
            hit.onButton = FolderHeaderView::geometry(header, headerValues(r.group)).button.contains(p);
            return hit;
        }
    }
    for (int k = 0; k < r.cardCount; ++k) {
        const QRect card = l.cardRect(row, k);
        if (card.contains(p)) {
            hit.kind = Hit::card;
            hit.row = row;
            hit.clip = l.clipAt(r.first + k);
            hit.clipID = m_clips.at(hit.clip).id;
            // onPicture decides the preview, the scrub and the context menu; a click elsewhere on
            // the card still selects.
            hit.onPicture = ClipThumbView::zoneAt(card, p) == ClipThumbView::Zone::picture;
            return hit;
        }
    }
    return hit;
}

QImage ClipGridView::pictureFor(const ClipFile &clip, const QSize &pixelSize, const QDeadlineTimer &deadline)
{
    // The window's hover image first, then the frame scrubbed here last, then the thumbnail.
    QImage hover = m_hoverImages.value(clip.id);
    // The frame scrubbed here fills in only while the window has no hover image for this clip.
    if (hover.isNull() && m_scrubbedClip == clip.id)
        hover = m_scrubbedFrame;
    if (!hover.isNull()) {
        if (hover.size() == pixelSize)
            return hover;
        // Example: an image with cacheKey 42 asked at 320x180 is stored under "42/320x180", so
        // each size of each image is scaled once.
        const QString key = QString::number(hover.cacheKey()) + QLatin1Char('/') + QString::number(pixelSize.width())
            + QLatin1Char('x') + QString::number(pixelSize.height());
        if (const QImage *scaled = m_scaledHoverImages.object(key))
            return *scaled;
        const QImage scaled = hover.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // QCache owns the new copy; the cost is at least 1, so an empty image still counts.
        m_scaledHoverImages.insert(key, new QImage(scaled), std::max<qsizetype>(1, scaled.sizeInBytes()));
        return scaled;
    }
    if (!m_thumbnails.bank())
        return {};
    bool late = false;
    // late tells LateThumbnails that the deadline passed before decoding; thumbnailsReady repaints
    // that picture later.
    const QImage picture = m_thumbnails.bank()->scaled(clip.id, pixelSize, deadline, &late);
    m_thumbnails.painted(clip.id, late);
    return picture;
}

void ClipGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // Only the dirty rectangle is cleared, to the backdrop that also shows round the cards'
    // corners.
    painter.fillRect(dirty, backdrop());
    GridLayout &l = layout();
    const int offset = verticalScrollBar()->value();
    const QRect visible = dirty.translated(0, offset);
    // The dirty rectangle and region move into content coordinates, and the painter is translated
    // so layout rects draw as they are.
    const QRegion region = event->region().translated(0, offset);
    painter.translate(0, -offset);
    const qreal ratio = viewport()->devicePixelRatioF();
    // Pictures not decoded yet cost this paint a few milliseconds at most; the others follow.
    const QDeadlineTimer deadline(ThumbnailBank::paintBudget, Qt::PreciseTimer);
    m_thumbnails.paintStarts(event->region(), viewport()->rect());

    // Starts at the row under the top of the dirty area and stops at the first row that begins
    // below it.
    for (int row = std::max(0, l.rowAt(visible.top())); row >= 0 && row < l.rows().size(); ++row) {
        const GridLayout::Row &r = l.rows()[row];
        if (r.top > visible.bottom())
            break;
        if (r.isFirstInFolder) {
            const QRect header = l.headerRect(row);
            // Headers are tested against the bounding rectangle, cards against the exact region,
            // so cards outside a partial update are skipped.
            if (header.intersects(visible))
                FolderHeaderView::paint(painter, header, headerValues(r.group));
        }
        for (int k = 0; k < r.cardCount; ++k) {
            const QRect card = l.cardRect(row, k);
            if (!region.intersects(card))
                continue;
            const ClipFile &clip = m_clips.at(l.clipAt(r.first + k));
            const QRect picture = ClipThumbView::pictureRect(card);
            // Device pixels: a 200x112 picture at ratio 1.5 is asked for at 300x168.
            const QSize pixels(int(std::lround(picture.width() * ratio)), int(std::lround(picture.height() * ratio)));
            ClipThumbView::Look look;
            look.isSelected = m_selectedIDs.contains(clip.id);
            look.isHovering = m_hovered == clip.id;
            // A card cut by the edge may show only its names: no picture is asked for, or waited for.
            look.picture = region.intersects(picture) ? pictureFor(clip, pixels, deadline) : QImage();
            look.backdrop = backdrop();
            ClipThumbView::paint(painter, card, clip, look);
        }
    }

    // Half a view's worth of rows above and below, for a scroll that goes on or turns back.
    if (m_thumbnails.mayLookAround()) {
        const int height = viewport()->height();
        // Example: an 800-high viewport at offset 2000 looks at 2000 to 2799, with a margin of 400
        // on each side.
        const GridLayout::Around around = l.clipsAround(m_clips, offset, offset + height - 1, height / 2);
        const int width = l.metrics().cardWidth;
        m_thumbnails.lookAround(around.below, around.above,
                                QSize(int(std::lround(width * ratio)), int(std::lround(ClipThumbView::pictureHeight(width) * ratio))));
    }

    if (m_isDragging) {
        const QRectF marquee = marqueeRect();
        // A crisp one-pixel rectangle: no antialiasing, flat caps and mitred corners.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Palette::amber(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Palette::withOpacity(Palette::amber(), 0.08));
        painter.drawRect(marquee);
    }
}

void ClipGridView::resizeEvent(QResizeEvent *event)
{
    // The row at the top stays at the top when the cards grow or shrink with the width.
    const std::optional<QUuid> top = m_rowsValid ? topRowID() : std::nullopt;
    int within = 0;
    if (top) {
        const int row = m_layout.rowOfClip(*top);
        if (row >= 0)
            within = verticalScrollBar()->value() - m_layout.rows()[row].top;
    }
    QAbstractScrollArea::resizeEvent(event);
    // Card sizes follow the width, so the places are redone before the range is computed.
    m_placesValid = false;
    updateScrollRange();
    if (top) {
        const int row = layout().rowOfClip(*top);
        if (row >= 0) {
            const GridLayout::Row &r = layout().rows()[row];
            // The offset stays inside the row: within 30 in a row now 20 high becomes 19.
            verticalScrollBar()->setValue(r.top + std::clamp(within, 0, std::max(0, r.height - 1)));
        }
    }
    viewport()->update();
}

void ClipGridView::scrollContentsBy(int, int)
{
    // The whole viewport repaints, since every visible place moved.
    viewport()->update();
    // What lies under the pointer changed: a marquee reaches further, another card is hovered.
    if (m_isDragging)
        m_dragCurrent = toContent(m_pointerAt);
    else if (m_pointerInside && !m_press.active)
        updateHover(m_pointerAt);
    scrollPositionChanged();
}

std::optional<QUuid> ClipGridView::topRowID()
{
    GridLayout &l = layout();
    // The row under the top edge of the view, in content coordinates.
    const int row = l.rowAt(verticalScrollBar()->value());
    if (row < 0)
        return std::nullopt;
    return l.rows()[row].id;
}

void ClipGridView::scrollToRow(const QUuid &rowID)
{
    GridLayout &l = layout();
    const int row = l.rowOfClip(rowID);
    if (row < 0)
        return;
    // The range is updated first, so setValue is not clamped to a stale maximum.
    updateScrollRange();
    verticalScrollBar()->setValue(l.rows()[row].top);
}

// --- showing ---

void ClipGridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The window coming back from the taskbar is no new showing of the grid.
    if (event->spontaneous())
        return;
    // Until the position is restored, nothing that moves the view speaks for the anchor.
    if (m_anchor)
        m_anchor->gridReady = false;
    if (onAboutToShow)
        onAboutToShow();
    resetForShow();
}

void ClipGridView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    if (event->spontaneous())
        return;
    // Pending restoration steps of this showing see a new generation and do nothing.
    ++m_showGeneration;
    endHover();
    m_scrubber->release();
    // A hidden grid keeps no highlighted drop target.
    setDropTarget(std::nullopt);
}

void ClipGridView::resetForShow()
{
    ++m_showGeneration;
    // Everything a gesture, a drop or a selection left behind starts empty.
    m_frameStore = FrameStore();
    m_dropTargetFolder.reset();
    m_dragKind = DragKind::none;
    m_isDragging = false;
    m_press = Press();
    m_lastSelectedID.reset();
    m_hovered.reset();
    updateScrollRange();
    // Each showing starts from the top, as a grid made anew would: without a clip to go back
    // to, the place left among other clips means nothing.
    verticalScrollBar()->setValue(0);
    // Restoration runs after the reset to the top, so a missing anchor clip leaves the view at 0.
    restoreScrollPosition();
    viewport()->update();
}

void ClipGridView::restoreScrollPosition()
{
    if (!m_anchor)
        return;
    // Until the steps below finish, scrolling updates only gridTopRow and does not replace the
    // remembered clip.
    m_anchor->gridReady = false;
    m_anchor->gridTopRow.reset();
    const std::optional<QUuid> target = findRowIDOf(m_anchor->clipID);
    if (!target) {
        // Nothing to go back to: the anchor may follow scrolling at once.
        m_anchor->gridReady = true;
        return;
    }
    // Both steps belong to this showing: a hide or a new showing in between cancels them.
    const quint64 showing = m_showGeneration;
    // First step on the next event-loop turn, finding the row afresh from the anchor's clip after
    // the window's values have settled.
    QTimer::singleShot(0, this, [this, showing] {
        if (showing != m_showGeneration)
            return;
        if (const std::optional<QUuid> row = findRowIDOf(m_anchor->clipID))
            scrollToRow(*row);
    });
    // Second step after restoreDelayMs, to the row found now; only then may scrolling speak for
    // the anchor again.
    QTimer::singleShot(restoreDelayMs, this, [this, showing, row = *target] {
        if (showing != m_showGeneration)
            return;
        scrollToRow(row);
        m_anchor->gridReady = true;
    });
}

std::optional<QUuid> ClipGridView::findRowIDOf(const std::optional<QUuid> &clipID)
{
    if (!clipID)
        return std::nullopt;
    GridLayout &l = layout();
    const int row = l.rowOfClip(*clipID);
    if (row < 0)
        return std::nullopt;
    return l.rows()[row].id;
}

void ClipGridView::scrollPositionChanged()
{
    // A hidden grid never speaks for the position: list mode owns the anchor then.
    if (!m_anchor || !isVisible())
        return;
    const std::optional<QUuid> top = topRowID();
    // gridTopRow follows every visible scroll, even before the anchor is ready.
    m_anchor->gridTopRow = top;
    if (!m_anchor->gridReady || !top)
        return;
    // The top row already shows the remembered clip: keep it, even in the middle of its row.
    if (top == findRowIDOf(m_anchor->clipID))
        return;
    // The top row's id becomes the remembered clip, for the next showing to find.
    m_anchor->clipID = top;
}

void ClipGridView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Fonts and styles change sizes but not the rows, so only the places are redone.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        invalidatePlaces();
}

bool ClipGridView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // m_pointerInside also gates the hover update that scrollContentsBy makes.
        m_pointerInside = false;
        endHover();
        break;
    case QEvent::Enter:
        m_pointerInside = true;
        break;
    case QEvent::ToolTip:
        // The tooltip's return value ends the event here, without the base class.
        return toolTipEvent(static_cast<QHelpEvent *>(event));
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
