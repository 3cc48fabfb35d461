// Import with inspection and thumbnails of 200 1080p H.264 clips, 50 stills and 50 WAVs through
// ClipStore::importURLs, against running ffprobe and `ffmpeg -ss 1 -frames:v 1` per file.
// Usage: bench_import_media [clips] [stills] [wavs] >/dev/null   (figures go to stderr, the
// thumbnail log lines to stdout)

#include "ClipStore.h"
#include "ToolRunner.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One fixture made with ffmpeg, then copied: making 300 files would take far longer than
// inspecting them, and copies read from disk just the same.
bool makeCopies(const QString &folder, const QString &prefix, const QString &ext, int count, const QStringList &ffmpegArgs)
{
    const QString first = folder + QStringLiteral("/%1_0000.%2").arg(prefix, ext);
    QString error;
    if (!MediaFixtures::make(ffmpegArgs, first, &error)) {
        std::fprintf(stderr, "could not make %s: %s\n", qPrintable(first), qPrintable(error));
        return false;
    }
    for (int i = 1; i < count; ++i)
        if (!QFile::copy(first, folder + QStringLiteral("/%1_%2.%3").arg(prefix).arg(i, 4, 10, QLatin1Char('0')).arg(ext)))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clips = args.size() > 1 ? args[1].toInt() : 200;
    const int stills = args.size() > 2 ? args[2].toInt() : 50;
    const int wavs = args.size() > 3 ? args[3].toInt() : 50;
    const QString ffmpeg = MediaFixtures::ffmpegPath();
    const QString ffprobe = MediaFixtures::ffprobePath();
    if (ffmpeg.isEmpty() || ffprobe.isEmpty()) {
        std::fprintf(stderr, "ffmpeg and ffprobe are needed\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Card");
    QDir().mkpath(folder);
    std::fprintf(stderr, "making %d clips, %d stills, %d WAVs in %s ...\n", clips, stills, wavs, qPrintable(folder));
    const bool made =
        makeCopies(folder, "clip", "mp4", clips,
                   {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=3", "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", "-g", "25"})
        && makeCopies(folder, "still", "jpg", stills, {"-f", "lavfi", "-i", "testsrc2=s=4000x3000", "-frames:v", "1"})
        && makeCopies(folder, "take", "wav", wavs,
                      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:a",
                       "pcm_s24le"});
    if (!made)
        return 1;
    const int files = clips + stills + wavs;

    // Ours: the whole import, inspection and thumbnails included, until the clips are in.
    const long peakBefore = peakKilobytes();
    ClipStore store;
    QEventLoop loop;
    QObject::connect(&store, &ClipStore::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    store.importURLs({folder}, false);
    loop.exec();
    const double oursMs = double(clock.nsecsElapsed()) / 1e6;
    const long peakAfter = peakKilobytes();
    const int thumbnails = int(store.thumbnails().size());

    // The baseline: both tools per file, one file after the other, in this same run.
    const QString scratch = dir.path() + QStringLiteral("/frame.jpg");
    clock.restart();
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QString file = folder + QLatin1Char('/') + name;
        ToolRunner::run(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=width,height,r_frame_rate,duration:format_tags=timecode", "-of", "csv=p=0", file});
        ToolRunner::run(ffmpeg, {"-v", "error", "-ss", "1", "-i", file, "-frames:v", "1", "-q:v", "5", "-update", "1",
                                 "-y", scratch});
        QFile::remove(scratch);
    }
    const double baselineMs = double(clock.nsecsElapsed()) / 1e6;

    std::fprintf(stderr, "files: %d (%d clips 1920x1080 H.264 3 s, %d stills 4000x3000 JPEG, %d WAVs 10 s 24-bit)\n",
                 files, clips, stills, wavs);
    std::fprintf(stderr, "worker threads: %d\n", QThread::idealThreadCount());
    std::fprintf(stderr, "clips in store: %d, thumbnails: %d\n", int(store.clips().size()), thumbnails);
    std::fprintf(stderr, "import with inspection and thumbnails: %.0f ms (%.2f ms per file)\n", oursMs, oursMs / files);
    std::fprintf(stderr, "baseline ffprobe + ffmpeg -ss 1 per file: %.0f ms (%.2f ms per file)\n", baselineMs,
                 baselineMs / files);
    std::fprintf(stderr, "ratio: %.1fx\n", baselineMs / oursMs);
    std::fprintf(stderr, "peak memory: %.1f MB (%.1f MB before the import; %.1f KB per file)\n", peakAfter / 1024.0,
                 peakBefore / 1024.0, double(peakAfter - peakBefore) / files);
    return 0;
}
