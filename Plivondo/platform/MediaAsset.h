#pragma once

#include "MemoryBudget.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTransform>

#include <chrono>
#include <optional>

struct AVFormatContext;

// A media file opened with libavformat for its facts, never its samples: tracks by kind,
// duration, the size, display transform and frame rate of a video track, the format of an
// audio track, and the start timecode. Opening is bounded by a deadline, lengthened by the
// boxes the file holds (LibavInput::openingAllowance) and by any wait for the memory budget; an
// open the deadline cut short is no open. An open asset holds what its indexes cost of that
// budget (LibavInput::openLocalFile). One asset belongs to one thread; separate assets run in
// parallel freely.
class MediaAsset
{
public:
    enum class TrackKind { video, audio, timecode };

    struct AudioFormat
    {
        double sampleRate = 0;
        int channels = 0;
        int bitsPerChannel = 0; // stored PCM only; 0 for compressed audio
    };

    static constexpr int defaultDeadlineMs = 15000;

    explicit MediaAsset(const QString &path, int deadlineMs = defaultDeadlineMs);
    ~MediaAsset();
    MediaAsset(const MediaAsset &) = delete;
    MediaAsset &operator=(const MediaAsset &) = delete;

    bool isOpen() const { return m_format != nullptr; }
    // Open, with at least one video or audio track that a decoder here can read.
    bool isReadable() const;

    // The stream indexes of the tracks of a kind, in file order. Cover art is not video.
    QList<int> tracks(TrackKind kind) const;
    // In seconds; nullopt when the file does not tell.
    std::optional<double> durationSeconds() const;

    // The stored picture size of a video track; nullopt when unknown.
    std::optional<QSize> naturalSize(int track) const;
    // The track's display transform (a quarter turn for a portrait phone clip); identity
    // when the file gives none. Applied to the natural size it gives the displayed size.
    QTransform preferredTransform(int track) const;
    // Frames per second as the track declares them; 0 when unknown. A rate that libav only
    // took from the track's time base, because the track has no frame to time (600 for an
    // empty MOV track, 90000 for a transport stream without video packets), is unknown.
    float nominalFrameRate(int track) const;
    // That guess, which tools built on the same library print as the rate; 0 when the track's
    // rate is no such guess.
    float timeBaseGuess(int track) const;

    // nullopt when the track gives no sample rate.
    std::optional<AudioFormat> audioFormat(int track) const;

    // Whether the file carries a start timecode: a timecode track, or a timecode at stream or
    // container level (MXF keeps it there).
    bool hasTimecodeTrack() const;
    // The start timecode "hh:mm:ss:ff" (a drop-frame ";" written as ":"): a timecode track's
    // first sample decoded at its own rate, else a stream's, else the container's; "" when
    // none of them holds one.
    QString startTimecode() const;

private:
    static int interrupted(void *opaque);

    AVFormatContext *m_format = nullptr;
    MemoryBudget::Reservation m_held; // what the open file's indexes cost
    std::chrono::steady_clock::time_point m_deadline;
    bool m_cutShort = false; // the deadline passed while the file was read
};
