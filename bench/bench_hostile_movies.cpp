// Inspects movies whose sample tables claim far more samples than their few kilobytes could
// hold, as an import does (facts and thumbnail, the command-line fallbacks included), and
// prints per shape the median time and the largest growth of this process's peak resident
// size, with the largest peak of any child process so far (ffprobe, ffmpeg, a desktop
// thumbnailer).
// Then eight copies of the first shape are inspected side by side, as an import would.
// Then movies whose boxes are each legitimate but cost the demuxer far more than their bytes: a
// small fragmented MP4 followed by empty fragments, and one whose run declares a sample for
// every byte; each of 16 and 64 MiB and of the size just below what a movie may cost, and eight
// copies of the two smaller side by side, each in a process of its own, with wall and processor
// time, that of the tools it ran, the peaks, and the facts they got.
// Last, a long legitimate movie with a fragment for every frame, as live recorders write them,
// must still get its facts: 646,875 fragments over two tracks (the index entries of a 2.5-hour
// recording with its sound) and 4.5 million boxes; its figures are printed with them.
//
// Usage: bench_hostile_movies [runs]   (default 3)

#include "ClipStore.h"
#include "InspectionApart.h"
#include "support/MediaFixtures.h"
#include "support/PeakMemory.h"
#include "support/QuickTimeFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

struct Shape
{
    const char *name;
    QByteArray bytes;
};

std::vector<Shape> shapes()
{
    QuickTimeFixtures::Track claimed;
    claimed.samples = 50'000'000;
    QuickTimeFixtures::Track several;
    several.samples = 6'000'000;
    QuickTimeFixtures::Track replayed;
    replayed.samples = 20'000;
    replayed.edits = 2'000;
    QuickTimeFixtures::Track encrypted;
    encrypted.samples = 10;
    encrypted.format = "encv";
    const QByteArray keys = QuickTimeFixtures::fullBox("tenc", 0, QByteArray("\0\0\x01\0", 4) + QByteArray(16, 'k') + "\x08" + QByteArray(8, 'i'));
    encrypted.inDescription = QuickTimeFixtures::box("sinf", QuickTimeFixtures::box("frma", "jpeg")
                                                                 + QuickTimeFixtures::fullBox("schm", 0, "cenc" + QuickTimeFixtures::be32(0x10000))
                                                                 + QuickTimeFixtures::box("schi", keys));
    encrypted.inTrack = QuickTimeFixtures::fullBox("senc", 0, QuickTimeFixtures::be32(5'000'000));
    return {
        {"one track of 50M samples", QuickTimeFixtures::movie({claimed})},
        {"5M encrypted samples", QuickTimeFixtures::movie({encrypted})},
        {"eight tracks of 6M samples", QuickTimeFixtures::movie(QList<QuickTimeFixtures::Track>(8, several))},
        {"a fragment run of 50M samples", QuickTimeFixtures::fragmented(50'000'000)},
        {"20k samples played by 2000 edits", QuickTimeFixtures::movie({replayed}, 20'000)},
    };
}

long childPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool costlyMovies(const QTemporaryDir &dir)
{
    // A second of video and sound, fragmented as ffmpeg writes it.
    const QString basePath = dir.filePath(QStringLiteral("base.mp4"));
    if (!MediaFixtures::make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
                              "sine=duration=1", "-c:v", "libx264", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"},
                             basePath)) {
        std::printf("ffmpeg is needed for the fragmented movies\n");
        return false;
    }
    QFile baseFile(basePath);
    if (!baseFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray base = baseFile.readAll();
    std::printf("\n");
    printInspectionHeader(("fragmented movie, " + QByteArray::number(base.size()) + " bytes, then").constData());
    // Each kind also at the size just below what a movie may cost.
    const struct
    {
        const char *name;
        QByteArray (*shape)(const QByteArray &, qsizetype);
        int accepted; // MiB
    } kinds[] = {{"empty fragments", &QuickTimeFixtures::emptyFragments, 8},
                 {"a sample for every byte", &QuickTimeFixtures::sampleEveryByte, 5}};
    for (const auto &kind : kinds) {
        for (const int mib : {kind.accepted, 16, 64}) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.mp4").arg(kind.name).arg(mib));
            if (!write(path, kind.shape(base, qsizetype(mib) << 20)))
                return false;
            if (!inspectApart(ClipFileType::video, QStringLiteral("  %1 to %2 MiB").arg(kind.name).arg(mib), {path}))
                return false;
            if (mib == 64)
                continue;
            QStringList copies{path};
            for (int i = 1; i < 8; ++i) {
                copies << dir.filePath(QStringLiteral("%1-%2-copy%3.mp4").arg(kind.name).arg(mib).arg(i));
                if (!QFile::copy(path, copies.last()))
                    return false;
            }
            if (!inspectApart(ClipFileType::video, QStringLiteral("    eight copies side by side"), copies))
                return false;
            for (const QString &copy : std::as_const(copies))
                QFile::remove(copy);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (int exitCode = 0; inspectingApart(&exitCode))
        return exitCode;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    PeakMemory memory;

    std::printf("%-34s %8s %10s %8s %10s\n", "shape", "bytes", "median ms", "max MiB", "child MiB");
    const std::vector<Shape> all = shapes();
    for (const Shape &shape : all) {
        const QString path = dir.filePath(QStringLiteral("hostile.mov"));
        if (!write(path, shape.bytes))
            return 1;
        std::vector<double> times;
        qint64 peak = 0;
        for (int run = 0; run < runs; ++run) {
            if (!memory.start()) {
                std::printf("the peak resident size cannot be measured here\n");
                return 1;
            }
            QElapsedTimer clock;
            clock.start();
            ClipStore::inspectFile(path, ClipFileType::video, true);
            times.push_back(clock.nsecsElapsed() / 1e6);
            peak = std::max(peak, memory.growth());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-34s %8lld %10.2f %8lld %10ld\n", shape.name, (long long)shape.bytes.size(), times[times.size() / 2],
                    (long long)(peak >> 20), childPeakKiB() >> 10);
        std::fflush(stdout);
    }

    QStringList copies;
    for (int i = 0; i < 8; ++i) {
        copies << dir.filePath(QStringLiteral("copy%1.mov").arg(i));
        if (!write(copies.last(), all.front().bytes))
            return 1;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    memory.start();
    QElapsedTimer clock;
    clock.start();
    QtConcurrent::blockingMap(&pool, copies, [](const QString &path) { ClipStore::inspectFile(path, ClipFileType::video, true); });
    std::printf("eight copies side by side on %d threads: %.2f ms, peak resident size grew by %lld MiB\n",
                pool.maxThreadCount(), clock.nsecsElapsed() / 1e6, (long long)(memory.growth() >> 20));
    for (const QString &path : std::as_const(copies))
        QFile::remove(path);

    if (!costlyMovies(dir))
        return 1;

    const QString live = dir.filePath(QStringLiteral("live.mov"));
    if (!write(live, QuickTimeFixtures::fragmentPerFrame(646'875, 1, 2)))
        return 1;
    std::printf("\n");
    memory.start();
    clock.restart();
    const ClipStore::Inspection facts = ClipStore::inspectFile(live, ClipFileType::video, false);
    std::printf("a fragment for every frame (646,875 fragments, two tracks, %lld bytes): %.2f ms, peak resident size grew by "
                "%lld MiB, facts: %s, %s fps, %s\n",
                (long long)QFile(live).size(), clock.nsecsElapsed() / 1e6, (long long)(memory.growth() >> 20),
                qPrintable(facts.resolution), qPrintable(facts.fps), qPrintable(facts.duration));
    return 0;
}
