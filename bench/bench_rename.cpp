// Renames 10,000 tagged files through the store and writes their folders' reports, then does
// the same number of bare renameat2 calls on a fresh set of files, and prints both times and
// their ratio (median of three rounds each).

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
#include <QTimer>

#include <cstdio>

namespace {

// Ten folders of 1,000 files each.
constexpr int fileCount = 10000;
constexpr int folderCount = 10;

// Creates Card0 to Card9 under root, each holding 1,000 one-byte files such as Card3/A003C042.MOV,
// and returns their paths in creation order; any failure stops the program through qFatal.
QStringList makeFiles(const QString &root)
{
    QStringList paths;
    for (int f = 0; f < folderCount; ++f) {
        const QString folder = root + QStringLiteral("/Card%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < fileCount / folderCount; ++i) {
            const QString path = folder + QStringLiteral("/A%1C%2.MOV").arg(f, 3, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0'));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("x", 1) != 1)
                qFatal("cannot create %s", qPrintable(path));
            paths.append(path);
        }
    }
    return paths;
}

// Works on a fresh temporary folder, so each round starts from unrenamed files.
double storeRound()
{
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir.path());
    ClipStore store;
    QHash<QUuid, QString> prefixes;
    QHash<QUuid, QString> suffixes;
    for (const QString &path : paths) {
        // Every clip gets the prefix DAY2 and the suffix CAMB, the same names bareRound targets.
        const QUuid id = ClipStoreTestAccess::add(store, path).id;
        prefixes.insert(id, QStringLiteral("DAY2"));
        suffixes.insert(id, QStringLiteral("CAMB"));
    }
    store.setPrefixes(prefixes);
    store.setSuffixes(suffixes);

    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    // The quit is connected before the rename starts and fires only on a change after renaming has
    // ended; if the rename is already over when the call returns, the loop is never entered.
    QObject::connect(&store, &ClipStore::changed, &loop, [&] {
        if (!store.isRenaming())
            loop.quit();
    });
    store.renameFilesOnDisk();
    if (store.isRenaming())
        loop.exec();
    // The reports without the run's 1.5 s pause before them.
    store.writeDueFolderReports();
    const double ms = timer.nsecsElapsed() / 1e6;

    // The store must hold no clips afterwards and record one history entry per file; anything else
    // aborts.
    if (!store.clips().isEmpty() || store.renameHistory().size() != fileCount)
        qFatal("not every file was renamed");
    // Each Card folder must end up with exactly one CSV report.
    for (int f = 0; f < folderCount; ++f) {
        if (QDir(dir.path() + QStringLiteral("/Card%1").arg(f)).entryList({QStringLiteral("*.csv")}).size() != 1)
            qFatal("report missing");
    }
    return ms;
}

double bareRound()
{
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir.path());
    QList<QByteArray> from;
    QList<QByteArray> to;
    for (const QString &path : paths) {
        from.append(QFile::encodeName(path));
        to.append(QFile::encodeName(FileName::parentFolder(path) + QStringLiteral("/DAY2_")
                                    + FileName::baseName(FileName::lastComponent(path)) + QStringLiteral("_CAMB.MOV")));
    }
    return timeBareRenames(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<double> store;
    QList<double> bare;
    // The store and bare rounds alternate, and each one creates its own files.
    for (int round = 0; round < 3; ++round) {
        store.append(storeRound());
        bare.append(bareRound());
    }
    const double s = median(store);
    const double b = median(bare);
    std::printf("bench_rename: %d files in %d folders\n", fileCount, folderCount);
    std::printf("  store rename + reports: %.1f ms (median of 3)\n", s);
    std::printf("  bare renameat2 loop:    %.1f ms (median of 3)\n", b);
    // For example, 300 ms against 100 ms prints 3.00.
    std::printf("  ratio:                  %.2f\n", s / b);
    return 0;
}
