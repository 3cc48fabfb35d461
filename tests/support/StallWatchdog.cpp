#include "StallWatchdog.h"

#include <QFile>

#include <algorithm>

StallWatchdog::StallWatchdog(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &StallWatchdog::tick);
}

void StallWatchdog::start()
{
    m_largest = 0;
    m_largestWall = 0;
    m_ticks = 0;
    m_clock.start();
    m_last = 0;
    m_lastWait = runQueueWaitNs();
    m_timer.start();
}

void StallWatchdog::stop()
{
    if (!m_timer.isActive())
        return;
    tick();
    m_timer.stop();
}

qint64 StallWatchdog::largestGapMs() const
{
    if (m_timer.isActive())
        return std::max(m_largest, m_clock.elapsed() - m_last);
    return m_largest;
}

void StallWatchdog::tick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 wait = runQueueWaitNs();
    const qint64 wall = now - m_last;
    const qint64 waited = (wait >= 0 && m_lastWait >= 0) ? (wait - m_lastWait) / 1000000 : 0;
    m_largestWall = std::max(m_largestWall, wall);
    m_largest = std::max(m_largest, wall - std::clamp<qint64>(waited, 0, wall));
    m_last = now;
    m_lastWait = wait;
    ++m_ticks;
}

qint64 StallWatchdog::runQueueWaitNs()
{
    // Linux: "<ns on a core> <ns runnable but waiting> <slices>" for the calling thread.
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : -1;
    return ok ? waited : -1;
}
