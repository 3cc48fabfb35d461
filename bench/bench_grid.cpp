// The clip grid offscreen with 10,000 clips in 200 folders and thumbnails of real sizes: paint
// of a scrolled frame, the rebuild of the rows, scrub latency on a 1080p H.264 clip with a 1 s
// GOP, and the GUI thread's largest stall (10 ms precise timer) while scrolling end to end,
// during a Shift-marquee over 1,000 cards, a storm of 100 pointer moves a second over a card,
// and a drop of 1,000 files on a folder header. Prints medians (and p95/p99 where asked).
// Usage: bench_grid  (needs ffmpeg for the clip; runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "ClipDragData.h"
#include "ClipGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "Plivondo2App.h"
#include "ThumbnailBank.h"
#include "support/ClipStoreTestAccess.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/StallWatchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int folders = 200;
constexpr int perFolder = 50;

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// A few dozen pictures of the sizes the store keeps: video frames within 320x180 and stills on
// their 640x360 canvas, shared by the clips in turn as real ones would differ.
QList<QImage> makePictures()
{
    QList<QImage> pictures;
    for (int i = 0; i < 48; ++i) {
        QImage image(i % 3 == 0 ? QSize(640, 360) : QSize(320, 180), QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 160, 80));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        pictures.append(image);
    }
    return pictures;
}

QList<ClipFile> seed(ClipStore &store, const QString &root, const QList<QImage> &pictures)
{
    QList<ClipFile> clips;
    clips.reserve(folders * perFolder);
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < perFolder; ++i) {
            const ClipFile clip = ClipStoreTestAccess::add(
                store, root + QStringLiteral("/Card%1/C%2.mov").arg(f, 3, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0')));
            ClipStoreTestAccess::setThumbnail(store, clip.id, pictures[(f * perFolder + i) % pictures.size()]);
            clips.append(clip);
        }
    return clips;
}

// Turns the event loop at full speed until the condition holds or the time is up.
bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

void sendMove(QWidget *viewport, const QPoint &at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(viewport, &move);
}

void sendButton(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &event);
}

void paintAndRebuild(const QList<ClipFile> &clips, const ThumbnailBank &bank, QSize size)
{
    ClipGridView grid;
    grid.resize(size);
    grid.setThumbnails(&bank);
    grid.setClips(clips);
    grid.show();
    runFor(100);

    QList<double> rebuilds;
    for (int run = 0; run < 30; ++run) {
        QList<ClipFile> changed = clips;
        changed.detach();
        QElapsedTimer timer;
        timer.start();
        grid.setClips(changed);
        const int height = grid.contentHeight();
        rebuilds.append(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(height);
    }

    QScrollBar *bar = grid.verticalScrollBar();
    QList<double> paints;
    for (int value = 0; value <= bar->maximum(); value += 97) {
        bar->setValue(value);
        QElapsedTimer timer;
        timer.start();
        grid.viewport()->repaint();
        paints.append(timer.nsecsElapsed() / 1e6);
    }

    // Scrolled end to end in wheel steps, one every 16 ms, while a 10 ms timer watches.
    bar->setValue(0);
    StallWatchdog watchdog;
    watchdog.start();
    QTimer wheel;
    wheel.setInterval(16);
    QObject::connect(&wheel, &QTimer::timeout, &grid, [&] { bar->setValue(bar->value() + 120); });
    wheel.start();
    runUntil([&] { return bar->value() >= bar->maximum(); }, 120000);
    runFor(50);
    wheel.stop();
    watchdog.stop();

    std::printf("grid %dx%d: %d clips, content %d px high\n", size.width(), size.height(), int(clips.size()),
                grid.contentHeight());
    std::printf("  row rebuild:           median %.2f ms, max %.2f ms (%lld runs)\n", percentile(rebuilds, 0.5),
                percentile(rebuilds, 1.0), static_cast<long long>(rebuilds.size()));
    std::printf("  paint of a frame:      median %.2f ms, p99 %.2f ms (%lld frames)\n", percentile(paints, 0.5),
                percentile(paints, 0.99), static_cast<long long>(paints.size()));
    std::printf("  scrolling end to end:  largest stall %lld ms\n", static_cast<long long>(watchdog.largestGapMs()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Plivondo2App::applyLook(application);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/plivondo-bench-XXXXXX"));
    const QList<QImage> pictures = makePictures();

    {
        ClipStore store;
        const QList<ClipFile> clips = seed(store, dir.path() + QStringLiteral("/Shoot"), pictures);
        paintAndRebuild(clips, store.thumbnails(), QSize(1240, 1100));
        paintAndRebuild(clips, store.thumbnails(), QSize(1920, 1080));
    }

    // The window with the same clips, the first of them a real 1080p H.264 clip with a 1 s GOP.
    const QString video = dir.path() + QStringLiteral("/Real/A001C001.mov");
    QDir().mkpath(dir.path() + QStringLiteral("/Real"));
    const bool haveVideo = MediaFixtures::videoClip(video, 10, 1920, 1080,
                                                    {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"});
    ContentView view;
    ScriptedStoreDialogs dialogs;
    view.store()->setDialogs(&dialogs);
    if (haveVideo)
        ClipStoreTestAccess::add(*view.store(), video);
    QList<ClipFile> clips = seed(*view.store(), dir.path() + QStringLiteral("/Shoot"), pictures);
    view.store()->setSelectedIDs({});
    view.resize(1240, 1100);
    view.show();
    runFor(200);
    ClipGridView *grid = view.clipGrid();
    QWidget *viewport = grid->viewport();

    // Shift-marquee from the first card down, the grid scrolling under the pointer, until it
    // spans 1,000 cards.
    {
        grid->verticalScrollBar()->setValue(0);
        const QRect first = grid->toViewport(*grid->cardRect(view.store()->clips().first().id));
        const QPoint from(first.left() + 3, first.top() + 3);
        const QPoint at(viewport->width() - 10, viewport->height() - 10);
        StallWatchdog watchdog;
        watchdog.start();
        sendButton(viewport, QEvent::MouseButtonPress, from, Qt::ShiftModifier);
        sendMove(viewport, at, Qt::LeftButton, Qt::ShiftModifier);
        QTimer wheel;
        wheel.setInterval(16);
        QObject::connect(&wheel, &QTimer::timeout, grid, [&] {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 120);
            sendMove(viewport, at, Qt::LeftButton, Qt::ShiftModifier);
        });
        const int reach = grid->cardRect(view.store()->clips()[1000].id)->bottom();
        wheel.start();
        runUntil([&] { return grid->toContent(at).y() >= reach; }, 60000);
        wheel.stop();
        QElapsedTimer release;
        release.start();
        sendButton(viewport, QEvent::MouseButtonRelease, at, Qt::ShiftModifier);
        const double releaseMs = release.nsecsElapsed() / 1e6;
        runFor(50);
        watchdog.stop();
        std::printf("window 1240x1100, %lld clips\n", static_cast<long long>(view.store()->clips().size()));
        std::printf("  marquee over %lld cards: largest stall %lld ms (the release with its selection %.2f ms)\n",
                    static_cast<long long>(view.store()->selectedIDs().size()),
                    static_cast<long long>(watchdog.largestGapMs()), releaseMs);
    }

    if (haveVideo) {
        grid->verticalScrollBar()->setValue(0);
        runFor(50);
        const ClipFile real = view.store()->clips().first();
        const QRect card = grid->toViewport(*grid->cardRect(real.id));
        const QRect picture(card.left(), card.top(), card.width(), card.width() * 9 / 16);
        const auto pointAt = [&](double across) {
            return QPoint(picture.left() + int(across * (picture.width() - 1)), picture.center().y());
        };
        // Latency from a pointer move to the frame reaching the window, 100 positions in turn.
        QList<double> latencies;
        for (int k = 0; k < 100; ++k) {
            const double across = ((k * 37) % 100 + 0.5) / 100.0;
            const qint64 before = view.store()->hoverImages().value(real.id).cacheKey();
            QElapsedTimer timer;
            timer.start();
            sendMove(viewport, pointAt(across), Qt::NoButton, Qt::NoModifier);
            if (runUntil([&] { return view.store()->hoverImages().value(real.id).cacheKey() != before; }, 5000))
                latencies.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  scrub latency (1080p H.264, 1 s GOP): median %.1f ms, p95 %.1f ms (%lld of 100 positions)\n",
                    percentile(latencies, 0.5), percentile(latencies, 0.95), static_cast<long long>(latencies.size()));

        // A storm: 100 pointer moves a second across the picture for three seconds.
        StallWatchdog watchdog;
        watchdog.start();
        int moves = 0;
        QTimer storm;
        storm.setTimerType(Qt::PreciseTimer);
        storm.setInterval(10);
        QObject::connect(&storm, &QTimer::timeout, grid, [&] {
            const double across = std::abs(((moves * 7) % 200) - 100) / 100.0;
            sendMove(viewport, pointAt(across), Qt::NoButton, Qt::NoModifier);
            ++moves;
        });
        storm.start();
        runFor(3000);
        storm.stop();
        runFor(300);
        watchdog.stop();
        std::printf("  scrub storm (%d moves in 3 s): largest stall %lld ms\n", moves,
                    static_cast<long long>(watchdog.largestGapMs()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
    }

    // 1,000 files of the list dropped on the last folder's header.
    {
        QStringList paths;
        for (int i = 0; i < 1000; ++i)
            paths.append(clips[i * 7].url);
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        grid->scrollToRow(clips.last().id);
        runFor(50);
        const QPoint at = grid->toViewport(*grid->headerRect(clips.last().sourceFolder)).center();
        StallWatchdog watchdog;
        watchdog.start();
        QElapsedTimer timer;
        timer.start();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        const double dropMs = timer.nsecsElapsed() / 1e6;
        runUntil([&] { return !view.store()->isProcessing(); }, 120000);
        const double allMs = timer.nsecsElapsed() / 1e6;
        watchdog.stop();
        std::printf("  drop of 1,000 files on a header: handled in %.1f ms, the move run over in %.0f ms, "
                    "largest stall %lld ms\n",
                    dropMs, allMs, static_cast<long long>(watchdog.largestGapMs()));
    }
    return 0;
}
