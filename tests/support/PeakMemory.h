#pragma once

#include <QtGlobal>

// How far this process's resident memory peaks during a piece of work, for tests and benches
// that bound what a call may cost. Linux only: the kernel is asked to forget the peak so far.
class PeakMemory
{
public:
    // Starts a measurement; false where the peak cannot be reset (then growth() tells nothing).
    bool start();
    // How far the peak since start() rose above the resident size at start(), in bytes.
    qint64 growth() const;

private:
    qint64 m_base = 0;
};
