// A card of 10,000 photographs and 1,000 clips imported through ClipStore::importURLs, the real
// inspection included: the memory the window keeps per clip once the import is done, and the time
// to draw a screenful of cards (36 of 190x107 points, at 1x and 2x) from thumbnails not yet drawn.
// The files are hard links to a few distinct pictures and clips, so the card costs no disk.
// Usage: bench_thumbnails [stills] [clips] >/dev/null   (figures on stderr, log lines on stdout)

#include "ClipStore.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// count hard links in folder named prefix_00001.ext ..., taking the sources in turn.
bool linkCopies(const QStringList &sources, const QString &folder, const QString &prefix, const QString &ext, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/%2_%3.%4").arg(folder, prefix).arg(i + 1, 5, 10, QLatin1Char('0')).arg(ext);
        if (::link(QFile::encodeName(sources.at(i % sources.size())).constData(), QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

// The time to draw one screenful: every card's picture at its pixel size, none drawn before.
double paintScreen(const ClipStore &store, const QList<QUuid> &ids, qsizetype first, const QSize &pixelSize)
{
    QElapsedTimer clock;
    clock.start();
    int drawn = 0;
    for (qsizetype i = first; i < first + 36 && i < ids.size(); ++i)
        drawn += !store.thumbnails().scaled(ids.at(i), pixelSize).isNull();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (drawn != 36)
        std::fprintf(stderr, "  (only %d of 36 cards had a picture)\n", drawn);
    // Whatever was started ahead finishes before the next screenful is timed.
    QThread::msleep(300);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int stills = args.size() > 1 ? args[1].toInt() : 10000;
    const int clipCount = args.size() > 2 ? args[2].toInt() : 1000;
    if (MediaFixtures::ffmpegPath().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed to make the media\n");
        return 1;
    }

    QTemporaryDir dir;
    std::fprintf(stderr, "making the sources in %s ...\n", qPrintable(dir.path()));
    // Three kinds of picture: a test card, a fine pattern of cells three thumbnail pixels wide
    // (as hard on a compact thumbnail as foliage) and a fractal, each in four colourings.
    const QString kinds[] = {QStringLiteral("testsrc2=s=2400x1600,hue=h=%1"),
                             QStringLiteral("cellauto=s=200x134:rule=110,scale=2400:1608:flags=neighbor,"
                                            "format=yuv420p,hue=h=%1"),
                             QStringLiteral("mandelbrot=s=2400x1600:maxiter=200,hue=h=%1")};
    QStringList stillSources, clipSources;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("source_%1.jpg").arg(i));
        const QString filter = kinds[i % 3].arg(30 * i);
        if (!MediaFixtures::make({"-f", "lavfi", "-i", filter, "-frames:v", "1", "-q:v", "3"}, path)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(path));
            return 1;
        }
        stillSources << path;
    }
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("source_%1.mp4").arg(i));
        if (!MediaFixtures::make({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1280x720:r=25:d=1,hue=h=%1").arg(60 * i),
                                  "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
                                 path)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(path));
            return 1;
        }
        clipSources << path;
    }
    const QString card = dir.filePath(QStringLiteral("Card"));
    if (!linkCopies(stillSources, card + QStringLiteral("/DCIM"), QStringLiteral("IMG"), QStringLiteral("JPG"), stills)
        || !linkCopies(clipSources, card + QStringLiteral("/PRIVATE"), QStringLiteral("C"), QStringLiteral("MP4"),
                       clipCount)) {
        std::fprintf(stderr, "could not link the card's files\n");
        return 1;
    }
    const int files = stills + clipCount;

    malloc_trim(0);
    const double before = residentMegabytes();
    ClipStore store;
    QEventLoop loop;
    QObject::connect(&store, &ClipStore::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    store.importURLs({card}, false);
    loop.exec();
    const double importSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double after = residentMegabytes();
    malloc_trim(0);
    const double trimmed = residentMegabytes();
    const QList<ClipFile> clips = store.clips();
    // In the order the grid shows them, kind by kind.
    QList<QUuid> stillIDs, clipIDs;
    for (const ClipFile &clip : clips)
        (clip.fileType == ClipFileType::image ? stillIDs : clipIDs).append(clip.id);

    std::fprintf(stderr, "imported %d files (%d stills, %d clips) in %.1f s; %d clips, %d thumbnails\n", files, stills,
                 clipCount, importSeconds, int(clips.size()), int(store.thumbnails().size()));
    std::fprintf(stderr, "resident: %.0f MB before, %.0f MB after the import (%.0f MB once freed memory is returned)\n",
                 before, after, trimmed);
    std::fprintf(stderr, "thumbnails kept: %.1f MB (%.1f KB each)\n", store.thumbnails().byteCount() / 1048576.0,
                 store.thumbnails().byteCount() / 1024.0 / std::max<qsizetype>(1, store.thumbnails().size()));
    std::fprintf(stderr, "per clip: %.1f KB (%.1f KB once freed memory is returned); target at most 150 KB\n",
                 (after - before) * 1024.0 / files, (trimmed - before) * 1024.0 / files);

    // Screens far enough apart that nothing decoded for one reaches the next.
    constexpr qsizetype stride = 200;
    const qsizetype stillScreens = std::min<qsizetype>(10, std::max<qsizetype>(1, stills / stride / 4));
    // Decoded on the GUI thread alone, then with the pictures after each one decoded ahead.
    qsizetype screen = 0;
    for (const bool ahead : {false, true}) {
        ThumbnailBank::setDecodesAheadForTesting(ahead ? -1 : 0);
        for (const int scale : {1, 2}) {
            const QSize pixelSize = QSize(190, 107) * scale;
            std::vector<double> times;
            for (qsizetype s = 0; s < stillScreens; ++s)
                times.push_back(paintScreen(store, stillIDs, stride * screen++, pixelSize));
            std::fprintf(stderr,
                         "screenful of 36 still cards at %dx (%dx%d pixels), cold, %s: median %.1f ms (max %.1f, %d "
                         "screens)%s\n",
                         scale, pixelSize.width(), pixelSize.height(), ahead ? "decoding ahead" : "GUI thread alone",
                         median(times), *std::max_element(times.begin(), times.end()), int(times.size()),
                         ahead ? "; target under 16 ms" : "");
        }
    }
    if (clipCount >= 72) {
        for (const int scale : {1, 2}) {
            const QSize pixelSize = QSize(190, 107) * scale;
            const double ms = paintScreen(store, clipIDs, (scale - 1) * 36, pixelSize);
            std::fprintf(stderr, "screenful of 36 clip cards at %dx, cold: %.1f ms\n", scale, ms);
        }
    }
    return 0;
}
