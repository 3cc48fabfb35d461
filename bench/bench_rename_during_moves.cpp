// The window's largest stall while "Rename Files on Disk" renames 1,000 tagged files during a
// move of 2,000 other clips (each with a sidecar) to /dev/shm, another volume (else another
// folder). A 10 ms watchdog on the GUI thread records the largest gap, with and without the time
// spent waiting for a core. One run, offscreen, list mode.

#include "ClipStore.h"
#include "ContentView.h"

#include "support/ClipStoreTestAccess.h"
#include "support/StallWatchdog.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int renamedCount = 1000;
constexpr int movingCount = 2000;

// Writes a one-byte file and stops the program through qFatal if it cannot.
void makeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x", 1) != 1)
        qFatal("cannot create %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the window is created on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    // Moving to /dev/shm when it is writable makes the move cross volumes; otherwise it only
    // changes folder under the system temporary path.
    QTemporaryDir otherDir(shm ? QStringLiteral("/dev/shm/bench-XXXXXX") : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid() || !otherDir.isValid())
        qFatal("no folders");
    const QString from = dir.path() + QStringLiteral("/MoveA");
    const QString to = otherDir.path();
    QDir().mkpath(from);

    ContentView view;
    showAtIdealSize(view);
    view.setIsListView(true);
    ClipStore &store = *view.store();

    QHash<QUuid, QString> prefixes;
    // The 1,000 files are spread 100 per folder; for example, i = 257 gives Card2/A002C057.MOV.
    for (int i = 0; i < renamedCount; ++i) {
        const QString folder = dir.path() + QStringLiteral("/Card%1").arg(i / 100);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/A%1C%2.MOV").arg(i / 100, 3, 10, QLatin1Char('0')).arg(i % 100, 3, 10, QLatin1Char('0'));
        makeFile(path);
        // Only these clips get a prefix, so only they are renamed.
        prefixes.insert(ClipStoreTestAccess::add(store, path).id, QStringLiteral("DAY2"));
    }
    QSet<QUuid> moving;
    // Each moving clip, B00000 to B01999, has an XML sidecar next to it, but only the MOV is added
    // to the store.
    for (int i = 0; i < movingCount; ++i) {
        const QString base = from + QStringLiteral("/B%1").arg(i, 5, 10, QLatin1Char('0'));
        makeFile(base + QStringLiteral(".MOV"));
        makeFile(base + QStringLiteral(".XML"));
        moving.insert(ClipStoreTestAccess::add(store, base + QStringLiteral(".MOV")).id);
    }
    store.setPrefixes(prefixes);
    // Lets the window settle after the additions before the watchdog starts.
    QTest::qWait(200);

    StallWatchdog watchdog;
    watchdog.start();
    QElapsedTimer timer;
    timer.start();
    // The move starts first, and after 20 ms the rename starts, so the rename overlaps the move.
    store.moveClips(moving, to);
    QTest::qWait(20);
    store.renameFilesOnDisk();
    // Short waits keep the GUI event loop turning, so the watchdog ticks and the rename can
    // progress.
    while (store.isRenaming())
        QTest::qWait(2);
    const double renameMs = timer.nsecsElapsed() / 1e6;
    // Sampled the moment the rename ends, to report whether the move outlasted it.
    const bool movesStillRunning = store.isProcessing();
    while (store.isProcessing())
        QTest::qWait(5);
    // Both times count from the start of the move.
    const double movesMs = timer.nsecsElapsed() / 1e6;
    watchdog.stop();

    const int renamedFiles = int(store.renameHistory().size());
    std::printf("bench_rename_during_moves: %d tagged files renamed while %d clips with sidecars move to %s\n",
                renamedCount, movingCount, shm ? "/dev/shm" : "another folder");
    std::printf("  renamed: %d files in %.1f ms from the start of the move (which %s), the move ended after %.1f ms\n",
                renamedFiles, renameMs, movesStillRunning ? "went on" : "had ended", movesMs);
    std::printf("  largest GUI stall: %lld ms (wall-clock %lld ms, %d ticks)\n", watchdog.largestGapMs(),
                watchdog.largestWallGapMs(), watchdog.ticks());
    // The status reflects only the rename count; for example, 998 renamed files gives 1.
    return renamedFiles == renamedCount ? 0 : 1;
}
