#pragma once

#include "ClipStore.h"
#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

// Holds the next rename run before plan entry `at` (0-based) until the test opens the gate or
// the run is cancelled, so that a test can act at an exact file. Declare it before the store it
// gates: the store waits for its run when it goes, and the run must not outlive the gate.
class RenameGate
{
public:
    explicit RenameGate(int at)
    {
        ClipStore::setRenameStepHookForTesting([this, at](int index, TaskHandle &run) {
            if (index != at)
                return;
            m_reached = true;
            const QDeadlineTimer deadline(Waits::hangMs);
            while (!m_open && !run.isCancelled() && !deadline.hasExpired())
                QThread::msleep(2);
        });
    }
    ~RenameGate()
    {
        m_open = true;
        ClipStore::setRenameStepHookForTesting({});
    }
    RenameGate(const RenameGate &) = delete;
    RenameGate &operator=(const RenameGate &) = delete;

    // The run is waiting at the gate (or has passed it).
    bool reached() const { return m_reached; }
    void open() { m_open = true; }

private:
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_open{false};
};
