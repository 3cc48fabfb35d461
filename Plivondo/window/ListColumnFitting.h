#pragma once

#include "ClipFile.h"
#include "ListColumnWidths.h"

#include <QList>
#include <QStringView>

// Fits the list's twelve text columns to the loaded clips: each column as wide as its longest
// text needs at 8.5 per user-perceived character plus 24, at least 50. The thumbnail column is
// never fitted.
class ListColumnFitting
{
public:
    static constexpr qreal perCharacter = 8.5;
    static constexpr qreal extra = 24;
    static constexpr qreal minimumWidth = 50;

    // current supplies the thumbnail column, which stays as it is.
    static ListColumnWidths fitted(const QList<ClipFile> &clips, const ListColumnWidths &current);
    // The characters a column counts per clip when there are none.
    static int defaultCount(int column);
    static qreal widthFor(qsizetype characters);
    // User-perceived characters (grapheme clusters) of text; plain Latin text, the common case,
    // is counted without segmenting it.
    static qsizetype perceivedLength(QStringView text);
};
