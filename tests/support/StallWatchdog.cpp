#include "StallWatchdog.h"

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
    m_ticks = 0;
    m_clock.start();
    m_last = 0;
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
    m_largest = std::max(m_largest, now - m_last);
    m_last = now;
    ++m_ticks;
}
