// Probes 200 generated clips twice: in process (the media library, as the import does) and
// through the ffprobe command line, and prints both times and their ratio.

#include "FFmpegThumbnailGenerator.h"
#include "MediaInfoLoader.h"
#include "ToolRunner.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int clipCount = 200;
    // Both tools are needed, since the clips are generated with ffmpeg and the second pass runs
    // ffprobe, so either one missing ends the run with status 1 before anything is made.
    if (MediaFixtures::ffmpegPath().isEmpty()
        || ToolRunner::firstExisting(FFmpegThumbnailGenerator::ffprobeCandidates()).isEmpty()) {
        std::printf("ffmpeg or ffprobe is not installed: nothing to measure\n");
        return 1;
    }

    QTemporaryDir dir;
    // A five-second 48 kHz sine tone, given as a second input only to clip A so that one shape
    // also carries an audio stream.
    const QString tone = QStringLiteral("sine=sample_rate=48000:duration=5");
    // Each shape pairs an output file name, whose extension picks the container, with the ffmpeg
    // arguments that generate it.
    const struct
    {
        const char *name;
        QStringList args;
    } shapes[] = {
        {"A.mov", {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30000/1001:duration=5", "-f", "lavfi", "-i", tone,
                   "-c:v", "mpeg4", "-c:a", "pcm_s24le", "-timecode", "01:00:00:00"}},
        {"B.mp4", {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=5", "-c:v", "libx264", "-preset", "ultrafast"}},
        {"C.mxf", {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=5", "-c:v", "mpeg2video",
                   "-timecode", "10:00:00:00"}},
        {"D.mov", {"-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=24000/1001:duration=2", "-c:v", "mpeg4"}},
    };
    QStringList sources;
    for (const auto &shape : shapes) {
        const QString path = dir.filePath(QString::fromLatin1(shape.name));
        // A single failed generation aborts with status 1, so the timing always runs over all four
        // shapes.
        if (!MediaFixtures::make(shape.args, path)) {
            std::printf("could not make %s\n", shape.name);
            return 1;
        }
        sources << path;
    }
    QStringList clips;
    // Clip i copies source i % 4, so the 200 clips are 50 of each shape; for example, i = 7 gives
    // "clip007_D.mov".
    for (int i = 0; i < clipCount; ++i) {
        const QString source = sources.at(i % sources.size());
        const QString clip = dir.filePath(QStringLiteral("clip%1_").arg(i, 3, 10, QLatin1Char('0'))
                                          + source.section(QLatin1Char('/'), -1));
        QFile::copy(source, clip);
        clips << clip;
    }

    // The clock starts only after every clip exists, so generation and copying stay out of both
    // figures.
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (const QString &clip : clips) {
        const QString resolution = MediaInfoLoader::loadResolution(clip, ClipFileType::video);
        const VideoInfo info = MediaInfoLoader::loadVideoInfo(clip, ClipFileType::video);
        // A clip counts as complete only when resolution, frame rate and duration are all
        // non-empty; the bool adds 0 or 1.
        found += !resolution.isEmpty() && !info.fps.isEmpty() && !info.duration.isEmpty();
    }
    const double inProcessMs = clock.nsecsElapsed() / 1e6;

    // The same clock restarts for the ffprobe pass over the same clips in the same order.
    clock.restart();
    int probed = 0;
    for (const QString &clip : clips) {
        const QString resolution = FFmpegThumbnailGenerator::probeResolution(clip);
        const VideoInfo info = FFmpegThumbnailGenerator::probeVideoInfo(clip);
        probed += !resolution.isEmpty() && !info.fps.isEmpty() && !info.duration.isEmpty();
    }
    const double ffprobeMs = clock.nsecsElapsed() / 1e6;

    std::printf("clips: %d (4 shapes: 1080p MOV with timecode, 720p H.264 MP4, MPEG-2 MXF with timecode, UHD MOV)\n", clipCount);
    std::printf("in process (MediaInfoLoader, resolution + video info): %.1f ms total, %.2f ms per clip, %d complete\n",
                inProcessMs, inProcessMs / clipCount, found);
    std::printf("ffprobe command line (two runs per clip):              %.1f ms total, %.2f ms per clip, %d complete\n",
                ffprobeMs, ffprobeMs / clipCount, probed);
    // Above 1 means ffprobe is slower; for example, 2000 ms against 100 ms prints 20.0.
    std::printf("ratio ffprobe / in process: %.1f\n", ffprobeMs / inProcessMs);
    // The status is 0 even when fewer than 200 clips came out complete.
    return 0;
}
