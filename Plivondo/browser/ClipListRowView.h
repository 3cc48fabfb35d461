#pragma once

#include "ClipFile.h"
#include "ListColumnWidths.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QRectF>
#include <QString>

class QPainter;
class ThumbnailBank;

// One clip as a list row: its thumbnail and twelve one-line text columns at the window's column
// widths, a check badge after the last column when selected. A value painted by the list; it
// reads the clip and changes nothing.
class ClipListRowView
{
public:
    static constexpr qreal thumbnailHeight = 54;
    static constexpr qreal verticalPadding = 4;
    static constexpr qreal height = thumbnailHeight + 2 * verticalPadding;
    static constexpr qreal cornerRadius = 2;
    static constexpr qreal textPixelSize = 13;

    // thumbnails may be null: every row then shows the placeholder. A thumbnail not decoded yet
    // is decoded while the deadline has not passed, else shown as the placeholder.
    ClipListRowView(const ClipFile &clip, bool isSelected, const ThumbnailBank *thumbnails,
                    const ListColumnWidths &widths, const QDeadlineTimer &deadline = QDeadlineTimer::Forever);

    // Paints the row into rect (the row's full width and its height). True when the placeholder
    // stands in for a thumbnail that the bank is still decoding.
    bool paint(QPainter &painter, const QRectF &rect) const;

    // What a text column (name ... ext) shows for clip: "--" for a missing fact, nothing for a
    // missing extension.
    static QString columnText(const ClipFile &clip, int column);
    static QColor columnColour(int column, bool isSelected);
    // The thumbnail cell (left edge, vertically centred) and the picture's 16:9 frame that just
    // covers it, both centred on the cell.
    static QRectF thumbnailCell(const QRectF &rowRect, qreal colThumb);
    static QRectF coveringFrame(const QRectF &cell);
    // Where the check badge of a selected row sits: right after the last column.
    static QRectF badgeRect(const QRectF &rowRect, const ListColumnWidths &widths);

private:
    bool paintThumbnail(QPainter &painter, const QRectF &cell) const;
    void paintBadge(QPainter &painter, const QRectF &rect) const;

    ClipFile m_clip;
    bool m_isSelected;
    const ThumbnailBank *m_thumbnails;
    ListColumnWidths m_widths;
    QDeadlineTimer m_deadline;
};
