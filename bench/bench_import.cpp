// Imports 5,000 empty files spread over 200 folders and prints the wall time and peak memory.
// Usage: bench_import [--inspect] [files-per-folder] [folders]
// Without --inspect the media inspection is stood in for, so the figure is the store's own work
// (walk, workers, in-order results, bookkeeping); with it every empty file also runs the probes
// and the thumbnail chain, which on files without media means every fallback and its tools.

#include "ClipStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool inspect = args.removeAll(QStringLiteral("--inspect")) > 0;
    const int perFolder = args.size() > 0 ? args.at(0).toInt() : 25;
    const int folders = args.size() > 1 ? args.at(1).toInt() : 200;
    if (!inspect)
        ClipStore::setInspectorForTesting([](const QString &, ClipFileType, bool) { return ClipStore::Inspection{}; });

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/plivondo-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString root = dir.path() + QStringLiteral("/Shoot_Day1");
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/Card%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < perFolder; ++i) {
            QFile file(folder + QStringLiteral("/C%1.mov").arg(i, 4, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    const int total = perFolder * folders;
    const long rssBefore = peakRssKiB();

    QElapsedTimer walkTimer;
    walkTimer.start();
    const int found = int(ClipStore::collectSupportedFiles({root}).size());
    const qint64 walkMs = walkTimer.elapsed();

    ClipStore store;
    QEventLoop loop;
    QObject::connect(&store, &ClipStore::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    store.importURLs({root}, false);
    if (store.isLoading())
        loop.exec();
    const qint64 importMs = timer.elapsed();

    std::printf("media inspection:       %s\n", inspect ? "real" : "stood in for");
    std::printf("files created:          %d in %d folders\n", total, folders);
    std::printf("walk (collect) alone:   %lld ms, %d items\n", static_cast<long long>(walkMs), found);
    std::printf("import wall time:       %lld ms, %lld clips\n", static_cast<long long>(importMs),
                static_cast<long long>(store.clips().size()));
    std::printf("peak RSS before import: %ld KiB\n", rssBefore);
    std::printf("peak RSS after import:  %ld KiB\n", peakRssKiB());
    return store.clips().size() == total ? 0 : 2;
}
