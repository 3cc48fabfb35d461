// A card of 10,000 photographs and 1,000 clips imported through ClipStore::importURLs, the real
// inspection included: the memory the window keeps per clip once the import is done; what one
// card's picture costs to decode at card size, the way it was (decoded whole, then Qt's smooth
// scaling) and the way it is; and the real grid showing a screenful of 36 still cards of 190x107
// points from thumbnails not decoded yet, at 1x and at 2x: how long its first paint takes, and how
// long until every card shows its picture.
// The files are symbolic links to a few distinct pictures and clips, so the card costs no disk;
// not hard links, which are one file each, listed once.
// Usage: bench_thumbnails [stills] [clips] >/dev/null   (figures on stderr, log lines on stdout)
// Run it once on all cores and once as `taskset -c 0,1 bench_thumbnails` for a two-core machine.

#include "BenchScreens.h"
#include "ClipGridView.h"
#include "ClipStore.h"
#include "ClipThumbView.h"
#include "support/MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// Processor time of the process, in microseconds: what a decode costs, whoever else has the
// cores, the threads Qt's smooth scaling spreads over included.
double processMicros()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// count links in folder named prefix_00001.ext ..., taking the sources in turn.
bool linkCopies(const QStringList &sources, const QString &folder, const QString &prefix, const QString &ext, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/%2_%3.%4").arg(folder, prefix).arg(i + 1, 5, 10, QLatin1Char('0')).arg(ext);
        if (::symlink(QFile::encodeName(sources.at(i % sources.size())).constData(), QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

// The grid, watched: how long each paint takes, and the first paint after which no card waits
// for its picture any more.
class WatchedGrid : public ClipGridView
{
public:
    double lastPaintMs = 0;
    int paints = 0;
    std::function<void()> afterPaint;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer clock;
        clock.start();
        ClipGridView::paintEvent(event);
        lastPaintMs = double(clock.nsecsElapsed()) / 1e6;
        ++paints;
        if (afterPaint)
            afterPaint();
    }
};

// The 36 pictures of a screenful asked for in turn without a deadline, as a paint did before it
// had one: the GUI thread decodes each one it does not find.
double decodeInTurn(const ThumbnailBank &bank, const QList<QUuid> &ids, qsizetype first, const QSize &pixelSize)
{
    QElapsedTimer clock;
    clock.start();
    int drawn = 0;
    for (qsizetype i = first; i < first + 36 && i < ids.size(); ++i)
        drawn += !bank.scaled(ids.at(i), pixelSize).isNull();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (drawn != 36)
        std::fprintf(stderr, "  (only %d of 36 cards had a picture)\n", drawn);
    // Whatever was started ahead finishes before the next screenful is timed.
    runFor(300);
    return ms;
}

struct ScreenTimes
{
    std::vector<double> coldPaint, allShown, cachedPaint, paints;
};

// Screens of 36 cards far apart in the stills, none decoded before: each scrolled to, then
// watched until every card shows its picture.
ScreenTimes timeScreens(WatchedGrid &grid, const QList<ClipFile> &stills, int firstScreen, int screens)
{
    ScreenTimes times;
    constexpr int stride = 204; // a multiple of the six cards a row
    for (int s = firstScreen; s < firstScreen + screens; ++s) {
        const int first = 6 + stride * s;
        if (first + 36 > stills.size())
            break;
        const std::optional<QRect> card = grid.cardRect(stills[first].id);
        QElapsedTimer clock;
        QEventLoop done;
        bool cold = true;
        double shownMs = -1;
        grid.paints = 0;
        grid.afterPaint = [&] {
            if (cold) {
                times.coldPaint.push_back(grid.lastPaintMs);
                cold = false;
            }
            if (!grid.awaitsThumbnails() && shownMs < 0) {
                shownMs = double(clock.nsecsElapsed()) / 1e6;
                done.quit();
            }
        };
        QTimer::singleShot(5000, &done, &QEventLoop::quit);
        clock.start();
        grid.verticalScrollBar()->setValue(card->top());
        done.exec();
        if (shownMs < 0)
            std::fprintf(stderr, "  (a screenful still waited for pictures after 5 s)\n");
        times.allShown.push_back(shownMs);
        times.paints.push_back(grid.paints);
        grid.afterPaint = nullptr;
        grid.viewport()->repaint();
        times.cachedPaint.push_back(grid.lastPaintMs);
        // Whatever was started ahead finishes before the next screenful is timed.
        runFor(300);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    const QString screens = QDir::temp().filePath(QStringLiteral("bench_thumbnails_%1.json").arg(getpid()));
    useOffscreenScreensAt1xAnd2x(screens);
    QApplication app(argc, argv);
    QFile::remove(screens);
    const QStringList args = app.arguments();
    const int stills = args.size() > 1 ? args[1].toInt() : 10000;
    const int clipCount = args.size() > 2 ? args[2].toInt() : 1000;
    if (MediaFixtures::ffmpegPath().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed to make the media\n");
        return 1;
    }
    std::fprintf(stderr, "%d cores\n", QThread::idealThreadCount());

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
    QList<ClipFile> stillClips;
    QList<QUuid> clipIDs;
    for (const ClipFile &clip : clips) {
        if (clip.fileType == ClipFileType::image)
            stillClips.append(clip);
        else
            clipIDs.append(clip.id);
    }
    const ThumbnailBank &bank = store.thumbnails();

    std::fprintf(stderr, "imported %d files (%d stills, %d clips) in %.1f s; %d clips, %d thumbnails\n", files, stills,
                 clipCount, importSeconds, int(clips.size()), int(bank.size()));
    std::fprintf(stderr, "resident: %.0f MB before, %.0f MB after the import (%.0f MB once freed memory is returned)\n",
                 before, after, trimmed);
    std::fprintf(stderr, "thumbnails kept: %.1f MB (%.1f KB each)\n", bank.byteCount() / 1048576.0,
                 bank.byteCount() / 1024.0 / std::max<qsizetype>(1, bank.size()));
    std::fprintf(stderr, "per clip: %.1f KB (%.1f KB once freed memory is returned); target at most 150 KB\n",
                 (after - before) * 1024.0 / files, (trimmed - before) * 1024.0 / files);

    // One card's picture decoded and scaled, in processor time, nothing else running: as it was
    // (the whole picture decoded, then scaled by Qt) and as it is, the two taking turns at going
    // first over the twelve kinds of still, each kept as the import kept it; by kind of picture,
    // and on average, as a screenful mixes them.
    runFor(1000);
    const char *kindNames[] = {"test card", "cell pattern", "fractal"};
    QList<CompactImage> kept;
    for (int source = 0; source < 12 && source < stillClips.size(); ++source)
        kept << CompactImage::encode(bank.value(stillClips[source].id));
    for (const int scale : {1, 2}) {
        const QSize pixelSize = QSize(190, 107) * scale;
        std::vector<double> was[3], is[3];
        for (int round = 0; round < 20; ++round) {
            for (int source = 0; source < kept.size(); ++source) {
                // Still n is made from source n % 12, the kinds in turn.
                const int kind = source % 3;
                for (const bool first : {round % 2 == 0, round % 2 != 0}) {
                    const double start = processMicros();
                    if (first) {
                        const QImage old = kept[source].decode().scaled(pixelSize, Qt::IgnoreAspectRatio,
                                                                          Qt::SmoothTransformation);
                        was[kind].push_back(processMicros() - start);
                    } else {
                        const QImage now = kept[source].decodeScaled(pixelSize);
                        is[kind].push_back(processMicros() - start);
                    }
                }
            }
        }
        std::fprintf(stderr, "one still card at %dx (%dx%d pixels), decoded and scaled, processor time before -> now:\n",
                     scale, pixelSize.width(), pixelSize.height());
        double wasSum = 0, isSum = 0;
        for (int kind = 0; kind < 3; ++kind) {
            std::fprintf(stderr, "  %s: median %.0f -> %.0f us (%.2fx)\n", kindNames[kind], median(was[kind]),
                         median(is[kind]), median(was[kind]) / std::max(1.0, median(is[kind])));
            wasSum += median(was[kind]);
            isSum += median(is[kind]);
        }
        std::fprintf(stderr, "  a screenful's mix: %.0f -> %.0f us a card (%.2fx)\n", wasSum / 3, isSum / 3, wasSum / isSum);
    }
    ThumbnailBank::setDecodesAheadForTesting(-1);

    // The grid of the stills, at 1x and at 2x, sized to show exactly six rows of six 190-point
    // cards.
    const QList<QScreen *> appScreens = QGuiApplication::screens();
    int screen = 0;
    for (const int scale : {1, 2}) {
        QScreen *target = appScreens.value(scale - 1);
        if (!target || !qFuzzyCompare(target->devicePixelRatio(), qreal(scale))) {
            std::fprintf(stderr, "no screen at %dx (run offscreen)\n", scale);
            continue;
        }
        WatchedGrid grid;
        grid.setScreen(target);
        grid.move(target->geometry().topLeft());
        grid.resize(1200, 1000);
        grid.setThumbnails(&bank);
        grid.setClips(stillClips);
        grid.show();
        runFor(100);
        const int barWidth = grid.width() - grid.viewport()->width();
        grid.resize(6 * 190 + 5 * 4 + barWidth, grid.height());
        runFor(50);
        const QRect top = *grid.cardRect(stillClips[6].id), below = *grid.cardRect(stillClips[42].id);
        grid.resize(grid.width(), below.top() - top.top() - 4);
        runFor(300);
        const QRect shown = *grid.cardRect(stillClips[6].id);
        const QSize pixels = ClipThumbView::pictureRect(shown).size() * scale;

        const ScreenTimes times = timeScreens(grid, stillClips, screen, 10);
        screen += 10;
        std::fprintf(stderr,
                     "screenful of 36 still cards at %dx (%dx%d pixels), cold, in the grid (%d screens):\n"
                     "  first paint: median %.1f ms (max %.1f); target under 16 ms\n"
                     "  every card showing its picture after: median %.1f ms (max %.1f), in %.0f paints\n"
                     "  the same screenful from the cache: median %.1f ms\n",
                     scale, pixels.width(), pixels.height(), int(times.coldPaint.size()), median(times.coldPaint),
                     largest(times.coldPaint), median(times.allShown), largest(times.allShown), median(times.paints),
                     median(times.cachedPaint));
    }

    // For the baseline: screenfuls decoded in turn, on the GUI thread alone and with the pictures
    // after each one decoded ahead.
    QList<QUuid> stillIDs;
    for (const ClipFile &clip : std::as_const(stillClips))
        stillIDs.append(clip.id);
    for (const bool ahead : {false, true}) {
        ThumbnailBank::setDecodesAheadForTesting(ahead ? -1 : 0);
        for (const int scale : {1, 2}) {
            const QSize pixelSize = QSize(190, 107) * scale;
            std::vector<double> times;
            for (int s = 0; s < 5 && 6 + 204 * (screen + 1) <= stillIDs.size(); ++s)
                times.push_back(decodeInTurn(bank, stillIDs, 6 + 204 * screen++, pixelSize));
            std::fprintf(stderr, "36 still cards at %dx decoded in turn, no deadline, %s: median %.1f ms (max %.1f)\n", scale,
                         ahead ? "decoding ahead" : "GUI thread alone", median(times), largest(times));
        }
    }
    ThumbnailBank::setDecodesAheadForTesting(-1);
    if (clipCount >= 72) {
        for (const int scale : {1, 2})
            std::fprintf(stderr, "36 clip cards at %dx decoded in turn, no deadline: %.1f ms\n", scale,
                         decodeInTurn(bank, clipIDs, (scale - 1) * 36, QSize(190, 107) * scale));
    }
    return 0;
}
