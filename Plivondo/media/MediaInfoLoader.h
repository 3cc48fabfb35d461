#pragma once

#include "BWFInfo.h"
#include "ClipFileType.h"
#include "VideoInfo.h"

#include <QImage>
#include <QString>

#include <optional>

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

    // The same for a movie or a sound: its resolution, video info and, when wanted, thumbnail,
    // with its container opened once for all three, and the Broadcast Wave chunks of a sound
    // (read once too) for whoever wants more of them.
    struct MediaFacts
    {
        QString resolution;
        VideoInfo video;
        QImage thumbnail;
        std::optional<BWFInfo> bwf;
    };
    static MediaFacts loadMedia(const QString &path, ClipFileType kind, bool thumbnailWanted);

private:
    // readable: whether the container, now closed, was open with a track a decoder here reads.
    static QImage videoThumbnail(const QString &path, bool readable);
};
