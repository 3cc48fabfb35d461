#pragma once

#include "ErrorValue.h"

#include <QImage>
#include <QString>

#include <optional>

// The second step of a video thumbnail: the first decoded frame of the file, read straight
// from its video track as stored (no rotation), for files whose frame times all failed.
class AVAssetReaderThumbnailGenerator
{
public:
    class ReaderError
    {
    public:
        enum Case { readerSetupFailed, noVideoTrack, noSampleBuffer, imageConversionFailed };

        ReaderError(Case c = readerSetupFailed, std::optional<ErrorValue> underlying = std::nullopt)
            : kind(c), underlying(std::move(underlying)) {}

        Case kind;
        std::optional<ErrorValue> underlying; // readerSetupFailed only

        // The text the fallback chain logs.
        QString errorDescription() const;
    };

    // Frames are kept no larger than the stored thumbnails (a 4K frame would be 33 MB).
    static constexpr int maxWidth = 640;
    static constexpr int maxHeight = 360;

    // The first frame scaled to fit 640x360, or a null image with *error set.
    static QImage generateThumbnail(const QString &path, ReaderError *error = nullptr);
};
