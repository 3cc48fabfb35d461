/*
 * Paints one clip as a list row: a rounded background, the thumbnail cell at the left, then the
 * text columns from name to ext at the given widths. A selected row also gets an outline round its
 * thumbnail and a check badge after the last column. The static helpers derive text, colours and
 * geometry from plain inputs and need no row object. paint is the entry point and calls
 * paintThumbnail, which asks the ThumbnailBank for an image already sized to the covering frame
 * within the deadline and passes on whether that answer was late. paintBadge comes last, and the
 * painter state is saved and restored around everything.
 */
#include "ClipListRowView.h"

#include "FileName.h"
#include "Fonts.h"
#include "Palette.h"
#include "Symbols.h"
#include "TextLine.h"
#include "ThumbnailBank.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// The stroke of the selected thumbnail's outline; half of it is inset so the stroke stays inside
// the cell.
constexpr qreal outlineWidth = 1.5;
constexpr qreal badgePadding = 3;
constexpr qreal badgeSymbolSize = 11;

QString orDashes(const QString &text)
{
    // An empty fact is shown as "--".
    return text.isEmpty() ? QStringLiteral("--") : text;
}

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The badge's checkmark is the same picture in every selected row: drawn once per pixel ratio.
const QPixmap &checkmarkPixmap(qreal devicePixelRatio)
{
    // One entry per distinct pixel ratio seen, so screens at 1.0 and 2.0 each keep their own
    // pixmap; entries are never removed.
    static QHash<qreal, QPixmap> cache;
    auto found = cache.find(devicePixelRatio);
    if (found == cache.end())
        found = cache.insert(devicePixelRatio, Symbols::pixmap(Symbols::Name::checkmark, badgeSymbolSize,
                                                               Palette::white(), QFont::Bold, devicePixelRatio));
    return *found;
}

} // namespace

ClipListRowView::ClipListRowView(const ClipFile &clip, bool isSelected, const ThumbnailBank *thumbnails,
                                 const ListColumnWidths &widths, const QDeadlineTimer &deadline)
    : m_clip(clip), m_isSelected(isSelected), m_thumbnails(thumbnails), m_widths(widths), m_deadline(deadline)
{
}

QString ClipListRowView::columnText(const ClipFile &clip, int column)
{
    switch (column) {
    // The name shows the base name of the original name, and the folder shows only the last
    // component of the display folder.
    case ListColumnWidths::name: return FileName::baseName(clip.originalName);
    case ListColumnWidths::folder: return FileName::lastComponent(clip.displayFolder);
    case ListColumnWidths::size: return clip.formattedSize();
    case ListColumnWidths::res: return orDashes(clip.resolution);
    case ListColumnWidths::fps: return orDashes(clip.fps);
    case ListColumnWidths::dur: return orDashes(clip.duration);
    case ListColumnWidths::tc: return orDashes(clip.timecodeStart);
    case ListColumnWidths::color: return orDashes(clip.colorProfile);
    case ListColumnWidths::primaries: return orDashes(clip.colorPrimaries);
    case ListColumnWidths::camera: return orDashes(clip.cameraModel);
    case ListColumnWidths::lens: return orDashes(clip.lensInfo);
    // No orDashes here, so an extension that comes back empty leaves the column blank.
    case ListColumnWidths::ext: return FileName::extension(FileName::lastComponent(clip.url)).toUpper();
    // The thumbnail column and unknown columns have no text.
    default: return {};
    }
}

QColor ClipListRowView::columnColour(int column, bool isSelected)
{
    // Only name and folder change colour with selection; every other column uses the same grey.
    if (column == ListColumnWidths::name)
        return isSelected ? Palette::accentBlue() : Palette::green();
    if (column == ListColumnWidths::folder)
        return isSelected ? Palette::accentBlue() : Palette::grey(0.4);
    return Palette::grey(0.5);
}

QRectF ClipListRowView::thumbnailCell(const QRectF &rowRect, qreal colThumb)
{
    // The cell spans the thumbnail column's width at a fixed 54 height, centred in the row; in a
    // 62-high row that leaves 4 above and 4 below.
    return QRectF(rowRect.left(), rowRect.center().y() - thumbnailHeight / 2, colThumb, thumbnailHeight);
}

QRectF ClipListRowView::coveringFrame(const QRectF &cell)
{
    if (cell.isEmpty())
        return cell;
    // The frame first takes the cell's width at 16:9, and switches to the cell's height if that
    // falls short. A 96x54 cell fits exactly. An 80x54 cell gives 45 < 54, so the frame becomes
    // 96x54 and overhangs 8 on each side. A 120x54 cell gives 120x67.5, overhanging 6.75 above and
    // below.
    QSizeF frame(cell.width(), cell.width() * 9.0 / 16.0);
    if (frame.height() < cell.height())
        frame = QSizeF(cell.height() * 16.0 / 9.0, cell.height());
    return QRectF(QPointF(cell.center().x() - frame.width() / 2, cell.center().y() - frame.height() / 2), frame);
}

QRectF ClipListRowView::badgeRect(const QRectF &rowRect, const ListColumnWidths &widths)
{
    const QSizeF symbol = Symbols::size(Symbols::Name::checkmark, badgeSymbolSize);
    const QSizeF badge(symbol.width() + 2 * badgePadding, symbol.height() + 2 * badgePadding);
    // The badge is the symbol's size plus 3 on every side, starting at the row's left edge plus
    // the widths' total, centred vertically.
    return QRectF(QPointF(rowRect.left() + widths.total(), rowRect.center().y() - badge.height() / 2), badge);
}

bool ClipListRowView::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting the clip keeps text and the thumbnail frame from spilling past the row's rect.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isSelected ? Palette::withOpacity(Palette::accentBlue(), 0.1) : Palette::grey(0.06));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);

    // The thumbnail's lateness is kept so paint can return it after the text is drawn.
    const bool late = paintThumbnail(painter, thumbnailCell(rect, m_widths[ListColumnWidths::thumb]));

    painter.setFont(Fonts::monospaced(int(textPixelSize)));
    // Text columns start right after the thumbnail column; each column's x is the sum of the
    // widths before it.
    qreal x = rect.left() + m_widths[ListColumnWidths::thumb];
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column) {
        const qreal width = m_widths[column];
        painter.setPen(columnColour(column, m_isSelected));
        TextLine::draw(painter, QRectF(x, rect.top(), width, rect.height()), columnText(m_clip, column));
        x += width;
    }

    if (m_isSelected)
        paintBadge(painter, rect);
    painter.restore();
    return late;
}

bool ClipListRowView::paintThumbnail(QPainter &painter, const QRectF &cell) const
{
    if (cell.isEmpty())
        return false;
    const QPainterPath shape = rounded(cell, cornerRadius);
    // A painter without a device is treated as ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF frame = coveringFrame(cell);
    // The bank hands out the picture already at the frame's pixel size: no paint scales it.
    bool late = false;
    // The size is asked for in device pixels: a 96x54 frame at ratio 2 asks for 192x108. Without a
    // bank the image is null, so the placeholder is shown.
    const QImage picture =
        m_thumbnails ? m_thumbnails->scaled(m_clip.id, (frame.size() * ratio).toSize(), m_deadline, &late) : QImage();
    painter.save();
    // Clipping to the rounded cell hides the covering frame's overhang and rounds the picture's
    // corners.
    painter.setClipPath(shape, Qt::IntersectClip);
    if (!picture.isNull()) {
        painter.drawImage(frame, picture);
    } else {
        // The placeholder is a darker fill with a 16x1 dash at the cell's centre.
        painter.fillRect(cell, Palette::grey(0.08));
        painter.fillRect(QRectF(cell.center().x() - 8, cell.center().y() - 0.5, 16, 1), Palette::grey(0.12));
    }
    painter.restore();

    if (m_isSelected) {
        // A stroke is centred on its path, so insetting by half the width (0.75) keeps it inside
        // the cell; the radius shrinks by the same amount to 1.25.
        const qreal half = outlineWidth / 2;
        painter.setPen(QPen(Palette::accentBlue(), outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cell.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
        painter.setPen(Qt::NoPen);
    }
    return late;
}

void ClipListRowView::paintBadge(QPainter &painter, const QRectF &rect) const
{
    const QRectF badge = badgeRect(rect, m_widths);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accentBlue());
    painter.drawRoundedRect(badge, cornerRadius, cornerRadius);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The checkmark comes from the per-ratio cache and is placed inside the badge's padding.
    const QPixmap &mark = checkmarkPixmap(ratio);
    painter.drawPixmap(badge.topLeft() + QPointF(badgePadding, badgePadding), mark);
}
