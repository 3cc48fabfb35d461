/*
 * Draws a fixed set of symbols as filled vector outlines. Each name has a design box and a path
 * built in that box's units, with lines turned into outlines by a round-capped stroker whose width
 * follows the font weight. path scales the drawing uniformly into a requested box and centres it,
 * and paint fills that outline. pixmap renders it at a font's natural size into a transparent
 * image.
 */
#include "Symbols.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

namespace {

using Name = Symbols::Name;

// Design boxes; the stroke widths below are in the same units.
QSizeF designSize(Name name)
{
    switch (name) {
    case Name::arrowDownToLine: return {80, 100};
    case Name::arrowRight: return {100, 84};
    case Name::arrowUturnBackward: return {100, 90};
    case Name::checkmark: return {100, 92};
    case Name::chevronRight: return {60, 100};
    case Name::film: return {100, 84};
    case Name::folderFill: return {100, 80};
    case Name::folderFillBadgePlus: return {116, 92};
    case Name::squareStack3dUpFill: return {100, 100};
    }
    // A value outside the listed names gets a square box and, from designPath, an empty path.
    return {100, 100};
}

qreal strokeWidth(QFont::Weight weight)
{
    // These are thresholds on the weight scale, so DemiBold, which lies between Medium and Bold,
    // gets the middle width of 10.5 design units.
    if (weight >= QFont::Bold)
        return 13;
    if (weight >= QFont::Medium)
        return 10.5;
    return 9;
}

QPainterPath stroked(const QPainterPath &lines, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified merges overlapping stroke pieces, such as an arrow's shaft and head, into one
    // outline without self-crossings, so the filled shape has no holes where strokes meet.
    return stroker.createStroke(lines).simplified();
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath folder(qreal width, qreal height)
{
    // The body starts 14 units down, and the tab above it overlaps the body. The triangle fills
    // the step from the tab's right end down to the body.
    QPainterPath body = roundedRect(QRectF(0, 14, width, height - 14), 8);
    QPainterPath tab = roundedRect(QRectF(0, 2, width * 0.42, 24), 6);
    QPainterPath slope;
    slope.moveTo(width * 0.42 - 8, 2);
    slope.lineTo(width * 0.42 + 6, 16);
    slope.lineTo(width * 0.42 - 8, 16);
    slope.closeSubpath();
    return body.united(tab).united(slope);
}

QPainterPath designPath(Name name, qreal w)
{
    switch (name) {
    case Name::arrowDownToLine: {
        QPainterPath lines = polyline({{40, 8}, {40, 68}});
        lines.addPath(polyline({{16, 44}, {40, 68}, {64, 44}}));
        lines.addPath(polyline({{10, 91}, {70, 91}}));
        return stroked(lines, w);
    }
    case Name::arrowRight: {
        QPainterPath lines = polyline({{8, 42}, {90, 42}});
        lines.addPath(polyline({{60, 12}, {90, 42}, {60, 72}}));
        return stroked(lines, w);
    }
    case Name::arrowUturnBackward: {
        QPainterPath lines = polyline({{32, 8}, {8, 32}, {32, 56}});
        QPainterPath turn;
        turn.moveTo(8, 32);
        turn.lineTo(64, 32);
        // Sweeping -180 degrees from the top of the 50-unit circle goes clockwise round its right
        // side, from (64, 32) to (64, 82), before the line runs back left.
        turn.arcTo(QRectF(39, 32, 50, 50), 90, -180);
        turn.lineTo(36, 82);
        lines.addPath(turn);
        return stroked(lines, w);
    }
    case Name::checkmark:
        return stroked(polyline({{10, 52}, {38, 82}, {90, 10}}), w * 1.1);
    case Name::chevronRight:
        return stroked(polyline({{14, 8}, {48, 50}, {14, 92}}), w * 1.1);
    case Name::film: {
        QPainterPath strip = roundedRect(QRectF(0, 0, 100, 84), 10);
        QPainterPath holes;
        holes.addRect(QRectF(27, 8, 46, 68));
        for (int i = 0; i < 4; ++i) {
            const qreal y = 8 + i * 18.5;
            holes.addRoundedRect(QRectF(8, y, 11, 12), 2, 2);
            holes.addRoundedRect(QRectF(81, y, 11, 12), 2, 2);
        }
        return strip.subtracted(holes);
    }
    case Name::folderFill:
        return folder(100, 80);
    case Name::folderFillBadgePlus: {
        QPainterPath body = folder(100, 80);
        const QPointF centre(90, 66);
        QPainterPath gap;
        // The 28-unit gap cut from the folder leaves a 6-unit clear ring round the 22-unit badge,
        // and the plus is then cut out of the badge.
        gap.addEllipse(centre, 28, 28);
        QPainterPath badge;
        badge.addEllipse(centre, 22, 22);
        QPainterPath plus;
        plus.addRect(QRectF(centre.x() - 3, centre.y() - 12, 6, 24));
        plus.addRect(QRectF(centre.x() - 12, centre.y() - 3, 24, 6));
        return body.subtracted(gap).united(badge).subtracted(plus.simplified());
    }
    case Name::squareStack3dUpFill: {
        QPainterPath top = polyline({{50, 4}, {96, 28}, {50, 52}, {4, 28}});
        top.closeSubpath();
        QPainterPath layers = polyline({{6, 48}, {50, 71}, {94, 48}});
        layers.addPath(polyline({{6, 68}, {50, 91}, {94, 68}}));
        return top.united(stroked(layers, w));
    }
    }
    return {};
}

} // namespace

QSizeF Symbols::size(Name name, qreal fontPixelSize)
{
    // A symbol stands about as tall as the font's capitals plus a little, like the glyphs it
    // replaces; wide symbols keep that height and grow sideways.
    const QSizeF design = designSize(name);
    // For example, a 13-pixel font and chevronRight's 60 by 100 box give a height of 13 and a
    // width of round(7.8) = 8.
    const qreal height = std::round(fontPixelSize);
    return {std::round(height * design.width() / design.height()), height};
}

QPainterPath Symbols::path(Name name, const QRectF &box, QFont::Weight weight)
{
    const QSizeF design = designSize(name);
    if (box.isEmpty())
        return {};
    // The smaller ratio makes both sides fit. The 8 by 13 box above gives min(0.133, 0.13) = 0.13,
    // so the drawing is 7.8 wide, centred with 0.1 pixel on either side, and its stroke widths
    // scale with it.
    const qreal scale = std::min(box.width() / design.width(), box.height() / design.height());
    const QPointF origin(box.center().x() - design.width() * scale / 2, box.center().y() - design.height() * scale / 2);
    QTransform transform;
    transform.translate(origin.x(), origin.y());
    transform.scale(scale, scale);
    return transform.map(designPath(name, strokeWidth(weight)));
}

void Symbols::paint(QPainter &painter, Name name, const QRectF &box, const QColor &colour, QFont::Weight weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // With no pen, the outline is filled exactly and does not grow by a pen width; save and
    // restore leave the caller's painter state as it was.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path(name, box, weight));
    painter.restore();
}

QPixmap Symbols::pixmap(Name name, qreal fontPixelSize, const QColor &colour, QFont::Weight weight,
                        qreal devicePixelRatio)
{
    const QSizeF logical = size(name, fontPixelSize);
    QPixmap image((logical * devicePixelRatio).toSize());
    image.setDevicePixelRatio(devicePixelRatio);
    // The pixmap is filled transparent first so that only the symbol covers it, and its device
    // pixel ratio lets paint work in logical pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, name, QRectF(QPointF(0, 0), logical), colour, weight);
    return image;
}
