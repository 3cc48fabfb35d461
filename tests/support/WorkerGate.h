#pragma once

#include "support/Waits.h"

#include <QSemaphore>

#include <atomic>
#include <functional>
#include <utility>

// Holds a worker at one point of its work until the test opens the gate (or a hang is plain), so that
// a test can act while a run is under way. `install` puts in place the hook that calls hold()
// where the worker is to wait; `uninstall` removes it when the gate goes, after a held worker
// has been let go on.
class WorkerGate
{
public:
    WorkerGate(const std::function<void(WorkerGate &)> &install, std::function<void()> uninstall)
        : m_uninstall(std::move(uninstall))
    {
        install(*this);
    }
    ~WorkerGate()
    {
        m_open.release();
        m_uninstall();
    }
    WorkerGate(const WorkerGate &) = delete;
    WorkerGate &operator=(const WorkerGate &) = delete;

    // On the worker.
    void hold()
    {
        m_reached = true;
        m_open.tryAcquire(1, Waits::hangMs);
    }
    bool reached() const { return m_reached; }
    void open() { m_open.release(); }

private:
    std::function<void()> m_uninstall;
    std::atomic<bool> m_reached{false};
    QSemaphore m_open;
};
