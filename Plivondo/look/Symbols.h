#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The small vector drawings the window uses in place of a system symbol font. Each is drawn in
// its own design box and scaled, aspect kept, into the box it is asked for; strokes are turned
// into outlines so that every symbol is one fillable path.
class Symbols
{
public:
    enum class Name {
        arrowDownToLine,
        arrowRight,
        arrowUturnBackward,
        checkmark,
        chevronRight,
        film,
        folderFill,
        folderFillBadgePlus,
        squareStack3dUpFill,
    };

    // The size a symbol takes beside text of the given pixel size.
    static QSizeF size(Name name, qreal fontPixelSize);
    // The symbol as one fillable outline, centred in box; heavier weights draw thicker strokes.
    static QPainterPath path(Name name, const QRectF &box, QFont::Weight weight = QFont::Normal);
    static void paint(QPainter &painter, Name name, const QRectF &box, const QColor &colour,
                      QFont::Weight weight = QFont::Normal);
    // A ready image at its natural size for a font size, for labels and buttons.
    static QPixmap pixmap(Name name, qreal fontPixelSize, const QColor &colour,
                          QFont::Weight weight = QFont::Normal, qreal devicePixelRatio = 1.0);
};
