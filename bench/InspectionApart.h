#pragma once

#include "ClipStore.h"
#include "support/PeakMemory.h"
#include "support/ProcessorClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

// Inspections measured in a process of their own, where no heap kept from earlier work hides
// what they cost: the benchmark runs itself again with "--inspect KIND NAME FILE...", and that
// process prints one line of figures on standard error (the inspection's log lines go to its
// standard output, which is dropped).

// The columns of those lines.
inline void printInspectionHeader(const char *title)
{
    std::printf("%-44s %10s %10s %10s %8s %10s  %s\n", title, "wall ms", "CPU ms", "child CPU", "max MiB", "child MiB",
                "facts");
    std::fflush(stdout);
}

// In the process of its own: the files inspected as an import does them, one alone on this
// thread, several side by side on an import's number of threads.
inline int inspectHere(ClipFileType kind, const QString &name, const QStringList &paths)
{
    PeakMemory memory;
    if (!memory.start())
        return 1;
    ProcessorClock processor;
    processor.start();
    QElapsedTimer clock;
    clock.start();
    ClipStore::Inspection facts;
    if (paths.size() == 1) {
        facts = ClipStore::inspectFile(paths.first(), kind, true);
    } else {
        QThreadPool pool;
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        QtConcurrent::blockingMap(&pool, paths, [kind](const QString &path) { ClipStore::inspectFile(path, kind, true); });
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const long childMs = (children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 1000
        + (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1000;
    const QString picture = facts.thumbnail.isNull() ? QStringLiteral("no picture") : QStringLiteral("a picture");
    const QString told = paths.size() > 1 ? QString()
        : kind == ClipFileType::image     ? facts.resolution + QStringLiteral(", ") + picture
                                          : QStringLiteral("%1, %2 fps, %3, %4").arg(facts.resolution, facts.fps, facts.duration, picture);
    std::fprintf(stderr, "%-44s %10.0f %10lld %10ld %8lld %10ld  %s\n", qPrintable(name), clock.nsecsElapsed() / 1e6,
                 (long long)processor.elapsed(), childMs, (long long)(memory.growth() >> 20), children.ru_maxrss >> 10,
                 qPrintable(told));
    return 0;
}

// What the benchmark's main calls first: true, with *exitCode set, when this is such a process.
inline bool inspectingApart(int *exitCode)
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5 || arguments.at(1) != QLatin1String("--inspect"))
        return false;
    const ClipFileType kind = arguments.at(2) == QLatin1String("image") ? ClipFileType::image : ClipFileType::video;
    *exitCode = inspectHere(kind, arguments.at(3), arguments.mid(4));
    return true;
}

// Runs the inspection in a process of its own and waits for its line.
inline bool inspectApart(ClipFileType kind, const QString &name, const QStringList &paths)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    const QString kindName = kind == ClipFileType::image ? QStringLiteral("image") : QStringLiteral("video");
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--inspect"), kindName, name} + paths);
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}
