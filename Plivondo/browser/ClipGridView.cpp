#include "ClipGridView.h"

#include <QHash>

#include <algorithm>

QList<GridRow> ClipGridView::rows(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders)
{
    // Folders are told apart by their text as stored, not by a normalised path.
    QList<QString> order;
    QHash<QString, QList<qsizetype>> members;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        auto it = members.find(clips[i].sourceFolder);
        if (it == members.end()) {
            order.append(clips[i].sourceFolder);
            it = members.insert(clips[i].sourceFolder, {});
        }
        it->append(i);
    }

    QList<GridRow> result;
    for (const QString &folder : order) {
        const QList<qsizetype> &indexes = members[folder];
        const qsizetype n = indexes.size();
        const ClipFile &first = clips[indexes.first()];
        GridRow row;
        row.folder = folder;
        row.dropRoot = first.displayFolder;
        row.folderCount = int(n);
        if (collapsedFolders.contains(folder)) {
            row.isFirstInFolder = true;
            row.isCollapsed = true;
            row.id = first.id;
            result.append(row);
            continue;
        }
        for (qsizetype s = 0; s < n; s += cardsPerRow) {
            GridRow cards = row;
            for (qsizetype k = s; k < std::min<qsizetype>(s + cardsPerRow, n); ++k)
                cards.clips.append(clips[indexes[k]]);
            cards.isFirstInFolder = s == 0;
            cards.id = cards.clips.first().id;
            result.append(cards);
        }
    }
    return result;
}

std::optional<QUuid> ClipGridView::findRowID(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders,
                                             const std::optional<QUuid> &target)
{
    if (!target)
        return std::nullopt;
    const QList<GridRow> all = rows(clips, collapsedFolders);
    for (const GridRow &row : all) {
        for (const ClipFile &clip : row.clips) {
            if (clip.id == *target)
                return row.id;
        }
    }
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const ClipFile &c) { return c.id == *target; });
    if (clip == clips.end())
        return std::nullopt;
    for (const GridRow &row : all) {
        if (row.folder == clip->sourceFolder && row.isFirstInFolder)
            return row.id;
    }
    return std::nullopt;
}

QRectF ClipGridView::selectionRect(const QPointF &dragStart, const QPointF &dragCurrent)
{
    const qreal x = std::min(dragStart.x(), dragCurrent.x());
    const qreal y = std::min(dragStart.y(), dragCurrent.y());
    return QRectF(x, y, std::max(dragStart.x(), dragCurrent.x()) - x, std::max(dragStart.y(), dragCurrent.y()) - y);
}
