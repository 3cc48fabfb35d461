#pragma once

#include "ErrorValue.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The third step of a video thumbnail: whatever picture the desktop's own thumbnailers make of
// the file. A file that no thumbnailer claims would only get its file-type icon: that is
// refused as iconOnly, so that the chain goes on to ffmpeg.
class QuickLookThumbnailGenerator
{
public:
    class QuickLookError
    {
    public:
        enum Case { generationFailed, noThumbnailReturned, iconOnly };

        QuickLookError(Case c = generationFailed, std::optional<ErrorValue> underlying = std::nullopt)
            : kind(c), underlying(std::move(underlying)) {}

        Case kind;
        std::optional<ErrorValue> underlying; // generationFailed only

        // The text the fallback chain logs.
        QString errorDescription() const;
    };

    // 320x180 points at a scale of 2: the pixel size thumbnails are stored at.
    static constexpr QSize requestSize{320, 180};
    static constexpr double requestScale = 2.0;

    static QImage generateThumbnail(const QString &path, QuickLookError *error = nullptr);
};
