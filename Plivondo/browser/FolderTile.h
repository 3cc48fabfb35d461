#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// One folder of an Auto-Mode load: a dark 16:9 tile with a large folder symbol and the folder's
// name in its bottom-left corner. A value painted by the Auto-Mode grid.
class FolderTile
{
public:
    static constexpr qreal cornerRadius = 2;
    static constexpr qreal labelPixelSize = 13;

    explicit FolderTile(const QString &folderURL);

    const QString &folderURL() const { return m_folderURL; }
    // The name shown: the folder's last path component.
    QString label() const;

    // Where the symbol is fitted within tile: what is left after 40 on the left and right, 8 at
    // the top and 38 at the bottom.
    static QRectF symbolBox(const QRectF &tile);
    // The label's dark plate within tile: one line, padded 3 by 2, at the bottom-left corner,
    // never wider than the tile.
    QRectF labelPlate(const QRectF &tile) const;

    void paint(QPainter &painter, const QRectF &tile) const;

private:
    QString m_folderURL;
};
