#include "FrameGrabber.h"

#include "LibavInput.h"
#include "NumberText.h"

#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace {

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FrameGrabber::Result failed(FrameGrabber::Failure failure, int code, const QString &text)
{
    FrameGrabber::Result result;
    result.failure = failure;
    result.error = {QStringLiteral("Plivondo.FrameGrabber"), code, text};
    return result;
}

QString withReason(const QString &text, int code)
{
    if (code == AVERROR_EXIT)
        return text + QStringLiteral(": the file took too long to read");
    return text + QStringLiteral(": ") + LibavInput::errorText(code);
}

// The full-range twin of the deprecated "J" formats, so that the range is set explicitly.
AVPixelFormat withoutJpegRange(AVPixelFormat format, bool *fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
    }
}

// Untagged video follows the players' habit: HD sizes are BT.709, smaller ones BT.601.
int colorCoefficients(const AVFrame *frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// How the display matrix turns the stored picture: clockwise quarter turns, after an
// optional horizontal mirror.
struct Orientation
{
    int quarterTurns = 0;
    bool mirrored = false;
};

Orientation orientationOf(const AVStream *stream)
{
    Orientation o;
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return o;
    const auto *matrix = reinterpret_cast<const int32_t *>(data);
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return o;
    o.mirrored = double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3] < 0;
    // The angle is read off the first column, which a mirror has already turned around: once
    // the mirror is taken out first, the turn left over is half a turn further.
    o.quarterTurns = (int(std::lround(-counterClockwise / 90.0)) + (o.mirrored ? 2 : 0)) % 4;
    if (o.quarterTurns < 0)
        o.quarterTurns += 4;
    return o;
}

QSize fitted(double width, double height, QSize box)
{
    double scale = 1.0;
    if (box.isValid() && !box.isEmpty())
        scale = std::min({box.width() / width, box.height() / height, 1.0});
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

} // namespace

// The outcome of decoding towards a time: the frame chosen, and whether the very first frame
// decoded already lay past the target (the position before it was never reached).
struct Search
{
    FramePtr frame;
    bool overshot = false;
    int error = 0;
};

struct FrameGrabber::Impl
{
    QString path;
    LibavInput input;
    bool opened = false;
    bool atStart = false; // nothing decoded since the file was opened
    Result openFailure;

    Impl(const QString &p, int deadlineMs) : path(p), input(deadlineMs) {}

    bool open()
    {
        opened = true;
        atStart = true;
        int ret = input.open(path, LibavInput::TrackKind::video);
        if (ret == AVERROR_STREAM_NOT_FOUND) {
            openFailure = failed(Failure::noVideoTrack, ret, QStringLiteral("The file has no video track"));
            return false;
        }
        if (ret < 0) {
            openFailure = failed(Failure::openFailed, ret, withReason(QStringLiteral("The file could not be opened"), ret));
            return false;
        }
        ret = input.openDecoder();
        if (ret < 0) {
            openFailure = failed(Failure::decoderFailed, ret,
                                 withReason(QStringLiteral("The video track cannot be decoded"), ret));
            return false;
        }
        openFailure = {};
        return true;
    }

    bool ensureOpen()
    {
        input.restartDeadline();
        return opened ? openFailure.ok() : open();
    }

    // Back to the first frame: a fresh open is the one way that works for every container.
    bool rewind()
    {
        if (atStart)
            return true;
        input.close();
        return open();
    }

    // The next decoded frame; null with *error set at the end or on a failure.
    FramePtr nextFrame(int *error)
    {
        FramePtr frame(av_frame_alloc());
        if (!frame) {
            *error = AVERROR(ENOMEM);
            return nullptr;
        }
        atStart = false;
        for (;;) {
            const int ret = avcodec_receive_frame(input.decoder(), frame.get());
            if (ret == 0)
                return frame;
            if (ret != AVERROR(EAGAIN)) {
                *error = ret;
                return nullptr;
            }
            const int fed = input.feedDecoder();
            if (fed < 0) {
                *error = fed;
                return nullptr;
            }
        }
    }

    // On a fresh file whose track opens with a key frame at its start: that frame, decoded
    // alone (the usual case for camera and phone files, and the cheapest frame to get).
    // Null when the file does not open that way; decoding then simply goes on.
    FramePtr openingFrame()
    {
        if (!atStart)
            return nullptr;
        bool alone = false;
        const int fed = input.feedOpeningKeyFrame(&alone);
        if (!alone)
            return nullptr; // the packet went to the decoder as usual: still reading from the start
        atStart = false;
        FramePtr frame(av_frame_alloc());
        if (fed >= 0 && frame && avcodec_receive_frame(input.decoder(), frame.get()) == 0)
            return frame;
        // The decoder is drained: start over the ordinary way (a failed open shows in openFailure).
        rewind();
        return nullptr;
    }

    // Decodes forward from where the file stands to the frame nearest the target (in stream
    // ticks) within reach of it.
    Search search(double target, double reach)
    {
        Search found;
        FramePtr before; // the last frame at or before the target
        double beforeAt = 0;
        bool first = true;
        for (;;) {
            FramePtr frame = nextFrame(&found.error);
            if (!frame)
                break;
            long long stamp = frame->best_effort_timestamp;
            if (stamp == AV_NOPTS_VALUE)
                stamp = before ? (long long)beforeAt : (long long)target;
            const double at = double(stamp);
            if (at <= target) {
                first = false;
                before = std::move(frame);
                beforeAt = at;
                if (at == target)
                    break;
                continue;
            }
            found.overshot = first;
            // Frames come in display order, so the first one past the target ends the search.
            const double afterGap = at - target;
            if ((!before || afterGap < target - beforeAt) && afterGap <= reach)
                found.frame = std::move(frame);
            break;
        }
        if (!found.frame && before && target - beforeAt <= reach)
            found.frame = std::move(before);
        return found;
    }

    Result convert(const AVFrame *frame, QSize box, bool asDisplayed) const
    {
        const AVStream *stream = input.stream();
        double width = frame->width;
        const double height = frame->height;
        Orientation orientation;
        if (asDisplayed) {
            AVRational aspect = frame->sample_aspect_ratio;
            if (aspect.num <= 0 || aspect.den <= 0)
                aspect = stream->sample_aspect_ratio;
            if (aspect.num > 0 && aspect.den > 0)
                width *= av_q2d(aspect);
            orientation = orientationOf(stream);
        }
        const bool sideways = orientation.quarterTurns % 2 == 1;
        const QSize shown = sideways ? fitted(height, width, box) : fitted(width, height, box);
        const QSize target = sideways ? shown.transposed() : shown;

        bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
        const AVPixelFormat source = withoutJpegRange(AVPixelFormat(frame->format), &fullRange);
        const bool shrinksMuch = target.width() * 2 < frame->width;
        SwsContext *sws = sws_getContext(frame->width, frame->height, source, target.width(), target.height(),
                                         AV_PIX_FMT_BGRA, shrinksMuch ? SWS_AREA : SWS_BICUBIC, nullptr, nullptr,
                                         nullptr);
        if (!sws)
            return failed(Failure::conversionFailed, 0, QStringLiteral("The frame could not be converted to RGB"));
        const int *coefficients = sws_getCoefficients(colorCoefficients(frame));
        sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        // BGRA bytes are 0xAARRGGBB words on little-endian machines, with A = 255.
        QImage image(target, QImage::Format_RGB32);
        if (image.isNull()) {
            sws_freeContext(sws);
            return failed(Failure::conversionFailed, AVERROR(ENOMEM), QStringLiteral("No memory for the frame"));
        }
        uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        const int rows = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
        sws_freeContext(sws);
        if (rows <= 0)
            return failed(Failure::conversionFailed, rows, QStringLiteral("The frame could not be converted to RGB"));

        if (orientation.quarterTurns != 0 || orientation.mirrored) {
            QTransform turn;
            turn.rotate(90.0 * orientation.quarterTurns);
            if (orientation.mirrored)
                turn.scale(-1, 1);
            image = image.transformed(turn);
        }
        Result result;
        result.image = image;
        return result;
    }
};

FrameGrabber::FrameGrabber(const QString &path, int deadlineMs)
    : d(std::make_unique<Impl>(path, deadlineMs))
{
}

FrameGrabber::~FrameGrabber() = default;

FrameGrabber::Result FrameGrabber::frameAt(double seconds, double tolerance, QSize box)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (!d->ensureOpen())
        return d->openFailure;
    const AVStream *stream = d->input.stream();
    const double tick = av_q2d(stream->time_base);
    const long long start = d->input.streamStart();
    const double target = double(start) + seconds / tick; // in stream ticks
    const double reach = tolerance / tick;

    if (seconds == 0.0) {
        if (FramePtr opening = d->openingFrame())
            return d->convert(opening.get(), box, true);
        if (!d->openFailure.ok())
            return d->openFailure;
    }

    // Seeks land on a key frame at or before the target in most containers, but some (MPEG-TS
    // among them) land near it and the decoder then waits for the next key frame, past the
    // target. Then seek further back, and in the end read from the start.
    static constexpr double leadSeconds[] = {0.0, 1.0, 5.0};

    Search found;
    for (int attempt = 0;; ++attempt) {
        bool sought = false;
        if (attempt == 0 && d->atStart && seconds <= tolerance) {
            // A fresh file already stands at its first frame.
        } else if (attempt < int(std::size(leadSeconds))) {
            const double from = std::max(double(start), target - leadSeconds[attempt] / tick);
            sought = d->input.seekBackTo((long long)std::floor(from));
        }
        if (!sought && attempt > 0 && !d->rewind())
            return d->openFailure;
        found = d->search(target, reach);
        if (!(sought && found.overshot))
            break;
    }
    if (!found.frame) {
        if (found.error != 0 && found.error != AVERROR_EOF)
            return failed(Failure::noFrame, found.error,
                          withReason(QStringLiteral("The video track could not be decoded"), found.error));
        return failed(Failure::noFrame, AVERROR_EOF,
                      QStringLiteral("No frame within ") + NumberText::shortest(tolerance) + QStringLiteral(" s of ")
                          + NumberText::shortest(seconds) + QStringLiteral(" s"));
    }
    return d->convert(found.frame.get(), box, true);
}

std::optional<double> FrameGrabber::durationSeconds()
{
    if (!d->ensureOpen())
        return std::nullopt;
    const double seconds = d->input.durationSeconds();
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

FrameGrabber::Result FrameGrabber::firstFrame(QSize box)
{
    if (!d->ensureOpen() || !d->rewind())
        return d->openFailure;
    FramePtr frame = d->openingFrame();
    if (!d->openFailure.ok())
        return d->openFailure;
    int error = 0;
    if (!frame)
        frame = d->nextFrame(&error);
    if (!frame) {
        if (error == AVERROR_EOF)
            return failed(Failure::noFrame, error, QStringLiteral("The video track holds no frame"));
        return failed(Failure::noFrame, error, withReason(QStringLiteral("The video track could not be decoded"), error));
    }
    return d->convert(frame.get(), box, false);
}
