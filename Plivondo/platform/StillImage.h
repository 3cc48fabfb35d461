#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Still pictures, routed by the file's extension: Qt's readers for jpg, png and tiff (with the
// EXIF orientation), libraw for camera raws (embedded preview, else a half-size decode) and
// libheif for heic/heif (its transforms applied). Safe to call from several threads at once.
class StillImage
{
public:
    // The picture's pixel size as it is shown, that is with a quarter-turn orientation
    // swapping width and height. Invalid when the file cannot be read as a picture.
    // Reads headers only.
    static QSize pixelSize(const QString &path);

    // The picture upright (orientation applied), scaled down with its aspect kept so that it
    // fits within box; a picture that already fits keeps its size. A null image when the
    // file cannot be decoded.
    static QImage decodeFitting(const QString &path, const QSize &box);
};
