#pragma once

#include "ClipFile.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

// One clip with pending tags in the output list: its name as imported, an arrow, the name it
// will get on disk (prefix, base name, suffix and extension in their colours) and a "Restore"
// button at the trailing edge. A value: the list paints rows from these, only the visible ones.
struct OutputRowView
{
    ClipFile clip;
    QString prefix;
    QString suffix;

    static constexpr int spacing = 6;
    static constexpr int previewSpacing = 2;
    static constexpr int originalNameMaxWidth = 120;
    static const QString restoreTitle;

    struct Piece
    {
        QString text;
        QColor colour;
    };
    // The new name in its pieces; together they spell the name the rename on disk gives the file.
    QList<Piece> namePreview() const;

    // Every row is as high as its "Restore" button.
    static int height();
    static QRect restoreRect(const QRect &row);
    void paint(QPainter &painter, const QRect &row, bool restorePressed) const;
};
