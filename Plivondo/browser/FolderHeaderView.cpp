/*
 * Lays out and paints the header above a folder group from a Values struct, keeping no state of
 * its own. geometry works left to right: chevron frame, folder symbol and label, which together
 * make the collapse button, then the clip count, the selected count when there is one, and "Move
 * here" when targeted. paint calls geometry and draws each part into the rect it got, so
 * hit-testing and painting share one layout.
 */
#include "FolderHeaderView.h"

#include "Fonts.h"
#include "Palette.h"
#include "Symbols.h"
#include "TextLine.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int chevronSize = 11;
constexpr int symbolSize = 14;
const QChar middleDot(0x00B7);

int textWidth(const QString &text, const QFont &font)
{
    // Rounded up so a text with a fractional width gets a rect no narrower than it.
    return int(std::ceil(TextLine::width(text, font)));
}

Symbols::Name folderSymbol(bool targeted)
{
    // geometry and paint both pick the symbol through this, so the measured width matches the
    // symbol drawn.
    return targeted ? Symbols::Name::folderFillBadgePlus : Symbols::Name::folderFill;
}

} // namespace

QFont FolderHeaderView::font()
{
    return Fonts::monospaced(16);
}

QFont FolderHeaderView::moveHereFont()
{
    return Fonts::monospaced(13);
}

int FolderHeaderView::height()
{
    // Cached on the first call: the taller of a font line and the 14-pixel symbol. With a font
    // line of 19 the header is 9 + 6 + 19 = 34.
    static const int lineHeight = std::max(QFontMetrics(font()).height(), symbolSize);
    return topPadding + 2 * padding + lineHeight;
}

QString FolderHeaderView::clipsText(int count)
{
    // Only exactly 1 is singular: 0 gives "0 clips".
    return QString::number(count) + (count == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips"));
}

QString FolderHeaderView::countText(int folderCount)
{
    return QString(middleDot) + QLatin1Char(' ') + clipsText(folderCount);
}

QString FolderHeaderView::selectedText(int selectedCount)
{
    return QString(middleDot) + QLatin1Char(' ') + QString::number(selectedCount) + QStringLiteral(" selected");
}

FolderHeaderView::Geometry FolderHeaderView::geometry(const QRect &header, const Values &values)
{
    Geometry g;
    // The body starts topPadding below the header, so the gap above it stays out of the targeted
    // fill.
    g.body = QRect(header.left(), header.top() + topPadding, header.width(), header.height() - topPadding);
    const QRect content = g.body.adjusted(padding, padding, -padding, -padding);
    const QFont text = font();

    // The texts after the button never shrink; the label takes what is left, cut at its head.
    const int countWidth = textWidth(countText(values.folderCount), text);
    // A zero width marks a part that is absent; the sums and placements below test for it.
    const int selectedWidth = values.selectedCount > 0 ? textWidth(selectedText(values.selectedCount), text) : 0;
    const int moveHereWidth = values.isTargeted ? textWidth(moveHereText(), moveHereFont()) : 0;
    const int symbolWidth = int(std::ceil(Symbols::size(folderSymbol(values.isTargeted), symbolSize).width()));
    const int fixedAfter = spacing + countWidth + (selectedWidth ? spacing + selectedWidth : 0)
        + (moveHereWidth ? spacing + moveHereWidth : 0);
    const int beforeLabel = chevronFrameWidth + spacing + symbolWidth + spacing;
    // The label gets its natural width, cut to what the other parts leave; the max(0, …) keeps the
    // upper bound no less than the lower, as clamp requires. Example: content 300, a 14-wide
    // symbol gives beforeLabel 12 + 6 + 14 + 6 = 38, a 60-wide count gives fixedAfter 66, so the
    // label is at most 196. When nothing is left it gets 0 and the later parts run past the right
    // edge.
    const int labelWidth = std::clamp(textWidth(values.label, text), 0, std::max(0, content.width() - beforeLabel - fixedAfter));

    int x = content.left();
    g.chevron = QRect(x, content.top(), chevronFrameWidth, content.height());
    x += chevronFrameWidth + spacing;
    g.symbol = QRect(x, content.top(), symbolWidth, content.height());
    x += symbolWidth + spacing;
    g.label = QRect(x, content.top(), labelWidth, content.height());
    x += labelWidth;
    // Taken once x has passed the label, so the button spans from the chevron to the label's end.
    g.button = QRect(content.left(), content.top(), x - content.left(), content.height());
    x += spacing;
    g.count = QRect(x, content.top(), countWidth, content.height());
    x += countWidth;
    if (selectedWidth) {
        x += spacing;
        g.selected = QRect(x, content.top(), selectedWidth, content.height());
        x += selectedWidth;
    }
    if (moveHereWidth) {
        x += spacing;
        g.moveHere = QRect(x, content.top(), moveHereWidth, content.height());
    }
    return g;
}

void FolderHeaderView::paint(QPainter &painter, const QRect &header, const Values &values)
{
    const Geometry g = geometry(header, values);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only a targeted header gets a background: rounded, faint amber, over the body.
    if (values.isTargeted) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(g.body), cornerRadius, cornerRadius);
        painter.fillPath(shape, Palette::withOpacity(Palette::amber(), 0.18));
    }

    // The chevron points right while collapsed and down while open.
    const QSizeF chevron = Symbols::size(Symbols::Name::chevronRight, chevronSize);
    const QPointF centre = QRectF(g.chevron).center();
    // Translating to the frame's centre and rotating there turns the chevron about its own middle,
    // which is why its rect is centred on the origin.
    painter.save();
    painter.translate(centre);
    if (!values.isCollapsed)
        painter.rotate(90);
    Symbols::paint(painter, Symbols::Name::chevronRight,
                   QRectF(-chevron.width() / 2, -chevron.height() / 2, chevron.width(), chevron.height()),
                   Palette::amber(), QFont::Bold);
    painter.restore();

    const QSizeF symbol = Symbols::size(folderSymbol(values.isTargeted), symbolSize);
    // Left-aligned in its rect and centred vertically.
    const QRectF symbolBox(g.symbol.left(), QRectF(g.symbol).center().y() - symbol.height() / 2, symbol.width(),
                           symbol.height());
    Symbols::paint(painter, folderSymbol(values.isTargeted), symbolBox, Palette::amber());
    // Closes the outer save, so antialiasing does not carry into the text.
    painter.restore();

    const QFont text = font();
    // ElideLeft drops the head of a long label and keeps its end.
    TextLine::paint(painter, g.label, values.label, text, Palette::amber(), Qt::ElideLeft);
    TextLine::paint(painter, g.count, countText(values.folderCount), text, Palette::withOpacity(Palette::amber(), 0.7),
                    Qt::ElideNone);
    // geometry leaves these rects default-constructed, and so empty, when it skipped the part.
    if (!g.selected.isEmpty())
        TextLine::paint(painter, g.selected, selectedText(values.selectedCount), text, Palette::accentBlue(), Qt::ElideNone);
    if (!g.moveHere.isEmpty())
        TextLine::paint(painter, g.moveHere, moveHereText(), moveHereFont(), Palette::amber(), Qt::ElideNone);
}
