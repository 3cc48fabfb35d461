#pragma once

#include <atomic>
#include <memory>

// A cancellable run: workers check it before each file; whoever holds a handle may cancel.
class TaskHandle
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    static std::shared_ptr<TaskHandle> make() { return std::make_shared<TaskHandle>(); }

private:
    std::atomic<bool> m_cancelled{false};
};
