#include "MemoryBudget.h"

#include "HeapPolicy.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

std::mutex budgetMutex;
std::condition_variable budgetFreed;
qint64 heldBytes = 0;

// The parts this thread holds, counted under the mutex; shared with its parts, which may outlive it.
const std::shared_ptr<int> &heldHere()
{
    thread_local const std::shared_ptr<int> parts = std::make_shared<int>(0);
    return parts;
}
// A part this large was spent in blocks that the heap would keep for the thread that freed them.
constexpr qint64 returnedAfter = 16LL << 20;

} // namespace

MemoryBudget::Reservation::Reservation(Reservation &&other) noexcept
    : m_bytes(std::exchange(other.m_bytes, 0))
    , m_taker(std::move(other.m_taker))
{
}

MemoryBudget::Reservation &MemoryBudget::Reservation::operator=(Reservation &&other) noexcept
{
    if (this != &other) {
        release();
        m_bytes = std::exchange(other.m_bytes, 0);
        m_taker = std::move(other.m_taker);
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation()
{
    release();
}

void MemoryBudget::Reservation::release()
{
    if (m_bytes == 0)
        return;
    // Before anyone else may spend the part: it is handed back first.
    if (m_bytes >= returnedAfter)
        HeapPolicy::returnFreePages();
    {
        std::lock_guard lock(budgetMutex);
        heldBytes -= m_bytes;
        --*m_taker;
    }
    m_bytes = 0;
    m_taker.reset();
    budgetFreed.notify_all();
}

MemoryBudget::Reservation MemoryBudget::reserve(qint64 bytes)
{
    bytes = std::clamp<qint64>(bytes, 0, total);
    if (bytes == 0)
        return {};
    const std::shared_ptr<int> &taker = heldHere();
    std::unique_lock lock(budgetMutex);
    if (*taker == 0)
        budgetFreed.wait(lock, [bytes] { return heldBytes == 0 || heldBytes + bytes <= total; });
    heldBytes += bytes;
    ++*taker;
    return Reservation(bytes, taker);
}

qint64 MemoryBudget::held()
{
    std::lock_guard lock(budgetMutex);
    return heldBytes;
}
