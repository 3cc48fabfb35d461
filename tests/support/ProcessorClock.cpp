/*
 * Reads the process's processor time with clock_gettime as nanoseconds, 0 when the call fails;
 * elapsed() divides the difference by a million.
 */
#include "ProcessorClock.h"

#include <ctime>

void ProcessorClock::start()
{
    m_startNs = nowNs();
}

qint64 ProcessorClock::elapsed() const
{
    return (nowNs() - m_startNs) / 1000000;
}

qint64 ProcessorClock::nowNs()
{
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
