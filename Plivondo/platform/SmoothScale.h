#pragma once

#include <QImage>
#include <QSize>

// A picture brought to another size smoothly, as QImage::scaled with Qt::SmoothTransformation
// does it. A reduction of an opaque or premultiplied 32-bit picture, the common case of every
// thumbnail drawn, averages the area each new pixel covers, like Qt, in about half its time: two
// passes over 16-bit lanes, rows first, then columns. Any thread.
class SmoothScale
{
public:
    // The picture stretched to exactly size, its device pixel ratio kept; null for a null picture
    // or an empty size.
    static QImage scaled(const QImage &image, const QSize &size);

    // The reduction itself, whatever the processor, for tests: null where scaled() would not
    // take it (another format, an enlargement, a reduction by more than a quarter).
    static QImage reducedForTesting(const QImage &image, const QSize &size, bool portable);
};
