// List mode at 10,000 clips, offscreen in a 1240 by 1100 window: the paint of one scrolled
// frame, 100 wheel steps each followed by its paint, the column fitting, the end of a
// 10,000-clip Auto-Mode load (panel, fitting, batch, window) and a window refresh. Prints medians.
// Usage: QT_QPA_PLATFORM=offscreen bench_list

#include "ClipStore.h"
#include "ContentView.h"
#include "ListColumnFitting.h"
#include "ListModeView.h"
#include "ListRowsView.h"

#include "support/ClipStoreTestAccess.h"
#include "support/SeededClips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The one size for every benchmark here: the seeded list, the fitted columns and the load, which
// writes it as 100 folders of clipCount / 100 empty files.
constexpr int clipCount = 10000;

// Sorts a copy, so the caller's samples keep their order. For an even count it returns the upper
// middle value: of 60 frame times it returns the 31st (index 30). An empty vector would index out
// of range.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Five passes of the event loop let posted layout, resize and paint events land before the next
// timed step. It runs a fixed five passes and does not wait until the queue is empty.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// One camera picture shared by every clip, so the bank still scales one copy per row.
void giveThumbnails(ClipStore &store, const QList<ClipFile> &clips)
{
    QImage picture(320, 180, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    for (const ClipFile &clip : clips)
        ClipStoreTestAccess::setThumbnail(store, clip.id, picture);
}

void benchScrolling()
{
    ContentView view;
    view.resize(1240, 1100);
    view.show();
    // The thumbnails come after the seeding because they are keyed by the ids the seed returns.
    const QList<ClipFile> clips = SeededClips::seed(*view.store(), clipCount);
    giveThumbnails(*view.store(), clips);
    // List mode is turned on only once clips and thumbnails exist. The settle lets it lay out
    // before the scroll bar's range is read.
    view.setIsListView(true);
    settle();
    ListRowsView *rows = view.listMode()->rows();
    QScrollBar *bar = rows->verticalScrollBar();

    // A frame at a place not painted before: every row's thumbnail is scaled for the first time.
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) {
        // The range is cut into 61 parts, so the 60 frames sit at 1/61 to 60/61 of it and never at
        // the very top or bottom. With a maximum of 61000, frame 0 sits at 1000.
        bar->setValue(bar->maximum() * (i + 1) / 61);
        QElapsedTimer timer;
        timer.start();
        // repaint() paints at once rather than posting an event, so the timer covers the whole
        // paint of the frame.
        rows->viewport()->repaint();
        frames.push_back(msSince(timer));
    }
    // The same frames again, thumbnails already at the row's size.
    std::vector<double> warm;
    for (int i = 0; i < 60; ++i) {
        // These are the same 60 positions as the first pass, in the same order.
        bar->setValue(bar->maximum() * (i + 1) / 61);
        QElapsedTimer timer;
        timer.start();
        rows->viewport()->repaint();
        warm.push_back(msSince(timer));
    }

    std::vector<double> wheelRuns;
    for (int run = 0; run < 5; ++run) {
        // Each of the five runs starts at its own sixth of the range, from the top down to 4/6.
        bar->setValue(bar->maximum() * run / 6);
        settle();
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; step < 100; ++step) {
            const QPointF at = rows->viewport()->rect().center();
            // An angle delta of -120 is one standard wheel notch downwards. The event goes
            // straight to the viewport and each step is repainted at once, so the run times the
            // scroll and the paint together.
            QWheelEvent wheel(at, rows->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(rows->viewport(), &wheel);
            rows->viewport()->repaint();
        }
        wheelRuns.push_back(msSince(timer));
    }

    // A selection change runs the window's refresh and marks the rows for repainting.
    std::vector<double> refreshes;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each call selects a different single clip (clips 0 to 29), so every call is a real
        // change.
        view.store()->setSelectedIDs({clips[i].id});
        refreshes.push_back(msSince(timer));
    }

    view.setAutoModeEnabled(true);
    settle();
    std::vector<double> autoModeRefreshes;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        // With Auto-Mode on, the store change being timed is setting the hover images to an empty
        // set.
        view.store()->setHoverImages({});
        autoModeRefreshes.push_back(msSince(timer));
    }

    std::printf("list paint, scrolled frame (new rows):  median %.2f ms  (target < 8 ms)\n", median(frames));
    std::printf("list paint, scrolled frame (seen rows): median %.2f ms\n", median(warm));
    std::printf("100 wheel steps with repaint:            median %.0f ms  (target < 1600 ms)\n", median(wheelRuns));
    std::printf("window refresh at %d clips, list mode:  median %.3f ms  (target < 5 ms)\n", clipCount,
                median(refreshes));
    std::printf("window refresh at %d clips, Auto-Mode:  median %.3f ms  (target < 5 ms)\n", clipCount,
                median(autoModeRefreshes));
}

void benchFitting()
{
    QList<ClipFile> clips;
    for (int i = 0; i < clipCount; ++i)
        clips.append(SeededClips::make(i, QStringLiteral("/media/card/DCIM/%1CANON").arg(100 + i / 500)));
    std::vector<double> times;
    // 21 rounds give an odd count, so the median is the 11th time.
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ListColumnWidths widths = ListColumnFitting::fitted(clips, ListColumnWidths());
        times.push_back(msSince(timer));
        // A lens column of 50 or less counts as a failed fit and aborts, so a fast but wrong fit
        // is never reported.
        if (widths[ListColumnWidths::lens] <= 50)
            std::abort();
    }
    // Names outside plain Latin take the segmenting path.
    for (ClipFile &clip : clips)
        clip.originalName = QStringLiteral("Café_ｶﾒﾗ_\u00e9\u0301_") + clip.originalName;
    std::vector<double> segmented;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The widths are discarded; only the time of the segmenting path is kept.
        ListColumnFitting::fitted(clips, ListColumnWidths());
        segmented.push_back(msSince(timer));
    }
    std::printf("column fitting, %d clips:             median %.2f ms  (target < 20 ms)\n", clipCount, median(times));
    std::printf("column fitting, non-Latin names:         median %.2f ms\n", median(segmented));
}

void benchLoadEnd()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/plivondo-bench-XXXXXX"));
    const QString card = dir.path() + QStringLiteral("/Client_Shoot_Day1");
    for (int f = 0; f < 100; ++f) {
        const QString folder = card + QStringLiteral("/Card%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        // Each of the 100 folders gets clipCount / 100 = 100 files, named C0000 to C0099.
        for (int i = 0; i < clipCount / 100; ++i) {
            QFile file(folder + QStringLiteral("/C%1.mov").arg(i, 4, 10, QLatin1Char('0')));
            // The files only need to exist. They are left empty and close when the QFile leaves
            // scope.
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot create files");
        }
    }
    std::vector<double> reactions;
    for (int run = 0; run < 5; ++run) {
        // A fresh view each run, so every load starts on an empty store.
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        view.setIsListView(true);
        view.setAutoModeEnabled(true);
        settle();
        // From the store's last change while loading (all clips appended) to the end of the
        // load's signal: the window's whole reaction to the end of the load.
        QElapsedTimer lastLoadingChange;
        // Every change made while loading restarts the timer, so when loadFinished fires, the
        // timer counts from the last such change.
        QObject::connect(view.store(), &ClipStore::changed, &view, [&] {
            if (view.store()->isLoading())
                lastLoadingChange.start();
        });
        QEventLoop loop;
        QObject::connect(view.store(), &ClipStore::loadFinished, &loop, [&] {
            reactions.push_back(msSince(lastLoadingChange));
            loop.quit();
        });
        view.store()->importURLs({card}, true);
        loop.exec();
        view.stopCountdown();
        // After the Auto-Mode batch, every clip must carry a prefix; any count short of clipCount
        // stops the benchmark.
        if (view.store()->prefixes().size() != clipCount)
            qFatal("the batch did not tag every clip");
    }
    std::printf("end of a %d-clip Auto-Mode load:      median %.2f ms  (target < 50 ms)\n", clipCount,
                median(reactions));
}

} // namespace

int main(int argc, char *argv[])
{
    // This overwrites any value already set, before QApplication is built, because the platform is
    // chosen at construction.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // Every inspection returns a default Inspection, so the loads time the store and the window
    // rather than any reading of the empty files.
    ClipStore::setInspectorForTesting([](const QString &, ClipFileType, bool) { return ClipStore::Inspection{}; });
    benchScrolling();
    benchFitting();
    benchLoadEnd();
    return 0;
}
