#pragma once

#include <QSize>
#include <QString>

// The size a DNG declares for showing its raw image (DefaultCropSize, in the stored
// orientation), read from the raw image's own directory: the first of the main directory and
// its sub-directories that holds the full-resolution image. libraw applies the crop to the
// picture, but moves an odd origin to even sensor rows and columns and shrinks the size to
// match; the declared size is the one the file means. Any thread.
class DngDefaultCrop
{
public:
    // Invalid when the file declares none, is no TIFF-shaped file, or declares nonsense.
    static QSize declaredSize(const QString &path);
};
