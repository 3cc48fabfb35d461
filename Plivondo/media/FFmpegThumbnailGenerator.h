#pragma once

#include "VideoInfo.h"

#include <QImage>
#include <QString>
#include <QStringList>

// Runs the ffprobe and ffmpeg command-line tools, when installed at one of their fixed paths,
// to fill facts the in-process probes could not read and to grab one frame as a last resort.
// Each run has its own process and temporary file, has the null device as standard input,
// and is stopped after a time-out. Safe on any thread.
class FFmpegThumbnailGenerator
{
public:
    struct FFmpegError
    {
        // fileRefused: the movie was not handed to ffmpeg at all (no process ran, so there
        // is no exit code to tell).
        enum class Kind { processFailed, ffmpegNotFound, outputFileMissing, imageDecodeFailed, fileRefused };

        Kind kind = Kind::processFailed;
        int exitCode = 0;   // processFailed only
        QString stderrText; // processFailed only
        QString reason;     // fileRefused only: why

        // The text the thumbnail chain logs.
        QString errorDescription() const;

        static FFmpegError processFailed(int exitCode, const QString &stderrText)
        {
            return {Kind::processFailed, exitCode, stderrText, {}};
        }
        static FFmpegError fileRefused(const QString &reason) { return {Kind::fileRefused, 0, {}, reason}; }
        static FFmpegError ofKind(Kind kind) { return {kind, 0, {}, {}}; }
        friend bool operator==(const FFmpegError &, const FFmpegError &) = default;
    };

    // Checked in this order; the first that exists is run.
    static const QStringList &ffprobeCandidates();
    static const QStringList &ffmpegCandidates();
    static constexpr int toolTimeoutMs = 30000;

    // "1920x1080" from ffprobe, or "" when it is absent or tells nothing usable: both numbers
    // must be whole and at least 1 (an unknown size is printed as 0,0).
    static QString probeResolution(const QString &path);
    // Frame rate, duration and container timecode from ffprobe; "" for each it cannot tell.
    // The timecode is taken only in its own shape, hh:mm:ss and frames after ":" or ";".
    static VideoInfo probeVideoInfo(const QString &path);
    // One JPEG frame at 1 s, decoded at its own size. A null image on failure, with the
    // reason in *error. Its temporary file never outlives the call.
    static QImage generateThumbnail(const QString &path, FFmpegError *error = nullptr);

    // What the probes make of ffprobe's standard output.
    static QString parseResolution(const QByteArray &output);
    static VideoInfo parseVideoInfo(const QByteArray &output);

    // Tests run stand-in tools with a short time-out; an empty path keeps the real candidates,
    // a time-out of 0 the real one.
    struct ToolOverride
    {
        QString ffprobe;
        QString ffmpeg;
        int timeoutMs = 0;
    };
    static void setToolOverride(const ToolOverride &override);
};
