// Imports 5,000 empty files spread over 200 folders and prints the wall time and peak memory.
// Usage: bench_import [--inspect] [files-per-folder] [folders]
// Without --inspect the media inspection is stood in for, so the figure is the store's own work
// (walk, workers, in-order results, bookkeeping); with it every empty file also runs the probes
// and the thumbnail chain, which on files without media means every fallback and its tools.
//
// Usage: bench_import --clips [count] >/dev/null   (figures on stderr, the log lines on stdout)
// The window (offscreen) imports 10,000 real clips (1 s, 320x240 H.264, each a file of its own)
// with the real inspection, and a 10 ms precise timer records the GUI thread's largest stall from
// the drop until the grid shows them.

#include "ClipStore.h"
#include "ContentView.h"
#include "Plivondo2App.h"
#include "support/MediaFixtures.h"
#include "support/StallWatchdog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The GUI thread's own CPU time between two ticks of a 10 ms precise timer, at its largest: the
// longest stretch of work that held the thread, as a quiet machine would show it. On a loaded
// machine the watchdog's wall-clock gaps also hold time the thread lost to the scheduler. The
// longest gap is also taken apart: time on a core, time waiting for one, and the rest, when the
// thread slept (a lock, a page fault that waited on another thread's mapping, a blocking call).
class BusyMeter : public QObject
{
public:
    struct Gap
    {
        double atMs = 0;  // since start, at the gap's end
        double wallMs = 0;
        double cpuMs = 0;
        double queuedMs = 0;
        double blockedMs() const { return std::max(0.0, wallMs - cpuMs - queuedMs); }
    };

    BusyMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BusyMeter::tick);
    }
    void start()
    {
        m_last = threadCpuMs();
        m_first = m_last;
        m_lastQueued = queuedMs();
        m_clock.start();
        m_lastWall = 0;
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double largestMs() const { return m_largest; }
    // The same, leaving out the stretch that held the call measured by cpuOf.
    double largestOtherMs() const { return m_largestOther; }
    // The gap with the most time not spent waiting for a core.
    const Gap &largestStall() const { return m_stall; }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // The thread's CPU time in a call made on it.
    template<typename Call>
    double cpuOf(Call call)
    {
        const double before = threadCpuMs();
        call();
        m_excluded = threadCpuMs() - before;
        return m_excluded;
    }
    double totalMs() const { return m_last - m_first; }

private:
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    // Linux: the second field of the thread's schedstat is its time runnable but off a core.
    static double queuedMs()
    {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return 0;
        return stats.readAll().simplified().split(' ').value(1).toDouble() / 1e6;
    }
    void tick()
    {
        const double now = threadCpuMs();
        const double queued = queuedMs();
        const double wall = elapsedMs();
        const Gap gap{wall, wall - m_lastWall, now - m_last, queued - m_lastQueued};
        if (gap.wallMs - gap.queuedMs > m_stall.wallMs - m_stall.queuedMs)
            m_stall = gap;
        m_largest = std::max(m_largest, now - m_last);
        m_largestOther = std::max(m_largestOther, now - m_last - std::exchange(m_excluded, 0.0));
        m_last = now;
        m_lastQueued = queued;
        m_lastWall = wall;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_first = 0, m_last = 0, m_largest = 0, m_largestOther = 0, m_excluded = 0;
    double m_lastQueued = 0, m_lastWall = 0;
    Gap m_stall;
};

int importClipsIntoTheWindow(int count, const QString &root)
{
    const QString folder = root + QStringLiteral("/A001");
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/C00000.MOV");
    if (!MediaFixtures::videoClip(first, 1, 320, 240, {"-c:v", "libx264", "-pix_fmt", "yuv420p"})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    for (int i = 1; i < count; ++i)
        if (!QFile::copy(first, folder + QStringLiteral("/C%1.MOV").arg(i, 5, 10, QLatin1Char('0'))))
            return 1;

    ContentView view;
    view.resize(1240, 1100);
    view.show();
    // The event loop runs as the application's does: it sleeps until there is work.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();

    StallWatchdog watchdog;
    watchdog.start();
    BusyMeter busy;
    busy.start();
    QElapsedTimer clock;
    clock.start();
    qint64 dropMs = 0, loadMs = 0;
    double dropCpuMs = 0;
    QObject::connect(view.store(), &ClipStore::loadFinished, &loop, [&] {
        loadMs = clock.elapsed();
        // The grid then shows the first screenful of the new clips.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(0, &loop, [&] {
        dropCpuMs = busy.cpuOf([&] { view.store()->importURLs({folder}, false); });
        dropMs = clock.elapsed();
    });
    loop.exec();
    watchdog.stop();
    busy.stop();

    std::fprintf(stderr, "clips imported into the window: %lld of %d (1 s 320x240 H.264 MOV); %d cores, load average %.1f\n",
                static_cast<long long>(view.store()->clips().size()), count, QThread::idealThreadCount(),
                loadAverage());
    std::fprintf(stderr, "drop handled in %lld ms (%.1f ms CPU), loaded in %lld ms\n", static_cast<long long>(dropMs), dropCpuMs,
                static_cast<long long>(loadMs));
    std::fprintf(stderr, "largest GUI stall from the drop to 0.5 s after the load: %lld ms (%lld ms wall, waits for a core "
                "included)\n",
                static_cast<long long>(watchdog.largestGapMs()), static_cast<long long>(watchdog.largestWallGapMs()));
    std::fprintf(stderr,
                 "largest GUI-thread CPU between two ticks: %.1f ms (%.1f ms outside the drop); GUI-thread CPU in all "
                 "%.0f ms (%.1f us per clip)\n",
                 busy.largestMs(), busy.largestOtherMs(), busy.totalMs(), busy.totalMs() * 1000.0 / count);
    const BusyMeter::Gap &stall = busy.largestStall();
    std::fprintf(stderr,
                 "the longest gap but for waits for a core: %.1f ms wall, %.1f ms on a core, %.1f ms waiting for one, "
                 "%.1f ms asleep; %.0f ms after the drop (the load ended at %lld ms)\n",
                 stall.wallMs, stall.cpuMs, stall.queuedMs, stall.blockedMs(), stall.atMs, static_cast<long long>(loadMs));
    std::fprintf(stderr, "peak memory: %.1f MB, %.1f KB per clip\n", peakRssKiB() / 1024.0,
                 double(peakRssKiB()) / count);
    return view.store()->clips().size() == count ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Plivondo2App::applyLook(app);
    QStringList args = app.arguments().mid(1);
    const bool inspect = args.removeAll(QStringLiteral("--inspect")) > 0;
    const bool clips = args.removeAll(QStringLiteral("--clips")) > 0;

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/plivondo-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    if (clips)
        return importClipsIntoTheWindow(args.size() > 0 ? args.at(0).toInt() : 10000, dir.path());

    const int perFolder = args.size() > 0 ? args.at(0).toInt() : 25;
    const int folders = args.size() > 1 ? args.at(1).toInt() : 200;
    if (!inspect)
        ClipStore::setInspectorForTesting([](const QString &, ClipFileType, bool) { return ClipStore::Inspection{}; });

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
