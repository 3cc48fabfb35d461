#include "ClipFileType.h"

#include "FileName.h"

#include <QStringList>

namespace {
const QStringList videoExtensions = {"mov", "mp4", "mxf", "braw", "avi", "r3d"};
const QStringList imageExtensions = {"jpg", "jpeg", "png", "tiff", "tif", "arw", "cr2",
                                     "cr3", "nef", "dng", "raw", "heic", "heif"};
const QStringList audioExtensions = {"wav", "bwf", "aif", "aiff", "mp3", "m4a"};

QString lowerExtension(const QString &path)
{
    return FileName::extension(FileName::lastComponent(path)).toLower();
}
} // namespace

ClipFileType ClipFileType::classify(const QString &path)
{
    const QString ext = lowerExtension(path);
    if (videoExtensions.contains(ext))
        return video;
    if (imageExtensions.contains(ext))
        return image;
    if (audioExtensions.contains(ext))
        return audio;
    return video;
}

const QStringList &ClipFileType::supportedExtensions()
{
    static const QStringList all = videoExtensions + imageExtensions + audioExtensions;
    return all;
}

bool ClipFileType::isSupported(const QString &path)
{
    const QString ext = lowerExtension(path);
    return !ext.isEmpty() && supportedExtensions().contains(ext);
}
