/*
 * Counts the pixels of an image region that pass a colour test, with ready tests for greenish,
 * bluish and anything unlike a background colour.
 */
#include "support/PixelChecks.h"

#include <cmath>

namespace PixelChecks {

bool isNear(const QColor &actual, const QColor &expected, double tolerance)
{
    // Alpha is ignored. Channels are compared as 0-1 values, so a tolerance of 0.05 allows about
    // 13 of 255 steps per channel.
    return std::abs(actual.redF() - expected.redF()) <= tolerance
        && std::abs(actual.greenF() - expected.greenF()) <= tolerance
        && std::abs(actual.blueF() - expected.blueF()) <= tolerance;
}

int count(const QImage &image, const QRect &region, const std::function<bool(const QColor &)> &test)
{
    // The region is clipped to the image, so parts outside count nothing and no overlap gives 0.
    const QRect area = region & image.rect();
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                ++found;
        }
    }
    return found;
}

int greenish(const QImage &image, const QRect &region)
{
    return count(image, region, [](const QColor &c) {
        // Green must lead both red and blue by 0.08, about 20 of 255 steps.
        return c.greenF() > c.redF() + 0.08 && c.greenF() > c.blueF() + 0.08;
    });
}

int bluish(const QImage &image, const QRect &region)
{
    return count(image, region, [](const QColor &c) {
        // Blue needs a wider lead over red (0.15) than over green (0.08).
        return c.blueF() > c.redF() + 0.15 && c.blueF() > c.greenF() + 0.08;
    });
}

int inked(const QImage &image, const QRect &region, const QColor &background, double tolerance)
{
    return count(image, region, [&](const QColor &c) { return !isNear(c, background, tolerance); });
}

} // namespace PixelChecks
