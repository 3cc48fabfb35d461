#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QPainter;

// Names from outside (files, folders, tags) painted as one line of plain text into a box: a line
// break or other control character in them is shown as a space, nothing is read as markup, and a
// text too long for its box is cut with an ellipsis rather than spilling into its neighbours.
class TextLine
{
public:
    // The text with every line or paragraph break and control character replaced by a space.
    // Returns the text itself, not a copy, when there is nothing to replace.
    static QString singleLine(const QString &text);
    // The width the line takes in font, uncut.
    static qreal width(const QString &text, const QFont &font);
    // singleLine, cut at the end with an ellipsis so that it fits width.
    static QString elided(const QString &text, const QFontMetricsF &metrics, qreal width,
                          Qt::TextElideMode mode = Qt::ElideRight);
    // Vertically centred in box, at its leading edge unless alignment says otherwise.
    static void paint(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                      const QColor &colour, Qt::TextElideMode elide = Qt::ElideRight,
                      Qt::Alignment alignment = Qt::AlignLeft);
    // The same with the painter's own font and pen.
    static void draw(QPainter &painter, const QRectF &box, const QString &text,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
};
