#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

// Still pictures with an orientation, built in the test: a JPEG with an EXIF orientation tag,
// a HEIC written by libheif and a minimal DNG. Orientation numbers are EXIF's (1 upright, 6 a quarter turn
// clockwise to show, 8 counter-clockwise, 3 a half turn).
class StillFixtures
{
public:
    // The image as JPEG with an EXIF block that holds only the orientation; 0 writes no EXIF.
    static QByteArray jpegWithOrientation(const QImage &image, int orientation);
    // Writes a HEIC at path; "" when libheif has no HEVC encoder here or the write fails.
    static QString writeHeic(const QString &path, const QImage &image, int orientation);
    // A minimal linear DNG (uncompressed 8-bit RGB, an identity colour matrix) that the camera
    // raw route reads like a camera's file. A valid defaultCrop is written as the DNG default
    // crop (origin and size within the image); a valid declaredSize replaces the image's size in
    // the header while the pixel data stays that of image.
    static QByteArray linearDng(const QImage &image, int orientation, const QRect &defaultCrop = {},
                                const QSize &declaredSize = {});
    // A minimal DNG of 8-bit sensor data behind a 2x2 colour filter (one flat grey), with a
    // valid defaultCrop written as its default crop in rationals, as cameras write it.
    static QByteArray bayerDng(const QSize &size, const QRect &defaultCrop = {});
    // A HEIC whose primary picture is a grid of columns x rows tiles, every tile the same coded
    // image of tile (written by libheif): a few kilobytes that declare a picture of any size.
    // "" when libheif has no HEVC encoder here.
    static QByteArray heicGrid(const QImage &tile, int columns, int rows);
    // A progressive JPEG of width x height at quality 90, its chroma at half resolution or full
    // (or in CMYK, as prepress files are), drawn a row at a time (no picture of that size is
    // held): the two halves with grain, as a photograph of them would compress.
    enum class Colour { subsampledChroma, fullChroma, cmyk };
    static QByteArray progressiveJpeg(const QSize &size, Colour colour);
    // The JPEG with its frame header declaring width x height, its scans left as they are:
    // libjpeg reads on past their end as if the rest were blank.
    static QByteArray jpegDeclaring(QByteArray jpeg, const QSize &declared);
    // The JPEG with segments of the marker (a comment, 0xFE, or an application's, 0xE0 to 0xEF)
    // right after its start, holding bytes of filler in all.
    static QByteArray withSegments(const QByteArray &jpeg, int marker, qsizetype bytes);
    // Left half red, right half blue: after a turn the halves tell which way it went.
    static QImage twoHalves(int width, int height);
};
