#pragma once

#include <QString>
#include <QStringList>

// Media files made at test time with the ffmpeg CLI. Tests that need them skip, with a
// message, when ffmpeg is not installed; they never pass silently.
class MediaFixtures
{
public:
    static QString ffmpegPath();
    static QString ffprobePath();
    // Runs ffmpeg -y -hide_banner -loglevel error <args> <output>; true when output exists.
    static bool make(const QStringList &args, const QString &output, QString *errorText = nullptr);
    // Common shapes.
    static bool videoClip(const QString &output, double seconds = 1.0, int width = 320, int height = 180,
                          const QStringList &extraArgs = {});
    static bool wavFile(const QString &output, double seconds = 1.0, int sampleRate = 48000,
                        const QStringList &extraArgs = {});
    static bool stillImage(const QString &output, int width = 640, int height = 480);
    // A copy of an MPEG transport stream made by ffmpeg without the packets of its first
    // stream (the video): its program still lists the track, which has no samples.
    static bool withoutVideoPackets(const QString &transportStream, const QString &output);
};

#define PLIVONDO_REQUIRE_FFMPEG()                                                          \
    do {                                                                                   \
        if (MediaFixtures::ffmpegPath().isEmpty())                                         \
            QSKIP("ffmpeg is not installed: media fixtures cannot be made");               \
    } while (false)
