// Moves 10,000 clips, each with a sidecar file beside it, out of one folder through the store
// and waits for the run to end; then does bare renameat2 calls for the same files (clips and
// sidecars) on a fresh set, and prints both times and their ratio (median of three rounds each).
// The undo of the store's move is timed as well.

#include "ClipStore.h"
#include "FileName.h"

#include "support/ClipStoreTestAccess.h"

#include "BareRenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Not const, so main can replace the default with its first argument before any round builds
// files.
int fileCount = 10000;

// The clips and their sidecars in root/Card; returns the clips' paths.
QStringList makeFiles(const QString &root)
{
    const QString folder = root + QStringLiteral("/Card");
    QDir().mkpath(folder);
    QDir().mkpath(root + QStringLiteral("/Day2"));
    QStringList clips;
    for (int i = 0; i < fileCount; ++i) {
        // i / 1000 gives the group and i % 1000 the number, so i = 1234 gives A001C234. For 10,000
        // clips the names run from A000C000 to A009C999.
        const QString base = folder + QStringLiteral("/A%1C%2").arg(i / 1000, 3, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'));
        for (const QString &path : {base + QStringLiteral(".MOV"), base + QStringLiteral("M01.XML")}) {
            QFile file(path);
            // Each file gets one byte so that none is empty; any failure to create or write one
            // aborts.
            if (!file.open(QIODevice::WriteOnly) || file.write("x", 1) != 1)
                qFatal("cannot create %s", qPrintable(path));
        }
        clips.append(base + QStringLiteral(".MOV"));
    }
    return clips;
}

void waitUntilIdle(ClipStore &store)
{
    // The early return matters: a loop started after the run had ended would wait for a changed
    // signal that never comes.
    if (!store.isProcessing())
        return;
    QEventLoop loop;
    QObject::connect(&store, &ClipStore::changed, &loop, [&] {
        if (!store.isProcessing())
            loop.quit();
    });
    loop.exec();
}

struct StoreTimes
{
    double move = 0;
    double undo = 0;
};

StoreTimes storeRound()
{
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir.path());
    ClipStore store;
    QSet<QUuid> ids;
    for (const QString &path : paths)
        ids.insert(ClipStoreTestAccess::add(store, path).id);
    const QString destination = dir.path() + QStringLiteral("/Day2");

    StoreTimes times;
    QElapsedTimer timer;
    timer.start();
    store.moveClips(ids, destination);
    // The move time includes the wait until the store stops processing, so it covers the whole
    // run.
    waitUntilIdle(store);
    times.move = timer.nsecsElapsed() / 1e6;
    // The destination must hold clips and sidecars, 2 × fileCount files, and the undo stack must
    // hold exactly one entry, so the whole move counts as a single step.
    if (QDir(destination).entryList(QDir::Files).size() != 2 * fileCount || store.moveUndoStack().size() != 1)
        qFatal("not every file was moved");

    timer.restart();
    store.undoLastMove();
    waitUntilIdle(store);
    times.undo = timer.nsecsElapsed() / 1e6;
    // After the undo the destination must be empty again.
    if (!QDir(destination).entryList(QDir::Files).isEmpty())
        qFatal("not every file was moved back");
    return times;
}

double bareRound()
{
    QTemporaryDir dir;
    // The bare round builds its own fresh set in a new temporary folder, apart from the store
    // round's files.
    const QStringList clips = makeFiles(dir.path());
    QList<QByteArray> from;
    QList<QByteArray> to;
    const QString card = dir.path() + QStringLiteral("/Card");
    const QString destination = dir.path() + QStringLiteral("/Day2/");
    // The listing takes both the .MOV and the .XML files, 2 × fileCount pairs, and each keeps its
    // name in Day2.
    for (const QString &name : QDir(card).entryList(QDir::Files)) {
        from.append(QFile::encodeName(card + QLatin1Char('/') + name));
        to.append(QFile::encodeName(destination + name));
    }
    return timeBareRenames(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        fileCount = std::atoi(argv[1]);
    QList<double> moves;
    QList<double> undos;
    QList<double> bare;
    // Each round runs the store first and then the bare loop, each in its own temporary folder,
    // which is removed when that call returns.
    for (int round = 0; round < 3; ++round) {
        const StoreTimes times = storeRound();
        moves.append(times.move);
        undos.append(times.undo);
        bare.append(bareRound());
    }
    const double m = median(moves);
    const double b = median(bare);
    std::printf("bench_move: %d clips, each with one sidecar, out of one folder\n", fileCount);
    std::printf("  store move:              %.1f ms (median of 3)\n", m);
    std::printf("  store undo:              %.1f ms (median of 3)\n", median(undos));
    std::printf("  bare renameat2 loop:     %.1f ms (median of 3, %d files)\n", b, 2 * fileCount);
    // A ratio above 1 means the store's move took longer than the bare renames of the same files.
    std::printf("  ratio move / bare:       %.2f\n", m / b);
    return 0;
}
