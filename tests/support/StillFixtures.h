#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Still pictures with an orientation, built in the test: a JPEG with an EXIF orientation tag
// and a HEIC written by libheif. Orientation numbers are EXIF's (1 upright, 6 a quarter turn
// clockwise to show, 8 counter-clockwise, 3 a half turn).
class StillFixtures
{
public:
    // The image as JPEG with an EXIF block that holds only the orientation; 0 writes no EXIF.
    static QByteArray jpegWithOrientation(const QImage &image, int orientation);
    // Writes a HEIC at path; "" when libheif has no HEVC encoder here or the write fails.
    static QString writeHeic(const QString &path, const QImage &image, int orientation);
    // Left half red, right half blue: after a turn the halves tell which way it went.
    static QImage twoHalves(int width, int height);
};
