/*
 * Holds one folder's URL and paints it as a tile: a dark rounded rectangle, a folder symbol inset
 * from its edges, and the folder's last path component on a dark plate at the bottom-left.
 * symbolBox and labelPlate give the rects paint uses, so those sizes can also be had outside
 * painting.
 */
#include "FolderTile.h"

#include "FileName.h"
#include "Fonts.h"
#include "Palette.h"
#include "Symbols.h"
#include "TextLine.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr qreal labelPaddingX = 3;
constexpr qreal labelPaddingY = 2;

QFont labelFont()
{
    return Fonts::monospaced(int(FolderTile::labelPixelSize));
}
} // namespace

FolderTile::FolderTile(const QString &folderURL) : m_folderURL(folderURL) {}

QString FolderTile::label() const
{
    return FileName::lastComponent(m_folderURL);
}

QRectF FolderTile::symbolBox(const QRectF &tile)
{
    const QRectF box = tile.adjusted(40, 8, -40, -38);
    // A tile narrower than 80 or shorter than 46 would invert the inset box; a zero-size box at
    // the tile's centre is returned instead.
    return box.isValid() ? box : QRectF(tile.center(), QSizeF(0, 0));
}

QRectF FolderTile::labelPlate(const QRectF &tile) const
{
    const QFontMetricsF metrics(labelFont());
    const qreal room = std::max<qreal>(0, tile.width() - 2 * labelPaddingX);
    // The plate hugs the text; a name wider than the room makes the plate exactly as wide as the
    // tile.
    const qreal textWidth = std::min(room, metrics.horizontalAdvance(TextLine::singleLine(label())));
    const qreal height = metrics.height() + 2 * labelPaddingY;
    return QRectF(tile.left(), tile.bottom() - height, textWidth + 2 * labelPaddingX, height);
}

void FolderTile::paint(QPainter &painter, const QRectF &tile) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::grey(0.08));
    painter.drawRoundedRect(tile, cornerRadius, cornerRadius);
    Symbols::paint(painter, Symbols::Name::folderFill, symbolBox(tile), Palette::accentBlue());

    const QRectF plate = labelPlate(tile);
    // 75% black, drawn over the symbol where they overlap.
    painter.fillRect(plate, Palette::withOpacity(Palette::black(), 0.75));
    painter.setFont(labelFont());
    painter.setPen(Palette::grey(0.5));
    TextLine::draw(painter, plate.adjusted(labelPaddingX, labelPaddingY, -labelPaddingX, -labelPaddingY), label());
    painter.restore();
}
