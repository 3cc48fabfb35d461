#include "ThumbnailBank.h"

#include "PoolThreads.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace {

// About two screenfuls of cards at twice the card size.
constexpr qsizetype scaledCacheBytes = 64 * 1024 * 1024;
// More pictures than the largest window shows at once: a paint never waits behind pictures of
// cards scrolled past long ago.
constexpr qsizetype mostAwaited = 256;

// Decodes have threads of their own, one a core: a paint leaves the pictures it has no time for
// to them, and the sooner every core is at it, the sooner the screen is whole. They yield to
// the GUI thread (see yieldToTheGuiThread), which keeps its paints short.
QThreadPool &decodePool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        PoolThreads::startAll(pool);
        if (QCoreApplication::instance())
            qAddPostRoutine([] { decodePool().waitForDone(); });
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Once on each decode thread: a lower priority than the GUI thread's, so that a paint or a click
// gets a core at once, while decodes still take their share beside other work. Qt's thread
// priorities change nothing under Linux's default scheduler; a thread's nice value does.
void yieldToTheGuiThread()
{
    static thread_local const bool lowered = [] {
        QThread::currentThread()->setPriority(QThread::LowPriority);
#if defined(Q_OS_LINUX)
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
#endif
        return true;
    }();
    Q_UNUSED(lowered);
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
    Key key;
    CompactImage image;
    quint64 asked = 0; // when a paint last went without it; GUI thread only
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

    // On a pool thread: false when the decode was taken over or dropped before it started.
    bool run()
    {
        if (!claim(running))
            return false;
        QImage image = this->image.decodeScaled(key.size);
        {
            std::lock_guard lock(mutex);
            result = std::move(image);
            state.store(done, std::memory_order_release);
        }
        finished.notify_all();
        return true;
    }

    // True when the decode, under way elsewhere, is done within most.
    bool waitFor(std::chrono::nanoseconds most)
    {
        std::unique_lock lock(mutex);
        return finished.wait_for(lock, most, [this] { return state.load() == done; });
    }
    // Longer than a decode takes on a thread that runs.
    static constexpr std::chrono::milliseconds longestWait{4};
};

// Held by the bank and by every decode under way: a decode that finishes after the bank is gone
// finds no bank to post to.
struct ThumbnailBank::Landing
{
    std::mutex mutex;
    ThumbnailBank *bank = nullptr;

    void post(const std::shared_ptr<Decode> &decode)
    {
        std::lock_guard lock(mutex);
        if (bank)
            QMetaObject::invokeMethod(bank, [bank = bank, decode] { bank->land(decode); }, Qt::QueuedConnection);
    }
};

ThumbnailBank::ThumbnailBank(QObject *parent)
    : QObject(parent), m_scaled(scaledCacheBytes), m_landing(std::make_shared<Landing>())
{
    m_landing->bank = this;
    // Its threads are made now, before the first paint needs them.
    decodePool();
}

void ThumbnailBank::setDecodesAheadForTesting(int count)
{
    decodesAheadOverride.store(count);
}

ThumbnailBank::~ThumbnailBank()
{
    {
        std::lock_guard lock(m_landing->mutex);
        m_landing->bank = nullptr;
    }
    dropDecodes();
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
    // Decoded copies of a removed id are never asked for again; the cache lets them age out, and
    // decodes of it under way land nowhere.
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
    m_failed.clear();
    dropDecodes();
    m_ready.clear();
}

void ThumbnailBank::dropDecodes()
{
    for (const auto *decodes : {&m_ahead, &m_awaited})
        for (const std::shared_ptr<Decode> &decode : *decodes)
            decode->claim(Decode::dropped);
    m_ahead.clear();
    m_awaited.clear();
    m_around.clear();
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
    return scaled(id, pixelSize, QDeadlineTimer(QDeadlineTimer::Forever), nullptr);
}

QImage ThumbnailBank::scaled(const QUuid &id, const QSize &pixelSize, const QDeadlineTimer &deadline, bool *late) const
{
    if (late)
        *late = false;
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
    if (m_failed.contains(key))
        return {};

    std::shared_ptr<Decode> decode = m_awaited.value(key);
    // A paint that went without the picture hears of it also when another caller takes it here.
    const bool awaited = decode != nullptr;
    if (!decode)
        decode = m_ahead.value(key);
    if (decode && !decode->isDone() && !deadline.hasExpired()) {
        // Not started: done here. Under way: a paint goes on to the cards after it, which this
        // thread can decode meanwhile, rather than wait; a caller without a deadline waits
        // briefly, then does it itself rather than wait for a thread that is not getting its turn.
        if (decode->claim(Decode::dropped) || (deadline.isForever() && !decode->waitFor(Decode::longestWait))) {
            m_ahead.remove(key);
            m_awaited.remove(key);
            decode.reset();
        }
    }
    QImage image;
    if (decode && decode->isDone()) {
        m_ahead.remove(key);
        m_awaited.remove(key);
        image = keep(key, decode->result);
    } else if (decode || deadline.hasExpired()) {
        // Drawn without its picture this time; the paint hears when it is there.
        const quint64 asked = ++m_asked;
        if (!decode) {
            decode = start(key, found->image, asked);
        } else {
            if (m_ahead.remove(key))
                m_awaited.insert(key, decode);
            // Still queued where it was asked for before (or decoded ahead): it moves up to where
            // a picture asked for now goes.
            if (decode->state.load() == Decode::queued)
                queue(decode, asked);
        }
        decode->asked = asked;
        if (m_awaited.size() > mostAwaited)
            dropOldestAwaited();
        if (late)
            *late = true;
        return {};
    } else {
        image = keep(key, found->image.decodeScaled(pixelSize));
    }
    if (awaited)
        announce(id);
    return image;
}

QImage ThumbnailBank::keep(const Key &key, const QImage &image) const
{
    if (image.isNull())
        m_failed.insert(key);
    else
        m_scaled.insert(key, new QImage(image), costOf(image));
    return image;
}

std::shared_ptr<ThumbnailBank::Decode> ThumbnailBank::start(const Key &key, const CompactImage &image, quint64 asked) const
{
    auto decode = std::make_shared<Decode>();
    decode->key = key;
    decode->image = image;
    (asked ? m_awaited : m_ahead).insert(key, decode);
    queue(decode, asked);
    return decode;
}

void ThumbnailBank::queue(const std::shared_ptr<Decode> &decode, quint64 asked) const
{
    // A card on screen goes before the ones after it, and the card a paint went without last
    // before the others: after a fast scroll those are the cards in view, the rest were scrolled
    // past. The pool runs the highest priority first; a decode queued again runs at the first of
    // its turns, the others find it taken.
    const int priority = asked ? int(std::min<quint64>(asked, std::numeric_limits<int>::max())) : 0;
    decodePool().start([decode, landing = m_landing] {
        yieldToTheGuiThread();
        if (decode->run())
            landing->post(decode);
    }, priority);
}

void ThumbnailBank::land(const std::shared_ptr<Decode> &decode)
{
    const Key &key = decode->key;
    bool awaited = false;
    if (const auto found = m_awaited.constFind(key); found != m_awaited.cend() && *found == decode) {
        m_awaited.erase(found);
        awaited = true;
    } else if (const auto ahead = m_ahead.constFind(key); ahead != m_ahead.cend() && *ahead == decode) {
        m_ahead.erase(ahead);
    } else {
        return; // taken by a paint meanwhile, or dropped
    }
    if (!m_pictures.contains(key.id))
        return;
    keep(key, decode->result);
    if (awaited)
        announce(key.id);
}

void ThumbnailBank::dropOldestAwaited() const
{
    // Those not started, oldest first; each is announced, and a view that still shows its card
    // asks for it again.
    std::vector<std::pair<quint64, Key>> waiting;
    for (auto it = m_awaited.cbegin(); it != m_awaited.cend(); ++it)
        if (it.value()->state.load() == Decode::queued)
            waiting.emplace_back(it.value()->asked, it.key());
    std::sort(waiting.begin(), waiting.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[asked, key] : waiting) {
        if (m_awaited.size() <= mostAwaited)
            break;
        if (m_awaited.value(key)->claim(Decode::dropped)) {
            m_awaited.remove(key);
            announce(key.id);
        }
    }
}

void ThumbnailBank::announce(const QUuid &id) const
{
    if (!m_ready.contains(id))
        m_ready.append(id);
    if (!m_readyPosted) {
        m_readyPosted = true;
        QMetaObject::invokeMethod(const_cast<ThumbnailBank *>(this), &ThumbnailBank::tellReady, Qt::QueuedConnection);
    }
}

void ThumbnailBank::tellReady()
{
    m_readyPosted = false;
    const QList<QUuid> ids = std::exchange(m_ready, {});
    if (!ids.isEmpty())
        emit picturesReady(ids);
}

void ThumbnailBank::readAhead(qsizetype order, const QSize &pixelSize) const
{
    const int wanted = decodesAhead();
    // Decodes for other sizes, or left behind by a jump, pile up: settle them now and then.
    if (m_ahead.size() > 2 * wanted + m_around.size())
        settleDecodesAhead();
    int looked = 0;
    for (size_t i = size_t(order) + 1; i < m_order.size() && looked < wanted; ++i) {
        const QUuid &next = m_order[i];
        if (next.isNull())
            continue;
        ++looked;
        const Key key{next, pixelSize};
        if (m_scaled.contains(key) || m_ahead.contains(key) || m_awaited.contains(key) || m_failed.contains(key))
            continue;
        start(key, m_pictures.value(next).image, 0);
    }
}

void ThumbnailBank::settleDecodesAhead() const
{
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        const std::shared_ptr<Decode> &decode = it.value();
        if (m_around.contains(it.key())) {
            ++it; // a view asked for it: it stays until the view asks for others
        } else if (decode->isDone()) {
            if (m_pictures.contains(it.key().id))
                keep(it.key(), decode->result);
            it = m_ahead.erase(it);
        } else if (decode->claim(Decode::dropped)) {
            it = m_ahead.erase(it);
        } else {
            ++it; // under way: it lands soon
        }
    }
}

void ThumbnailBank::decodeAround(const QList<QUuid> &ids, const QSize &pixelSize) const
{
    QSet<Key> around;
    if (!pixelSize.isEmpty()) {
        around.reserve(ids.size());
        for (const QUuid &id : ids)
            around.insert(Key{id, pixelSize});
    }
    // What the last call asked for and this one does not: given up unless under way or done.
    for (const Key &key : std::as_const(m_around)) {
        const auto found = m_ahead.constFind(key);
        if (around.contains(key) || found == m_ahead.cend())
            continue;
        if ((*found)->isDone()) {
            if (m_pictures.contains(key.id))
                keep(key, (*found)->result);
            m_ahead.erase(found);
        } else if ((*found)->claim(Decode::dropped)) {
            m_ahead.erase(found);
        }
    }
    m_around = around;
    // In the order given: the view names the nearest first.
    for (const QUuid &id : ids) {
        const Key key{id, pixelSize};
        const auto found = m_pictures.constFind(id);
        if (pixelSize.isEmpty() || found == m_pictures.cend() || m_scaled.contains(key) || m_failed.contains(key)
            || m_ahead.contains(key) || m_awaited.contains(key))
            continue;
        start(key, found->image, 0);
    }
}
