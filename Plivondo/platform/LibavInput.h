#pragma once

#include "MemoryBudget.h"

#include <QString>
#include <QtGlobal>

#include <chrono>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;

// One media file opened with libavformat and one decoder on one of its tracks: the part that
// FrameGrabber and AudioSamples share. Every blocking read is bounded by a deadline (the
// interrupt callback), so a stalled network share cannot hold a worker for ever.
// Functions that can fail return 0 or a negative libav error code.
class LibavInput
{
public:
    enum class TrackKind { video, audio };

    explicit LibavInput(int deadlineMs);
    ~LibavInput();
    LibavInput(const LibavInput &) = delete;
    LibavInput &operator=(const LibavInput &) = delete;

    // Opens the container and chooses the first track of the kind (attached pictures are not
    // video). Stream probing runs only when the container header leaves the track unclear.
    int open(const QString &path, TrackKind kind);
    // Opens a single-threaded decoder on the chosen track: files are decoded side by side
    // instead, and one thread gives the first frame soonest.
    int openDecoder();
    // Closes the decoder and the file, so that open() starts afresh.
    void close();

    void restartDeadline();

    AVFormatContext *format() const { return m_format; }
    AVCodecContext *decoder() const { return m_decoder; }
    AVStream *stream() const;
    int streamIndex() const { return m_stream; }

    // The chosen track's first time stamp, in its time base (0 when the file does not say).
    long long streamStart() const;
    // The chosen track's duration in seconds, or NaN when the file does not tell.
    double durationSeconds() const;

    // Moves to the key frame at or before the time stamp (in the track's time base) and
    // empties the decoder. False when the container cannot seek there.
    bool seekBackTo(long long stamp);

    // Reads the next packet of the chosen track and sends it to the decoder (at the end of
    // the file: the flush that drains it). Returns 0, AVERROR_EOF once drained, or an error.
    int feedDecoder();
    // Like feedDecoder, but when the next packet is a key frame that shows at the very start of
    // the track, the end of the stream is sent right behind it (*alone is then true): a
    // reordering decoder hands that frame over at once instead of after the next few. The
    // decoder is then drained; reading on needs a seek or a new open.
    int feedOpeningKeyFrame(bool *alone);

    static QString errorText(int code);

    // The one way this program opens a media file with libavformat: a plain local file (a name
    // is never read as another protocol, and a playlist inside a file cannot reach out), with the
    // library's own console chatter silenced, since the program's log is its own lines. A
    // movie that declares more samples than its size can hold, or whose indexes would cost more
    // than a fixed amount, is not opened (DeclaredSamples). What its indexes cost is taken from
    // the memory budget into *held, waiting for it when files opened on other threads hold the
    // rest; the caller keeps it until it frees the context. The context must be allocated and
    // may carry an interrupt callback; it is freed on failure (and *held given back). The
    // callback's deadline, when given, is moved on by the opening allowance of the boxes the
    // file holds and by the time spent waiting for the budget.
    static int openLocalFile(AVFormatContext **format, const QString &path,
                             std::chrono::steady_clock::time_point *deadline, MemoryBudget::Reservation *held);

    // How much longer than its caller's deadline a file of that many boxes may take to open:
    // the demuxer reads every box of a fragmented movie before it answers, and a live
    // recorder's 2.5 hours with a fragment for every frame hold 4.5 million. A deadline bounds
    // a stall; it must not cut off what a file legitimately holds. At most two minutes, and a
    // file holds no more boxes than an eighth of its bytes.
    static std::chrono::milliseconds openingAllowance(quint64 boxes);

private:
    static int interrupted(void *opaque);
    int feed(bool opening, bool *alone);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_decoder = nullptr;
    int m_stream = -1;
    bool m_flushed = false;
    int m_deadlineMs;
    std::chrono::steady_clock::time_point m_deadline;
    MemoryBudget::Reservation m_held; // what the open file's indexes cost
};
