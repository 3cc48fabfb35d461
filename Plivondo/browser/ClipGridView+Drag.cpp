#include "ClipGridView.h"

#include "ClipDragData.h"
#include "FileName.h"
#include "FolderHeaderView.h"
#include "Fonts.h"
#include "LocalFileDrop.h"
#include "Palette.h"
#include "Symbols.h"
#include "TextLine.h"

#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {
constexpr int previewFontSize = 14;
constexpr int previewPaddingX = 10;
constexpr int previewPaddingY = 6;
constexpr int previewSpacing = 6;
constexpr qreal previewCornerRadius = 4;
} // namespace

// --- the drag preview ---

ClipGridView::DragLabel ClipGridView::dragPreviewLabel(const ClipFile &clip, bool clipSelected, int selectedClipCount)
{
    if (clipSelected && selectedClipCount > 1)
        return {QString::number(selectedClipCount) + QStringLiteral(" clips"), true};
    return {FileName::baseName(clip.originalName), false};
}

QPixmap ClipGridView::dragPreview(const DragLabel &label, qreal devicePixelRatio)
{
    const QFont font = Fonts::monospaced(previewFontSize, QFont::DemiBold);
    const Symbols::Name symbol = label.isStack ? Symbols::Name::squareStack3dUpFill : Symbols::Name::film;
    const QSizeF symbolSize = Symbols::size(symbol, previewFontSize);
    const qreal textWidth = std::ceil(TextLine::width(label.text, font));
    const qreal lineHeight = std::max<qreal>(QFontMetricsF(font).height(), symbolSize.height());
    const QSizeF size(previewPaddingX * 2 + symbolSize.width() + previewSpacing + textWidth, previewPaddingY * 2 + lineHeight);

    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), previewCornerRadius, previewCornerRadius);
    painter.fillPath(shape, Palette::accentBlue());
    const qreal middle = size.height() / 2;
    Symbols::paint(painter, symbol,
                   QRectF(previewPaddingX, middle - symbolSize.height() / 2, symbolSize.width(), symbolSize.height()),
                   Palette::white());
    TextLine::paint(painter,
                    QRectF(previewPaddingX + symbolSize.width() + previewSpacing, previewPaddingY, textWidth, lineHeight),
                    label.text, font, Palette::white(), Qt::ElideNone);
    return pixmap;
}

// --- a card dragged out ---

void ClipGridView::startCardDrag(const QUuid &clipID)
{
    const int clip = layout().indexOf(clipID);
    if (clip < 0)
        return;
    const ClipFile dragged = m_clips.at(clip);
    m_frameStore.draggingClipID = dragged.id;
    m_frameStore.dragStartedAt = QDateTime::currentDateTimeUtc();

    // The preview counts the selected ids that are clips of the grid, nothing else.
    int selectedClips = 0;
    for (const QUuid &id : std::as_const(m_selectedIDs)) {
        if (layout().indexOf(id) >= 0)
            ++selectedClips;
    }
    const DragLabel label = dragPreviewLabel(dragged, m_selectedIDs.contains(dragged.id), selectedClips);

    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(ClipDragData::make(dragged.id, dragged.url));
    const QPixmap preview = dragPreview(label, devicePixelRatioF());
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(int(preview.width() / preview.devicePixelRatio() / 2), 0));
    // A copy only: a receiver that moves files would take away what this window still lists.
    // The platform's drag runs its own event loop; the grid stays and store changes still arrive.
    if (dragRunner)
        dragRunner(drag, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (drag)
        drag->deleteLater();
    m_frameStore.draggingClipID.reset();
}

// --- drops ---

ClipGridView::DragKind ClipGridView::dragKindOf(const QMimeData *mime) const
{
    if (ClipDragData::clipOf(mime))
        return DragKind::ownCard;
    if (LocalFileDrop::carriesLocalFiles(mime))
        return DragKind::files;
    return DragKind::none;
}

void ClipGridView::setDropTarget(const std::optional<QString> &folder)
{
    if (folder == m_dropTargetFolder)
        return;
    const std::optional<QString> was = m_dropTargetFolder;
    m_dropTargetFolder = folder;
    for (const std::optional<QString> &changed : {was, folder}) {
        if (changed) {
            if (const std::optional<QRect> header = headerRect(*changed))
                viewport()->update(toViewport(*header));
        }
    }
}

void ClipGridView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragKind = dragKindOf(event->mimeData());
    if (m_dragKind == DragKind::none || !LocalFileDrop::acceptAsCopy(event)) {
        m_dragKind = DragKind::none;
        event->ignore();
        return;
    }
    dragMoveEvent(event);
    // The grid keeps the whole drag, also where it cannot be let go (a card over the cards it
    // came from): refused, the drag would pass to the panel behind, and the headers would
    // never hear of it again.
    event->accept();
}

void ClipGridView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dragKind == DragKind::none) {
        event->ignore();
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind == Hit::header) {
        setDropTarget(hit.folder);
        LocalFileDrop::acceptAsCopy(event);
        return;
    }
    setDropTarget(std::nullopt);
    // Between the headers files are imported; a card of this grid has nowhere to go there.
    if (m_dragKind == DragKind::files && LocalFileDrop::acceptAsCopy(event))
        return;
    event->ignore();
}

void ClipGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(std::nullopt);
    m_dragKind = DragKind::none;
    event->accept();
}

void ClipGridView::dropEvent(QDropEvent *event)
{
    const DragKind kind = std::exchange(m_dragKind, DragKind::none);
    setDropTarget(std::nullopt);
    if (kind == DragKind::none || !LocalFileDrop::acceptAsCopy(event)) {
        event->ignore();
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind == Hit::header) {
        dropOnHeader(event->mimeData(), hit.folder);
        return;
    }
    if (kind == DragKind::files) {
        if (onImportDrop)
            onImportDrop(event->mimeData());
        return;
    }
    event->ignore();
}

void ClipGridView::dropOnHeader(const QMimeData *mime, const QString &folder)
{
    // A dragged clip moves the selection when it is part of it, else itself; several dropped
    // files make one request for all they stand for.
    QSet<QUuid> ids;
    const auto take = [&](const QUuid &id) {
        if (m_selectedIDs.contains(id))
            ids.unite(m_selectedIDs);
        else
            ids.insert(id);
    };
    if (const std::optional<QUuid> own = ClipDragData::clipOf(mime)) {
        take(*own);
    } else {
        for (const QString &path : LocalFileDrop::paths(mime)) {
            const int index = clipIndexOfPath(QDir::cleanPath(path));
            if (index >= 0)
                take(m_clips.at(index).id);
        }
    }
    // Files that match no clip are let go quietly; the drop still counts as taken.
    if (!ids.isEmpty() && onMoveClips)
        onMoveClips(ids, folder);
}

int ClipGridView::clipIndexOfPath(const QString &standardizedPath)
{
    if (!m_indexOfPathValid) {
        m_indexOfPath.clear();
        m_indexOfPath.reserve(m_clips.size());
        // The first clip of a path wins, as a search from the front of the list would find it.
        for (int i = int(m_clips.size()) - 1; i >= 0; --i)
            m_indexOfPath.insert(QDir::cleanPath(m_clips.at(i).url), i);
        m_indexOfPathValid = true;
    }
    return m_indexOfPath.value(standardizedPath, -1);
}
