/*
 * Turns the desktop thumbnailer's outcome for a file into either its picture or a QuickLookError.
 * Only the picture outcome gives a non-null image. Every other outcome gives a null image, and the
 * error is written only when the caller passes a pointer for it.
 */
#include "QuickLookThumbnailGenerator.h"

#include "SystemThumbnailer.h"

#include <algorithm>

QString QuickLookThumbnailGenerator::QuickLookError::errorDescription() const
{
    switch (kind) {
    case generationFailed:
        // A generationFailed error made without an underlying error reads "unknown" here.
        return QStringLiteral("QuickLook failed: ")
               + (underlying ? underlying->localizedDescription : QStringLiteral("unknown"));
    case noThumbnailReturned:
        return QStringLiteral("QuickLook returned no thumbnail");
    case iconOnly:
        return QStringLiteral("QuickLook returned only the file icon, no video frame available");
    }
    return {};
}

QImage QuickLookThumbnailGenerator::generateThumbnail(const QString &path, QuickLookError *error)
{
    // The thumbnailer takes one pixel size: the larger side times the scale, so 320 by 180 at
    // scale 2 asks for 640.
    const int pixels = int(std::max(requestSize.width(), requestSize.height()) * requestScale);
    const SystemThumbnailer::Result result = SystemThumbnailer().thumbnail(path, pixels);
    QuickLookError failure;
    switch (result.outcome) {
    case SystemThumbnailer::Outcome::picture:
        return result.image;
    case SystemThumbnailer::Outcome::noThumbnailer:
        failure = QuickLookError(QuickLookError::iconOnly);
        break;
    case SystemThumbnailer::Outcome::noOutput:
        failure = QuickLookError(QuickLookError::noThumbnailReturned);
        break;
    case SystemThumbnailer::Outcome::failed:
        failure = QuickLookError(QuickLookError::generationFailed,
                                 ErrorValue{QStringLiteral("Plivondo.SystemThumbnailer"), 1, result.errorText});
        break;
    }
    // A null pointer is allowed: the caller then gets only the null image.
    if (error)
        *error = failure;
    return {};
}
