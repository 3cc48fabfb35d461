#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// One line of plain text painted into a box. Names come from outside: a line break or other
// control character in them is shown as a space, nothing is read as markup, and a text too long
// for its box is cut with an ellipsis where the mode says.
class TextLine
{
public:
    static QString singleLine(const QString &text);
    // The width the line takes in font, uncut.
    static qreal width(const QString &text, const QFont &font);
    // Vertically centred in box, at its leading edge unless alignment says otherwise.
    static void paint(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                      const QColor &colour, Qt::TextElideMode elide = Qt::ElideRight,
                      Qt::Alignment alignment = Qt::AlignLeft);
};
