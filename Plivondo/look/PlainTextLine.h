#pragma once

#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QPainter;

// Names from outside (files, folders, tags) painted as one line of plain text: a line break or
// control character inside a name shows as a space, and a name wider than its frame is cut at
// the end with an ellipsis rather than spilling into the next column.
class PlainTextLine
{
public:
    // The text with every line or paragraph break and control character replaced by a space.
    // Returns the text itself, not a copy, when there is nothing to replace.
    static QString singleLine(const QString &text);
    // singleLine, cut at the end with an ellipsis so that it fits width.
    static QString elided(const QString &text, const QFontMetricsF &metrics, qreal width);
    // Draws the elided line in rect with the painter's font and pen.
    static void draw(QPainter &painter, const QRectF &rect, const QString &text,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
};
