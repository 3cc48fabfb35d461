#pragma once

#include "ClipFile.h"

#include <QList>
#include <QString>
#include <QUuid>

// One visual row of the thumbnail grid: up to six cards of one source folder, or the single
// card-less row of a collapsed folder. Rows are rebuilt from the clip list on every use.
struct GridRow
{
    QList<ClipFile> clips;
    QString folder;
    // The display folder of the group's first clip: the root the folder header names paths from.
    QString dropRoot;
    // Clips in the whole group, not in this row.
    int folderCount = 0;
    bool isFirstInFolder = false;
    bool isCollapsed = false;
    // The id of the row's first clip; for a collapsed folder the group's first clip. A folder's
    // first row keeps its id whether collapsed or not, so a row id can stand for a clip id.
    QUuid id;
};

// The folder header's text: the dropped folder's name, followed by the path below it when the
// row's folder lies inside it; any other folder (a move destination) as a path, home as "~".
QString folderLabel(const GridRow &row);
