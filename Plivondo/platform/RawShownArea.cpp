#include "RawShownArea.h"

#include <libraw/libraw_const.h>

#include <cmath>

namespace {

// Makers whose inset crop libraw 0.20 reads from the file itself, as the picture the camera
// makes: Canon's aspect crop placed by its sensor borders (or the borders alone), Fujifilm's
// RAF crop, Nikon's crop area, Olympus' image-processing crop, Sony's full image size (a size
// with no origin). Others are left out: Pentax's tags give the raw area, not the picture, and
// for the rest nothing says what the numbers mean.
bool declaresPictureCrop(unsigned maker)
{
    switch (maker) {
    case LIBRAW_CAMERAMAKER_Canon:
    case LIBRAW_CAMERAMAKER_Fujifilm:
    case LIBRAW_CAMERAMAKER_Nikon:
    case LIBRAW_CAMERAMAKER_Olympus:
    case LIBRAW_CAMERAMAKER_Sony:
        return true;
    default:
        return false;
    }
}

bool fits(const QSize &size, const QSize &within)
{
    return size.width() <= within.width() && size.height() <= within.height();
}

} // namespace

RawShownArea::Area RawShownArea::of(const Layout &layout)
{
    const Area visible{layout.visible.size(), {}};
    if (layout.dng) {
        if (layout.dngCrop.isValid() && !layout.dngCrop.isEmpty() && fits(layout.dngCrop, layout.frame))
            return {layout.dngCrop, {}};
        return visible;
    }
    if (!declaresPictureCrop(layout.maker) || layout.rotatedSensor || layout.insetSize.isEmpty())
        return visible;
    const bool placed = layout.insetOrigin.x() >= 0 && layout.insetOrigin.y() >= 0;
    const QRect inset(placed ? layout.insetOrigin : QPoint(0, 0), layout.insetSize);
    // Numbers that do not fit the sensor are no crop of it.
    if (!QRect(QPoint(0, 0), layout.frame).contains(inset))
        return visible;
    Area area{layout.insetSize, {}};
    // The developed picture is the visible area: only a crop placed inside it can be cut out.
    if (placed && layout.visible.contains(inset) && inset != layout.visible)
        area.withinVisible = inset.translated(-layout.visible.topLeft());
    return area;
}

QRect RawShownArea::inDeveloped(const QRect &withinVisible, const QSize &visible, const QSize &developedSize, int flip)
{
    if (withinVisible.isEmpty() || visible.isEmpty() || developedSize.isEmpty())
        return {};
    // libraw develops the visible area scaled (half size) in its stored orientation, then
    // mirrors it (columns for 1, rows for 2) and transposes it for 4.
    const QSize stored = (flip & 4) ? developedSize.transposed() : developedSize;
    const double sx = double(stored.width()) / visible.width(), sy = double(stored.height()) / visible.height();
    const int left = int(std::lround(withinVisible.x() * sx));
    const int top = int(std::lround(withinVisible.y() * sy));
    const int right = int(std::lround((withinVisible.x() + withinVisible.width()) * sx));
    const int bottom = int(std::lround((withinVisible.y() + withinVisible.height()) * sy));
    QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (flip & 1)
        area.moveLeft(stored.width() - area.x() - area.width());
    if (flip & 2)
        area.moveTop(stored.height() - area.y() - area.height());
    if (flip & 4)
        area = QRect(area.y(), area.x(), area.height(), area.width());
    return area.intersected(QRect(QPoint(0, 0), developedSize));
}
