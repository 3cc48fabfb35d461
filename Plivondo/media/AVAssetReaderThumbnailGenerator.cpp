/*
 * Wraps FrameGrabber, asking it for the file's first frame bounded by 640 by 360. When that fails,
 * it maps the grabber's failure onto a ReaderError for the caller.
 */
#include "AVAssetReaderThumbnailGenerator.h"

#include "FrameGrabber.h"

QString AVAssetReaderThumbnailGenerator::ReaderError::errorDescription() const
{
    switch (kind) {
    case readerSetupFailed:
        return QStringLiteral("AVAssetReader setup failed: ")
               + (underlying ? underlying->localizedDescription : QStringLiteral("unknown"));
    case noVideoTrack:
        return QStringLiteral("No video track found in asset");
    case noSampleBuffer:
        return QStringLiteral("No sample buffer returned from reader");
    case imageConversionFailed:
        return QStringLiteral("Could not convert sample buffer to image");
    }
    return {};
}

QImage AVAssetReaderThumbnailGenerator::generateThumbnail(const QString &path, ReaderError *error)
{
    FrameGrabber grabber(path);
    const FrameGrabber::Result frame = grabber.firstFrame(QSize(maxWidth, maxHeight));
    if (frame.ok())
        return frame.image;
    // A null error pointer only skips the report; a null image is still returned.
    if (error) {
        switch (frame.failure) {
        case FrameGrabber::Failure::noVideoTrack: *error = ReaderError(ReaderError::noVideoTrack); break;
        case FrameGrabber::Failure::noFrame: *error = ReaderError(ReaderError::noSampleBuffer); break;
        case FrameGrabber::Failure::conversionFailed: *error = ReaderError(ReaderError::imageConversionFailed); break;
        // Open, decoder and unnamed failures all become readerSetupFailed, which is the only case
        // that carries the grabber's underlying error.
        case FrameGrabber::Failure::openFailed:
        case FrameGrabber::Failure::decoderFailed:
        case FrameGrabber::Failure::none: *error = ReaderError(ReaderError::readerSetupFailed, frame.error); break;
        }
    }
    return {};
}
