#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Still pictures, routed by the file's extension: libjpeg-turbo for JPEGs and Qt's readers for
// png and tiff (with the EXIF orientation), libraw for camera raws (embedded preview, else a
// half-size decode; sized by a DNG's default crop, else libraw's visible area) and libheif for
// heic/heif (its transforms applied). A picture that declares more than mostPixels is never decoded: a few
// bytes can declare gigapixels. Safe to call from several threads at once.
class StillImage
{
public:
    static constexpr qint64 mostPixels = 250'000'000;

    struct Still
    {
        QSize size;   // as pixelSize gives it
        QImage image; // as decodeFitting gives it
    };
    // The size and, unless box is empty, the picture, from one reading of the file.
    static Still read(const QString &path, const QSize &box);

    // The picture's pixel size as it is shown, that is with a quarter-turn orientation
    // swapping width and height. Invalid when the file cannot be read as a picture.
    // Reads headers only; an oversized picture's size is the one it declares.
    static QSize pixelSize(const QString &path);

    // The picture upright (orientation applied), scaled down with its aspect kept so that it
    // fits within box; a picture that already fits keeps its size. A null image when the
    // file cannot be decoded.
    static QImage decodeFitting(const QString &path, const QSize &box);
};
