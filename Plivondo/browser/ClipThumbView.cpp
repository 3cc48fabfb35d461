/*
 * Paints one thumbnail card and answers geometry questions about it, all as static functions of a
 * card rectangle and values passed in. A card's height is the 16:9 picture height for its width
 * plus a fixed label block of two font lines with padding; pictureRect and labelRect split the
 * card at that line, and zoneAt hit-tests against them. paint draws the picture or a placeholder,
 * masks its corners in the backdrop colour, and adds the selection fill, border and check badge,
 * then the hover bar, then the folder and name lines.
 */
#include "ClipThumbView.h"

#include "FileName.h"
#include "Fonts.h"
#include "Palette.h"
#include "Symbols.h"
#include "TextLine.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int labelPaddingX = 3;
constexpr int labelPaddingY = 4;
constexpr int labelSpacing = 1;
constexpr int badgeSymbolSize = 13;
constexpr int badgePadding = 3;

int lineHeight()
{
    // Built anew on each call; labelBlockHeight keeps its own first result instead.
    return QFontMetrics(ClipThumbView::labelFont()).height();
}

// The bit of a top-left corner outside a rounded corner of the radius: painted in the colour
// behind the card, it rounds the picture without clipping every card to a path.
const QPainterPath &cornerOutside()
{
    // Built once on first use and shared by every card. With a radius of 2 it is the 2-by-2 square
    // minus the circle of diameter 4 centred at (2, 2), leaving only the sliver at the square's
    // outer corner.
    static const QPainterPath path = [] {
        const qreal r = ClipThumbView::cornerRadius;
        QPainterPath square;
        square.addRect(QRectF(0, 0, r, r));
        QPainterPath round;
        round.addEllipse(QRectF(0, 0, 2 * r, 2 * r));
        return square.subtracted(round);
    }();
    return path;
}

void roundCorners(QPainter &painter, const QRectF &box, const QColor &backdrop)
{
    const QPainterPath &corner = cornerOutside();
    // Each transform mirrors the top-left shape into one corner: a negative x scale flips it
    // against the right edge, a negative y scale against the bottom, and the translation puts its
    // origin on that corner of box.
    const QTransform corners[] = {
        QTransform(1, 0, 0, 1, box.left(), box.top()),
        QTransform(-1, 0, 0, 1, box.right(), box.top()),
        QTransform(1, 0, 0, -1, box.left(), box.bottom()),
        QTransform(-1, 0, 0, -1, box.right(), box.bottom()),
    };
    for (const QTransform &at : corners)
        painter.fillPath(at.map(corner), backdrop);
}

void paintCheckBadge(QPainter &painter, const QRectF &picture)
{
    const QSizeF symbol = Symbols::size(Symbols::Name::checkmark, badgeSymbolSize);
    const QSizeF badge(symbol.width() + 2 * badgePadding, symbol.height() + 2 * badgePadding);
    // The badge is the checkmark's size at 13 plus 3 on each side, set badgePadding in from the
    // picture's top-right corner.
    const QRectF box(picture.right() - badgePadding - badge.width(), picture.top() + badgePadding, badge.width(),
                     badge.height());
    QPainterPath shape;
    shape.addRoundedRect(box, ClipThumbView::cornerRadius, ClipThumbView::cornerRadius);
    painter.fillPath(shape, Palette::accentBlue());
    Symbols::paint(painter, Symbols::Name::checkmark, box.adjusted(badgePadding, badgePadding, -badgePadding, -badgePadding),
                   Palette::white(), QFont::Bold);
}

} // namespace

QColor ClipThumbView::proBlue()
{
    return QColor::fromRgbF(0.07f, 0.45f, 0.85f);
}

QFont ClipThumbView::labelFont()
{
    return Fonts::monospaced(labelFontSize);
}

bool ClipThumbView::isProFormat(const QString &path)
{
    static const QStringList pro = {QStringLiteral("braw"), QStringLiteral("mxf"), QStringLiteral("r3d"),
                                    QStringLiteral("ari")};
    // Only the extension of the last path component counts, compared in lower case, so "A001.MXF"
    // matches but "shoot.mxf/clip.mov" does not.
    return pro.contains(FileName::extension(FileName::lastComponent(path)).toLower());
}

int ClipThumbView::pictureHeight(int cardWidth)
{
    // Rounded rather than truncated: a 100-wide card gives 56.25, so 56; a 150-wide card gives
    // 84.375, so 84.
    return int(std::lround(cardWidth * 9.0 / 16.0));
}

int ClipThumbView::labelBlockHeight()
{
    // Computed once on the first call, so the block keeps the label font's height as it was then.
    static const int height = 2 * labelPaddingY + 2 * lineHeight() + labelSpacing;
    return height;
}

int ClipThumbView::height(int cardWidth)
{
    return pictureHeight(cardWidth) + labelBlockHeight();
}

QRect ClipThumbView::pictureRect(const QRect &card)
{
    return QRect(card.left(), card.top(), card.width(), pictureHeight(card.width()));
}

QRect ClipThumbView::labelRect(const QRect &card)
{
    return QRect(card.left(), card.top() + pictureHeight(card.width()), card.width(), labelBlockHeight());
}

ClipThumbView::Zone ClipThumbView::zoneAt(const QRect &card, const QPoint &point)
{
    if (pictureRect(card).contains(point))
        return Zone::picture;
    if (labelRect(card).contains(point))
        return Zone::labels;
    return Zone::outside;
}

double ClipThumbView::scrubFraction(qreal x, qreal pictureWidth)
{
    // The negated comparisons also send a NaN or zero width to 0. Examples: x 150 over width 300
    // gives 0.5, x -5 gives 0, x 400 gives 1.
    if (!(pictureWidth > 0) || !std::isfinite(x))
        return 0;
    const double fraction = x / pictureWidth;
    if (!(fraction > 0))
        return 0;
    return fraction > 1 ? 1 : fraction;
}

QString ClipThumbView::folderText(const ClipFile &clip)
{
    return FileName::lastComponent(clip.displayFolder);
}

QString ClipThumbView::nameText(const ClipFile &clip)
{
    return FileName::baseName(clip.originalName);
}

void ClipThumbView::paint(QPainter &painter, const QRect &card, const ClipFile &clip, const Look &look)
{
    const QRectF picture = pictureRect(card);
    if (!look.picture.isNull()) {
        // Stretched to 16:9 whatever its own shape: the picture was scaled to the area's pixels.
        painter.drawImage(picture, look.picture, QRectF(look.picture.rect()));
    } else {
        // The placeholder is a dark fill with a short 20-by-1 dash at the centre.
        painter.fillRect(picture, Palette::grey(0.08));
        const QPointF centre = picture.center();
        painter.fillRect(QRectF(centre.x() - 10, centre.y() - 0.5, 20, 1), Palette::grey(0.12));
    }

    // The save and restore keep antialiasing, pen and brush set for the corners and selection from
    // reaching the hover bar and labels.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The corners are masked first so the tint and border drawn after them lie over the already
    // rounded picture.
    roundCorners(painter, picture, look.backdrop);
    if (look.isSelected) {
        QPainterPath shape;
        shape.addRoundedRect(picture, cornerRadius, cornerRadius);
        painter.fillPath(shape, Palette::withOpacity(Palette::accentBlue(), 0.12));
        // Stroked inside the edge.
        const qreal half = borderWidth / 2;
        painter.setPen(QPen(Palette::accentBlue(), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(picture.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
        paintCheckBadge(painter, picture);
    }
    painter.restore();

    if (look.isHovering) {
        // The format is judged from clip.url, while the labels come from displayFolder and
        // originalName.
        const QColor bar = isProFormat(clip.url) ? proBlue() : Palette::accentBlue();
        // The bar lies inside the picture along its bottom edge, over the image.
        painter.fillRect(QRectF(picture.left(), picture.bottom() - hoverBarHeight, picture.width(), hoverBarHeight),
                         Palette::withOpacity(bar, 0.8));
    }

    const QRect labels = labelRect(card);
    painter.fillRect(labels, look.isSelected ? Palette::withOpacity(Palette::accentBlue(), 0.12) : Palette::grey(0.06));
    const int line = lineHeight();
    const QFont font = labelFont();
    // Padding, line, spacing, line, padding: the same sum labelBlockHeight reserves, so the name
    // line ends labelPaddingY above the block's bottom.
    const QRect folderLine(labels.left() + labelPaddingX, labels.top() + labelPaddingY, labels.width() - 2 * labelPaddingX, line);
    const QRect nameLine = folderLine.translated(0, line + labelSpacing);
    // Selection turns both lines accent blue; otherwise the folder is grey and the name green.
    TextLine::paint(painter, folderLine, folderText(clip), font, look.isSelected ? Palette::accentBlue() : Palette::grey(0.4));
    TextLine::paint(painter, nameLine, nameText(clip), font, look.isSelected ? Palette::accentBlue() : Palette::green());
}
