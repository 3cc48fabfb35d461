#pragma once

#include <QtGlobal>

// The processor time this process spends on a piece of work (every thread, user and kernel), for
// tests that bound what a call may cost. Unlike a wall clock it leaves out the time a loaded
// machine keeps the work waiting for a core, so a bound can sit far below the cost of the fault
// it guards (a walk of millions of boxes, an entity expanded a billion times) and still hold
// while other programs have every core. Work done in child processes is not counted.
class ProcessorClock
{
public:
    void start();
    // Milliseconds of processor time since start().
    qint64 elapsed() const;

private:
    static qint64 nowNs();
    qint64 m_startNs = 0;
};
