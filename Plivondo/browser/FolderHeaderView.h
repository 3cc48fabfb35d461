#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The header over each folder group of the grid, painted and hit-tested from values: the
// collapse button (chevron, folder symbol and the folder's label), the clip count, the count of
// selected clips and, while a drag hovers over it, "Move here". The grid owns the collapse and
// the drop; the header is no widget.
class FolderHeaderView
{
public:
    static constexpr int topPadding = 9;
    static constexpr int padding = 3;
    static constexpr int spacing = 6;
    static constexpr qreal cornerRadius = 3;
    static constexpr int chevronFrameWidth = 12;

    struct Values
    {
        QString label;
        int folderCount = 0;
        int selectedCount = 0;
        bool isCollapsed = false;
        bool isTargeted = false;
    };

    struct Geometry
    {
        QRect body;         // the header below its top padding; the targeted background fills it
        QRect button;       // chevron, folder symbol and label: the collapse button
        QRect chevron;
        QRect symbol;
        QRect label;
        QRect count;
        QRect selected;     // empty without selected clips
        QRect moveHere;     // empty unless targeted
    };

    static QFont font();
    static QFont moveHereFont();
    static int height();

    // "· 1 clip", "· 12 clips".
    static QString countText(int folderCount);
    // "1 clip", "2 clips": a number of clips in words.
    static QString clipsText(int count);
    // "· 3 selected".
    static QString selectedText(int selectedCount);
    static QString moveHereText() { return QStringLiteral("Move here"); }

    static Geometry geometry(const QRect &header, const Values &values);
    static void paint(QPainter &painter, const QRect &header, const Values &values);
};
