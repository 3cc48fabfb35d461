// Runs that overlap, over many seeds: moves across two filesystems, renames, prefix and suffix
// removals, restores and re-imports with short event-loop gaps between them (see
// tests/support/OverlapStress.h). Prints, over all seeds, how many user files were lost, doubled
// or changed, how many temporary files were left and how many list entries were wrong, and the
// seeds that failed, on standard error (standard output carries the store's log lines). Usage: bench_overlap_stress [seeds=1000] [first seed=1]
// [undo-any-time], the last to press undo also right behind any step, whatever runs then.

#include "support/OverlapStress.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 1000;
    const quint32 first = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 1;
    const OverlapMode mode = argc > 3 && QByteArray(argv[3]) == "undo-any-time" ? OverlapMode::undoAnyTime
                                                                                 : OverlapMode::mixed;
    OverlapVolumes volumes;
    if (!volumes.isValid())
        qFatal("no folders for the stress");
    std::fprintf(stderr, "bench_overlap_stress: %d seeds from %u%s, second volume: %s\n", seeds, first,
                mode == OverlapMode::undoAnyTime ? ", undo at any time" : "", qPrintable(volumes.description()));
    OverlapOutcome total;
    QList<quint32> failed;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < seeds; ++i) {
        const quint32 seed = first + quint32(i);
        const OverlapOutcome outcome = runOverlapSeed(seed, volumes, mode);
        total.lost += outcome.lost;
        total.doubled += outcome.doubled;
        total.changed += outcome.changed;
        total.temporaries += outcome.temporaries;
        total.wrongEntries += outcome.wrongEntries;
        if (!outcome.clean()) {
            failed.append(seed);
            std::fprintf(stderr, "  seed %u:%s\n", seed, outcome.hung ? " hung" : "");
            for (const QString &note : outcome.notes)
                std::fprintf(stderr, "    %s\n", qPrintable(note));
            std::fflush(stderr);
        }
    }
    std::fprintf(stderr, "  %d seeds in %.1f s: %d lost, %d doubled, %d changed, %d temporary files left, "
                "%d wrong list entries, %d seeds failed\n",
                seeds, timer.elapsed() / 1000.0, total.lost, total.doubled, total.changed, total.temporaries,
                total.wrongEntries, int(failed.size()));
    return failed.isEmpty() ? 0 : 1;
}
