#pragma once

#include "ClipFile.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

// One card of the thumbnail grid, painted and hit-tested from values: a 16:9 picture with its
// selection marks and hover bar, and under it the clip's folder and name. The grid owns every
// state a card has (selection, hover, the scrub in flight); a card is no widget.
class ClipThumbView
{
public:
    static constexpr qreal cornerRadius = 2;
    static constexpr qreal borderWidth = 1.5;
    static constexpr int hoverBarHeight = 2;
    static constexpr int labelFontSize = 14;
    // The largest frame a scrub asks for.
    static QSize scrubBox() { return {320, 180}; }

    // The hover bar of the camera formats whose frames need a moment to find.
    static QColor proBlue();
    static QFont labelFont();
    static bool isProFormat(const QString &path);

    static int pictureHeight(int cardWidth);
    static int labelBlockHeight();
    static int height(int cardWidth);

    enum class Zone { outside, picture, labels };
    static QRect pictureRect(const QRect &card);
    static QRect labelRect(const QRect &card);
    static Zone zoneAt(const QRect &card, const QPoint &point);

    // Where across the picture the pointer is, as a share of the clip's length: x over the
    // picture's width as it is now, 0 at or left of the start, 1 beyond the end.
    static double scrubFraction(qreal x, qreal pictureWidth);

    // The two lines under the picture.
    static QString folderText(const ClipFile &clip);
    static QString nameText(const ClipFile &clip);

    struct Look
    {
        bool isSelected = false;
        bool isHovering = false;
        // Already at the picture's size in device pixels; null shows the placeholder.
        QImage picture;
        // What lies behind the card, for its rounded corners.
        QColor backdrop;
    };
    static void paint(QPainter &painter, const QRect &card, const ClipFile &clip, const Look &look);
};
