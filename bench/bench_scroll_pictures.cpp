// How long cards and rows stay blank while a user scrolls 10,000 clips: the grid (1240x1100) and
// the list (1240x1100), each at 1x and 2x, with thumbnails of the kinds an import keeps (video
// frames within 320x180 and stills on their 640x360 canvas: a test card, a fine cell pattern and
// a fractal). For each:
//  - scrolled end to end, 120 points every 16 ms: the share of frames painted while a card or row
//    still showed its placeholder;
//  - flicks (4 to 30 such steps, a quarter of them upwards) and drags of the scroll bar (5 to 20
//    frames 16 ms apart, each 1,000 to 4,000 points on), seeded, each followed by a pause of
//    300 ms once everything shows: the time from the last step until every visible card or row
//    shows its picture (median, p95, max), and the share of placeholder frames.
// Usage: bench_scroll_pictures [gestures [only]]  (all cores; 60 of each gesture unless told;
//                                                 only: one of grid@1x, list@1x, grid@2x, list@2x)
//        taskset -c 0,1 bench_scroll_pictures    (two cores: the pool sizes itself by the affinity)

#include "BenchScreens.h"
#include "ClipGridView.h"
#include "CompactImage.h"
#include "ListRowsView.h"
#include "ThumbnailBank.h"
#include "support/MediaFixtures.h"
#include "support/SeededClips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int folders = 200;
constexpr int perFolder = 50;
constexpr int step = 120;
constexpr int stepMs = 16;
constexpr int pauseMs = 300;
constexpr int givenUpMs = 5000;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

int coresAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Twelve pictures as the import keeps them, half video frames and half stills.
QList<CompactImage> makePictures(const QString &folder)
{
    const QString kinds[] = {QStringLiteral("testsrc2=s=%1,hue=h=%2"),
                             QStringLiteral("cellauto=s=%1:rule=110,format=yuv420p,hue=h=%2"),
                             QStringLiteral("mandelbrot=s=%1:maxiter=200,hue=h=%2")};
    QList<CompactImage> pictures;
    for (int i = 0; i < 12; ++i) {
        const QString size = i % 2 ? QStringLiteral("640x360") : QStringLiteral("320x180");
        const QString path = folder + QStringLiteral("/picture_%1.png").arg(i);
        if (!MediaFixtures::make({"-f", "lavfi", "-i", kinds[i % 3].arg(size).arg(30 * i), "-frames:v", "1"}, path))
            return {};
        pictures.append(CompactImage::encode(QImage(path).convertToFormat(QImage::Format_RGB32)));
    }
    return pictures;
}

// A view of the clips that tells after each paint whether a card or row still waits.
template <typename View>
class Watched : public View
{
public:
    std::function<void()> afterPaint;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        View::paintEvent(event);
        if (afterPaint)
            afterPaint();
    }
};

struct Figures
{
    int frames = 0;
    int blankFrames = 0;
};

template <typename View>
Figures scrollEndToEnd(Watched<View> &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    runFor(pauseMs);
    Figures figures;
    view.afterPaint = [&] {
        ++figures.frames;
        figures.blankFrames += view.awaitsThumbnails();
    };
    QTimer wheel;
    wheel.setTimerType(Qt::PreciseTimer);
    wheel.setInterval(stepMs);
    QObject::connect(&wheel, &QTimer::timeout, &view, [&] { bar->setValue(bar->value() + step); });
    QEventLoop loop;
    QObject::connect(&wheel, &QTimer::timeout, &loop, [&] {
        if (bar->value() >= bar->maximum())
            loop.quit();
    });
    wheel.start();
    loop.exec();
    wheel.stop();
    runFor(pauseMs);
    view.afterPaint = nullptr;
    return figures;
}

// A gesture the user repeats: so many frames, each so far on.
struct Gesture
{
    const char *name;
    int fewestSteps, mostSteps;
    int shortestStep, longestStep;
    bool sometimesUp;
};

struct GestureFigures
{
    Figures frames;
    std::vector<double> shownAfter;
    int givenUp = 0;
};

template <typename View>
GestureFigures repeat(Watched<View> &view, const Gesture &gesture, int count)
{
    GestureFigures figures;
    QScrollBar *bar = view.verticalScrollBar();
    QRandomGenerator random(20);
    bar->setValue(bar->maximum() / 7);
    runFor(pauseMs);
    for (int g = 0; g < count; ++g) {
        int steps = random.bounded(gesture.fewestSteps, gesture.mostSteps + 1);
        std::vector<int> moves;
        for (int k = 0; k < steps; ++k)
            moves.push_back(random.bounded(gesture.shortestStep, gesture.longestStep + 1));
        int direction = gesture.sometimesUp && random.bounded(4) == 0 ? -1 : 1;
        qint64 span = 0;
        for (const int move : moves)
            span += move;
        if (bar->value() + direction * span > bar->maximum() || bar->value() + direction * span < 0)
            direction = -direction;
        bool stopped = false;
        bool paintedSinceMove = true;
        QElapsedTimer sinceStop;
        double shownMs = -1;
        QEventLoop loop;
        // Once the last position has been painted: a picture may also land where no paint
        // follows (a card whose picture is cut off by the edge), so the view is watched as well.
        const auto checkShown = [&] {
            if (stopped && paintedSinceMove && !view.awaitsThumbnails() && shownMs < 0) {
                shownMs = double(sinceStop.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        };
        view.afterPaint = [&] {
            ++figures.frames.frames;
            figures.frames.blankFrames += view.awaitsThumbnails();
            paintedSinceMove = true;
            checkShown();
        };
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, &view, checkShown);
        QTimer wheel;
        wheel.setTimerType(Qt::PreciseTimer);
        wheel.setInterval(stepMs);
        size_t next = 0;
        QObject::connect(&wheel, &QTimer::timeout, &view, [&] {
            const int before = bar->value();
            bar->setValue(before + direction * moves[next]);
            if (bar->value() != before)
                paintedSinceMove = false;
            if (++next < moves.size())
                return;
            wheel.stop();
            stopped = true;
            sinceStop.start();
            watch.start();
        });
        QTimer::singleShot(int(moves.size()) * stepMs + givenUpMs, &loop, &QEventLoop::quit);
        wheel.start();
        loop.exec();
        view.afterPaint = nullptr;
        if (shownMs < 0)
            ++figures.givenUp;
        else
            figures.shownAfter.push_back(shownMs);
        runFor(pauseMs);
    }
    return figures;
}

QString only;

template <typename View>
void measure(const char *name, QScreen *screen, int scale, const std::function<void(View &, const ThumbnailBank &)> &give,
             const QList<QUuid> &ids, const QList<CompactImage> &pictures, int count)
{
    if (!only.isEmpty() && only != QStringLiteral("%1@%2x").arg(QLatin1String(name)).arg(scale))
        return;
    // A bank of its own: nothing decoded for another view is found in its cache.
    ThumbnailBank bank;
    for (qsizetype i = 0; i < ids.size(); ++i)
        bank.insert(ids[i], pictures[i % pictures.size()]);
    Watched<View> view;
    view.setScreen(screen);
    view.move(screen->geometry().topLeft());
    view.resize(1240, 1100);
    give(view, bank);
    view.show();
    runFor(pauseMs);
    const QString loadBefore = loadAverage();
    const Figures end = scrollEndToEnd(view);
    std::printf("%s at %dx, 1240x1100:\n", name, scale);
    std::printf("  end to end: %d of %d frames (%.0f%%) painted with placeholders\n", end.blankFrames, end.frames,
                100.0 * end.blankFrames / std::max(1, end.frames));
    const Gesture gestures[] = {{"flicks", 4, 30, step, step, true}, {"scroll bar drags", 5, 20, 1000, 4000, true}};
    for (const Gesture &gesture : gestures) {
        const GestureFigures g = repeat(view, gesture, count);
        std::printf("  %d %s: every picture shown %.1f ms after the scroll stopped (median), p95 %.1f ms, max %.1f ms%s; "
                    "%d of %d frames (%.0f%%) with placeholders\n",
                    count, gesture.name, percentile(g.shownAfter, 0.5), percentile(g.shownAfter, 0.95),
                    percentile(g.shownAfter, 1.0),
                    g.givenUp ? qPrintable(QStringLiteral(" (%1 never within %2 ms)").arg(g.givenUp).arg(givenUpMs)) : "",
                    g.frames.blankFrames, g.frames.frames, 100.0 * g.frames.blankFrames / std::max(1, g.frames.frames));
    }
    std::printf("  (load average %s before, %s after)\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const QString screens = QDir::temp().filePath(QStringLiteral("bench_scroll_pictures_%1.json").arg(getpid()));
    useOffscreenScreensAt1xAnd2x(screens);
    QApplication app(argc, argv);
    QFile::remove(screens);
    const int count = app.arguments().size() > 1 ? app.arguments()[1].toInt() : 60;
    only = app.arguments().value(2);
    if (MediaFixtures::ffmpegPath().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed to make the pictures\n");
        return 1;
    }
    QTemporaryDir dir;
    const QList<CompactImage> pictures = makePictures(dir.path());
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "could not make the pictures\n");
        return 1;
    }
    QList<ClipFile> clips;
    QList<QUuid> ids;
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < perFolder; ++i) {
            clips.append(SeededClips::make(f * perFolder + i, QStringLiteral("/media/card/Card%1").arg(f, 3, 10, QLatin1Char('0'))));
            ids.append(clips.last().id);
        }
    std::printf("%d clips; %d cores allowed, %d decode threads' worth (idealThreadCount); load %s\n", int(clips.size()),
                coresAllowed(), QThread::idealThreadCount(), qPrintable(loadAverage()));

    const QList<QScreen *> appScreens = QGuiApplication::screens();
    for (const int scale : {1, 2}) {
        QScreen *screen = appScreens.value(scale - 1);
        if (!screen || !qFuzzyCompare(screen->devicePixelRatio(), qreal(scale))) {
            std::printf("no screen at %dx (run offscreen)\n", scale);
            continue;
        }
        measure<ClipGridView>("grid", screen, scale, [&](ClipGridView &grid, const ThumbnailBank &bank) {
            grid.setThumbnails(&bank);
            grid.setClips(clips);
        }, ids, pictures, count);
        measure<ListRowsView>("list", screen, scale, [&](ListRowsView &list, const ThumbnailBank &bank) {
            list.setThumbnails(&bank);
            list.setClips(clips);
        }, ids, pictures, count);
    }
    return 0;
}
