#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

// Reading painted pictures: which colours a region holds, with a tolerance for antialiasing.
namespace PixelChecks {

// Each channel within tolerance (0..1) of the expected colour.
bool isNear(const QColor &actual, const QColor &expected, double tolerance = 0.02);
// The pixels of region (clipped to the image) that satisfy test.
int count(const QImage &image, const QRect &region, const std::function<bool(const QColor &)> &test);
// Pixels whose hue leans clearly to one channel, as text in that colour leaves them.
int greenish(const QImage &image, const QRect &region);
int bluish(const QImage &image, const QRect &region);
// Pixels that differ from the background colour by more than the tolerance.
int inked(const QImage &image, const QRect &region, const QColor &background, double tolerance = 0.03);

} // namespace PixelChecks
