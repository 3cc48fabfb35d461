/*
 * Turns outside text into one drawable line. Control characters and line separators become spaces,
 * and the result is elided only when its measured width exceeds the frame. draw paints the line
 * with the painter's own font.
 */
#include "PlainTextLine.h"

#include <QPainter>

namespace {
bool breaksTheLine(QChar c)
{
    const char16_t u = c.unicode();
    // This covers C0 controls (tab, CR and LF among them), DEL, NEL, and the Unicode line and
    // paragraph separators.
    return u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

QString PlainTextLine::singleLine(const QString &text)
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

QString PlainTextLine::elided(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    const QString line = singleLine(text);
    // Most cells fit: measuring is cheaper than asking for an elided copy.
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    return metrics.elidedText(line, Qt::ElideRight, width);
}

void PlainTextLine::draw(QPainter &painter, const QRectF &rect, const QString &text, Qt::Alignment alignment)
{
    const QString line = elided(text, QFontMetricsF(painter.font()), rect.width());
    if (!line.isEmpty())
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, line);
}
