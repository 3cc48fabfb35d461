/*
 * Measures each gap between ticks of a 10 ms timer on the watched thread by sampling four clocks
 * at every tick: wall time since start(), the thread's processor time, its run-queue wait from
 * Linux's schedstat, and the idle time that the dispatcher's aboutToBlock and awake signals add
 * up. gapTo() turns two samples into a Gap whose parts are clamped to fit its wall time, and
 * tick() keeps the largest figures. start() has to come before the gesture, and stop() takes a
 * last tick before the timer halts.
 */
#include "StallWatchdog.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <ctime>

namespace {

constexpr int intervalMs = 10;
constexpr qint64 nsPerMs = 1000000;

// The calling thread's processor time only, 0 when the call fails.
qint64 threadRunNs()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds the calling thread has spent runnable but waiting for a core; -1 where unknown.
qint64 runQueueWaitNs()
{
    // Linux: "<ns on a core> <ns runnable but waiting> <slices>" for the calling thread.
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : -1;
    // -1 when the file is missing or its field does not parse, which callers treat as no queue
    // wait.
    return ok ? waited : -1;
}

} // namespace

StallWatchdog::StallWatchdog(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StallWatchdog::tick);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // Direct connections run the handlers inside the dispatcher just as it sleeps and wakes;
        // queued ones would run only after the wakeup. Without a dispatcher no idle time is
        // recorded, and sleeps count as blocked.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &StallWatchdog::aboutToBlock,
                Qt::DirectConnection);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &StallWatchdog::awake, Qt::DirectConnection);
    }
}

void StallWatchdog::start()
{
    m_largest = 0;
    m_largestWall = 0;
    m_busiest = {};
    m_ticks = 0;
    m_clock.start();
    m_idleNs = 0;
    // -1, so that an awake not preceded by aboutToBlock in this run adds nothing.
    m_blockWallNs = -1;
    m_last = sample();
    m_timer.start();
}

void StallWatchdog::stop()
{
    if (!m_timer.isActive())
        return;
    // A last tick closes the gap since the previous one, so figures read after stop() include it.
    tick();
    m_timer.stop();
}

qint64 StallWatchdog::largestGapMs() const
{
    // While running, the gap still open up to now counts as well without being stored.
    if (m_timer.isActive())
        return std::max(m_largest, gapTo(sample()).unqueuedNs() / nsPerMs);
    return m_largest;
}

qint64 StallWatchdog::largestBusyMs() const
{
    qint64 busiest = m_busiest.busyNs();
    if (m_timer.isActive())
        busiest = std::max(busiest, gapTo(sample()).busyNs());
    return busiest / nsPerMs;
}

QString StallWatchdog::busiestGap() const
{
    const auto ms = [](qint64 ns) { return QString::number(double(ns) / nsPerMs, 'f', 1); };
    return QStringLiteral("%1 ms busy (%2 ms running, %3 ms blocked) in a gap of %4 ms (%5 ms waiting for a core, "
                          "%6 ms idle) ending %7 ms after the start")
        .arg(ms(m_busiest.busyNs()), ms(m_busiest.runNs), ms(m_busiest.blockedNs()), ms(m_busiest.wallNs),
             ms(m_busiest.queuedNs), ms(m_busiest.idleNs), ms(m_busiest.endNs));
}

void StallWatchdog::turnFor(int ms)
{
    QEventLoop loop;
    // A nested event loop lets the dispatcher sleep and fire aboutToBlock and awake, so the wait
    // counts as idle.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool StallWatchdog::turnUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Checked once before and once after the loop, so a condition met at the start or right at the
    // timeout reports true.
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void StallWatchdog::tick()
{
    const Sample now = sample();
    const Gap gap = gapTo(now);
    m_largestWall = std::max(m_largestWall, gap.wallNs / nsPerMs);
    m_largest = std::max(m_largest, gap.unqueuedNs() / nsPerMs);
    // The busiest gap is chosen by busy time, not by wall time.
    if (gap.busyNs() > m_busiest.busyNs())
        m_busiest = gap;
    m_last = now;
    ++m_ticks;
}

void StallWatchdog::aboutToBlock()
{
    if (!m_timer.isActive())
        return;
    m_blockWallNs = m_clock.nsecsElapsed();
    m_blockQueuedNs = runQueueWaitNs();
}

void StallWatchdog::awake()
{
    if (m_blockWallNs < 0)
        return;
    const qint64 wall = m_clock.nsecsElapsed() - m_blockWallNs;
    const qint64 queuedNow = runQueueWaitNs();
    const qint64 queued = (queuedNow >= 0 && m_blockQueuedNs >= 0) ? queuedNow - m_blockQueuedNs : 0;
    // Idle is the sleep less its queue wait, never below zero: an 8 ms sleep with 1 ms waiting for
    // a core after the wakeup adds 7 ms.
    m_idleNs += std::max<qint64>(0, wall - queued);
    m_blockWallNs = -1;
}

StallWatchdog::Gap StallWatchdog::gapTo(const Sample &now) const
{
    Gap gap;
    gap.wallNs = now.wallNs - m_last.wallNs;
    gap.endNs = now.wallNs;
    // A missing schedstat reading on either side counts as no queue wait.
    const qint64 queued = (now.queuedNs >= 0 && m_last.queuedNs >= 0) ? now.queuedNs - m_last.queuedNs : 0;
    gap.queuedNs = std::clamp<qint64>(queued, 0, gap.wallNs);
    gap.runNs = std::clamp<qint64>(now.runNs - m_last.runNs, 0, gap.unqueuedNs());
    // The clamps nest the parts, queued within wall, run within the rest and idle within what
    // remains, so blockedNs() is never negative. Example: wall 30, queued 10, run 12, idle 5 give
    // 3 blocked and 15 busy.
    gap.idleNs = std::clamp<qint64>(now.idleNs - m_last.idleNs, 0, gap.unqueuedNs() - gap.runNs);
    return gap;
}

StallWatchdog::Sample StallWatchdog::sample() const
{
    Sample s;
    s.wallNs = m_clock.nsecsElapsed();
    s.runNs = threadRunNs();
    s.queuedNs = runQueueWaitNs();
    s.idleNs = m_idleNs;
    return s;
}
