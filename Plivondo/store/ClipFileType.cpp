/*
 * Sorts paths into video, image or audio by their lower-cased extension, looked up in three fixed
 * lists, and tells whether a path's extension is on any of them. isSupported compares a plain
 * ASCII extension in place, case-insensitively, and only lower-cases through FileName for other
 * extensions.
 */
#include "ClipFileType.h"

#include "FileName.h"

#include <QStringList>

#include <algorithm>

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
    // An extension on none of the lists, or no extension, counts as video.
    return video;
}

const QStringList &ClipFileType::supportedExtensions()
{
    // Built on the first call, in the order video, image, audio.
    static const QStringList all = videoExtensions + imageExtensions + audioExtensions;
    return all;
}

bool ClipFileType::isSupported(const QString &path)
{
    // A folder of a card holds thousands of names: a plain ASCII extension is compared in place.
    QStringView name(path);
    // Trailing slashes go, but one character always stays, so "a.mov/" is judged as "a.mov".
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    name = name.sliced(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // With dot > 0 required, a name whose only dot comes first, such as ".mov", has no extension
    // here.
    const QStringView ext = dot > 0 ? name.sliced(dot + 1) : QStringView();
    if (std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return !ext.isEmpty() && std::any_of(supportedExtensions().cbegin(), supportedExtensions().cend(),
                                             [ext](const QString &known) { return ext.compare(known, Qt::CaseInsensitive) == 0; });
    }
    // A non-ASCII extension is lower-cased with QString rules before the lookup.
    const QString lower = lowerExtension(path);
    return !lower.isEmpty() && supportedExtensions().contains(lower);
}
