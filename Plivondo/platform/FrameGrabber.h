#pragma once

#include "ErrorValue.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// Decodes single video frames of a file with libavcodec and scales them with libswscale.
// One grabber belongs to one thread at a time; separate grabbers run in parallel freely.
// The file is opened on the first request and kept open for the next ones.
class FrameGrabber
{
public:
    enum class Failure {
        none,
        openFailed,       // the container could not be opened or read
        noVideoTrack,     // nothing but audio, data or attached pictures
        decoderFailed,    // no decoder for the codec, or it would not open
        noFrame,          // the decoder gave no frame (or none near the requested time)
        conversionFailed, // the frame could not be turned into RGB
    };

    struct Result
    {
        QImage image;
        Failure failure = Failure::none;
        ErrorValue error;   // why it failed; empty on success
        bool ok() const { return failure == Failure::none; }
    };

    static constexpr int defaultDeadlineMs = 20000;

    explicit FrameGrabber(const QString &path, int deadlineMs = defaultDeadlineMs);
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber &) = delete;
    FrameGrabber &operator=(const FrameGrabber &) = delete;

    // The displayed frame nearest to `seconds` (counted from the start of the video track)
    // that lies within `tolerance` seconds of it: rotated as the display matrix says, with the
    // sample aspect applied, scaled down to fit `box` (an empty box keeps the display size).
    // A negative or non-finite time asks for the start.
    Result frameAt(double seconds, double tolerance, QSize box);

    // The video track's length in seconds (the container's when the track does not say);
    // nullopt when the file cannot be opened or tells neither.
    std::optional<double> durationSeconds();

    // The first decoded frame as stored (no rotation, no sample aspect), scaled down to fit `box`.
    Result firstFrame(QSize box);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
