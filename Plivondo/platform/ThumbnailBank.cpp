#include "ThumbnailBank.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// About two screenfuls of cards at twice the card size.
constexpr qsizetype scaledCacheBytes = 64 * 1024 * 1024;

// Decodes ahead have threads of their own, one core left to the GUI thread.
QThreadPool &decodePool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        if (QCoreApplication::instance())
            qAddPostRoutine([] { decodePool().waitForDone(); });
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

std::atomic<int> decodesAheadOverride{-1};

// Enough to keep every thread of the pool busy for a while, few enough that a jump elsewhere
// wastes little.
int decodesAhead()
{
    const int forced = decodesAheadOverride.load();
    return forced >= 0 ? forced : std::clamp(2 * decodePool().maxThreadCount(), 4, 32);
}

qsizetype costOf(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes());
}

} // namespace

// The GUI thread and one pool thread race for a queued decode; whoever moves it on from queued
// does it. The result is published under the mutex, with the state becoming done.
struct ThumbnailBank::Decode
{
    enum State : int { queued, running, done, dropped };
    CompactImage image;
    QSize size;
    std::atomic<int> state{queued};
    std::mutex mutex;
    std::condition_variable finished;
    QImage result;

    bool claim(int next)
    {
        int expected = queued;
        return state.compare_exchange_strong(expected, next);
    }
    bool isDone() const { return state.load(std::memory_order_acquire) == done; }

    void run()
    {
        if (!claim(running))
            return;
        QImage image = this->image.decodeScaled(size);
        {
            std::lock_guard lock(mutex);
            result = std::move(image);
            state.store(done, std::memory_order_release);
        }
        finished.notify_all();
    }

    // The result when it is, or soon will be, there; null when the caller had better decode it
    // itself: not started yet (and now never will), or under way on a thread that is not getting
    // its turn.
    QImage take()
    {
        if (claim(dropped))
            return {};
        std::unique_lock lock(mutex);
        finished.wait_for(lock, longestWait, [this] { return state.load() == done; });
        return state.load() == done ? result : QImage();
    }
    // Longer than a decode takes on a thread that runs.
    static constexpr std::chrono::milliseconds longestWait{4};
};

ThumbnailBank::ThumbnailBank() : m_scaled(scaledCacheBytes) {}

void ThumbnailBank::setDecodesAheadForTesting(int count)
{
    decodesAheadOverride.store(count);
}

ThumbnailBank::~ThumbnailBank()
{
    for (const std::shared_ptr<Decode> &decode : std::as_const(m_ahead))
        decode->claim(Decode::dropped);
}

void ThumbnailBank::insert(const QUuid &id, const CompactImage &image)
{
    if (image.isNull())
        return;
    remove(id);
    m_order.push_back(id);
    m_pictures.insert(id, Entry{image, qsizetype(m_order.size()) - 1});
    m_byteCount += image.byteCount();
}

void ThumbnailBank::remove(const QUuid &id)
{
    // Decoded copies of a removed id are never asked for again; the cache lets them age out.
    const auto found = m_pictures.constFind(id);
    if (found == m_pictures.cend())
        return;
    m_byteCount -= found->image.byteCount();
    m_order[size_t(found->order)] = QUuid();
    m_pictures.erase(found);
    if (++m_removed > 1024 && m_removed * 2 > qsizetype(m_order.size()))
        compactOrder();
}

void ThumbnailBank::rekey(const QUuid &from, const QUuid &to)
{
    const auto found = m_pictures.constFind(from);
    if (found == m_pictures.cend() || from == to)
        return;
    const Entry entry = *found;
    m_pictures.erase(found);
    if (const auto taken = m_pictures.constFind(to); taken != m_pictures.cend()) {
        m_byteCount -= taken->image.byteCount();
        m_order[size_t(taken->order)] = QUuid();
        ++m_removed;
    }
    m_order[size_t(entry.order)] = to;
    m_pictures.insert(to, entry);
}

void ThumbnailBank::clear()
{
    m_pictures.clear();
    m_order.clear();
    m_removed = 0;
    m_byteCount = 0;
    m_scaled.clear();
    for (const std::shared_ptr<Decode> &decode : std::as_const(m_ahead))
        decode->claim(Decode::dropped);
    m_ahead.clear();
}

void ThumbnailBank::compactOrder()
{
    std::vector<QUuid> kept;
    kept.reserve(m_order.size() - size_t(m_removed));
    for (const QUuid &id : m_order) {
        if (id.isNull())
            continue;
        m_pictures[id].order = qsizetype(kept.size());
        kept.push_back(id);
    }
    m_order = std::move(kept);
    m_removed = 0;
}

QImage ThumbnailBank::value(const QUuid &id) const
{
    const auto found = m_pictures.constFind(id);
    if (found == m_pictures.cend())
        return {};
    const Key key{id, found->image.size()};
    if (const QImage *cached = m_scaled.object(key))
        return *cached;
    const QImage image = found->image.decode();
    if (!image.isNull())
        m_scaled.insert(key, new QImage(image), costOf(image));
    return image;
}

QImage ThumbnailBank::scaled(const QUuid &id, const QSize &pixelSize) const
{
    if (pixelSize.isEmpty())
        return {};
    const auto found = m_pictures.constFind(id);
    if (found == m_pictures.cend())
        return {};
    const Key key{id, pixelSize};
    // The pictures after this one are under way before this one is decoded here.
    readAhead(found->order, pixelSize);
    if (const QImage *cached = m_scaled.object(key))
        return *cached;
    QImage image;
    // A decode ahead that has not started is done here; one under way is waited for briefly.
    if (const std::shared_ptr<Decode> ahead = m_ahead.take(key))
        image = ahead->take();
    if (image.isNull())
        image = found->image.decodeScaled(pixelSize);
    if (!image.isNull())
        m_scaled.insert(key, new QImage(image), costOf(image));
    return image;
}

void ThumbnailBank::readAhead(qsizetype order, const QSize &pixelSize) const
{
    const int wanted = decodesAhead();
    // Decodes for other sizes, or left behind by a jump, pile up: settle them now and then.
    if (m_ahead.size() > 2 * wanted)
        settleDecodesAhead();
    int looked = 0;
    for (size_t i = size_t(order) + 1; i < m_order.size() && looked < wanted; ++i) {
        const QUuid &next = m_order[i];
        if (next.isNull())
            continue;
        ++looked;
        const Key key{next, pixelSize};
        if (m_scaled.contains(key) || m_ahead.contains(key))
            continue;
        auto decode = std::make_shared<Decode>();
        decode->image = m_pictures.value(next).image;
        decode->size = pixelSize;
        m_ahead.insert(key, decode);
        decodePool().start([decode] { decode->run(); });
    }
}

void ThumbnailBank::settleDecodesAhead() const
{
    for (auto it = m_ahead.cbegin(); it != m_ahead.cend(); ++it) {
        const std::shared_ptr<Decode> &decode = it.value();
        if (decode->isDone()) {
            if (!decode->result.isNull() && m_pictures.contains(it.key().id))
                m_scaled.insert(it.key(), new QImage(decode->result), costOf(decode->result));
        } else {
            decode->claim(Decode::dropped);
        }
    }
    m_ahead.clear();
}
