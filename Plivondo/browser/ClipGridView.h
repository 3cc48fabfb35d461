#pragma once

#include "ClipFile.h"
#include "GridRow.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The thumbnail grid's row model. Rows are derived anew on every use from the clips (in store
// order) and the set of collapsed folders; nothing is cached, each use walks the list once.
class ClipGridView
{
public:
    static constexpr int cardsPerRow = 6;

    // One group per source folder in first-seen order, six cards to a row; a collapsed
    // folder is one card-less row.
    static QList<GridRow> rows(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders);
    // The row that shows the clip, or the header row of its collapsed folder; none for none or
    // an unknown clip.
    static std::optional<QUuid> findRowID(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders,
                                          const std::optional<QUuid> &target);
    // The marquee between the drag's start and its current point, never of negative size.
    static QRectF selectionRect(const QPointF &dragStart, const QPointF &dragCurrent);
};
