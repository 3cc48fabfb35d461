#pragma once

#include "ClipFileType.h"
#include "VideoInfo.h"

#include <QImage>
#include <QString>

// The media facts of a file as display texts, and its thumbnail. Every call blocks the calling
// thread (it may run tools and decoders) and is safe on any thread; none of them fails: a fact
// that cannot be read is an empty text, a picture that cannot be made a null image.
class MediaInfoLoader
{
public:
    static QString loadResolution(const QString &path, ClipFileType kind);
    static VideoInfo loadVideoInfo(const QString &path, ClipFileType kind);
    static QImage loadThumbnail(const QString &path, ClipFileType kind);

    // A still's resolution and, when wanted, its thumbnail, as the two calls above give them,
    // from one reading of the file: the import asks both of every photograph.
    struct StillFacts
    {
        QString resolution;
        QImage thumbnail;
    };
    static StillFacts loadStill(const QString &path, bool thumbnailWanted);
};
