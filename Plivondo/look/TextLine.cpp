#include "TextLine.h"

#include <QFontMetricsF>
#include <QPainter>

QString TextLine::singleLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

qreal TextLine::width(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(singleLine(text));
}

void TextLine::paint(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                     const QColor &colour, Qt::TextElideMode elide, Qt::Alignment alignment)
{
    if (box.width() <= 0 || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(singleLine(text), elide, box.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Qt::TextSingleLine keeps any separator left in the text from breaking the line; the line is
    // already cut to the width, and an underscore that reaches below a tight box stays whole.
    painter.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    painter.restore();
}
