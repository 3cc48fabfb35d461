#include "TextLine.h"

#include <QPainter>

#include <algorithm>

namespace {
bool breaksTheLine(QChar c)
{
    // Printable Latin text, by far the common case, is decided without a table lookup.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
        return false;
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}
} // namespace

QString TextLine::singleLine(const QString &text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), breaksTheLine);
    if (first == text.cend())
        return text;
    QString line = text;
    for (QChar &c : line) {
        if (breaksTheLine(c))
            c = QLatin1Char(' ');
    }
    return line;
}

qreal TextLine::width(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(singleLine(text));
}

QString TextLine::elided(const QString &text, const QFontMetricsF &metrics, qreal width, Qt::TextElideMode mode)
{
    const QString line = singleLine(text);
    // Most boxes fit their text: measuring is cheaper than asking for an elided copy.
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    return metrics.elidedText(line, mode, width);
}

void TextLine::paint(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                     const QColor &colour, Qt::TextElideMode elide, Qt::Alignment alignment)
{
    if (box.width() <= 0 || text.isEmpty())
        return;
    const QString shown = elided(text, QFontMetricsF(font), box.width(), elide);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Qt::TextSingleLine keeps any separator left in the text from breaking the line; the line is
    // already cut to the width, and an underscore that reaches below a tight box stays whole.
    painter.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    painter.restore();
}

void TextLine::draw(QPainter &painter, const QRectF &box, const QString &text, Qt::Alignment alignment)
{
    const QString line = elided(text, QFontMetricsF(painter.font()), box.width());
    if (!line.isEmpty())
        painter.drawText(box, int(alignment) | Qt::TextSingleLine, line);
}
