/*
 * Supplies hover-scrub frames. On the GUI thread, request answers at once from a byte-bounded
 * cache when that position was seen before; otherwise it stores the request as the single latest
 * one for a one-thread pool. drain runs on the pool and keeps taking the latest request until none
 * waits, reusing its FrameGrabber while clip and path stay the same. It posts each good frame back
 * to the object's thread, where deliver caches it and emits it only if the generation still
 * matches. Each request, cancel and release raises the generation under the mutex, so frames for
 * older requests are cached but never emitted.
 */
#include "ClipScrubber.h"

#include "ClipThumbView.h"
#include "FrameGrabber.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {
// Pointer positions fall on whole points of a card a few hundred points wide: this is finer.
constexpr int fractionSteps = 4096;
} // namespace

ClipScrubber::ClipScrubber(QObject *parent) : QObject(parent), m_cache(cacheBytes)
{
    // With one thread and the m_working flag, at most one drain runs, and it alone touches the
    // grabber.
    m_pool.setMaxThreadCount(1);
}

ClipScrubber::~ClipScrubber()
{
    // Cancelling first leaves nothing pending, so a running drain returns after its current frame
    // and waitForDone does not wait on more.
    cancel();
    m_pool.waitForDone();
}

ClipScrubber::Key ClipScrubber::keyOf(const QUuid &clip, const QString &path, double fraction)
{
    // The fraction is rounded to one of 4096 steps: 0.5 maps to step 2048, and nearby positions
    // share a cache entry.
    return Key{clip, path, int(std::lround(std::clamp(fraction, 0.0, 1.0) * fractionSteps))};
}

void ClipScrubber::request(const QUuid &clip, const QString &path, double fraction)
{
    // NaN or infinity is treated as the start of the clip.
    if (!std::isfinite(fraction))
        fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    QMutexLocker lock(&m_mutex);
    // The generation is raised before the cache lookup, so even a cache hit makes any frame in
    // work stale.
    const quint64 generation = ++m_generation;
    if (const QImage *cached = m_cache.object(keyOf(clip, path, fraction))) {
        // Whatever is in work now answers an older position.
        m_pending = false;
        const QImage frame = *cached;
        // Unlocking before emitting lets a connected slot call request again without blocking on
        // this mutex.
        lock.unlock();
        emit frameReady(clip, path, frame);
        return;
    }
    // This overwrites any request still waiting; only the newest is ever taken.
    m_latest = Request{clip, path, fraction, generation};
    m_pending = true;
    // While a drain is queued or running it will pick up m_latest, so no second task is started.
    if (!m_working) {
        m_working = true;
        m_pool.start([this] { drain(); });
    }
}

void ClipScrubber::cancel()
{
    QMutexLocker lock(&m_mutex);
    ++m_generation;
    m_pending = false;
}

void ClipScrubber::release()
{
    QMutexLocker lock(&m_mutex);
    ++m_generation;
    m_pending = false;
    // The grabber belongs to the worker, so the worker closes it when it sees this flag.
    m_closeWanted = true;
    if (!m_working) {
        m_working = true;
        m_pool.start([this] { drain(); });
    }
}

void ClipScrubber::drain()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            // Closing is handled before the pending check, so a release with nothing pending still
            // drops the file.
            if (m_closeWanted) {
                m_closeWanted = false;
                m_grabber.reset();
                m_grabberClip = QUuid();
                m_grabberPath.clear();
            }
            if (!m_pending) {
                // Clearing m_working under the same lock that saw nothing pending means a later
                // request starts a fresh task.
                m_working = false;
                return;
            }
            request = m_latest;
            m_pending = false;
        }
        if (!m_grabber || m_grabberClip != request.clip || m_grabberPath != request.path) {
            m_grabber = std::make_unique<FrameGrabber>(request.path, deadlineMs);
            m_grabberClip = request.clip;
            m_grabberPath = request.path;
        }
        // The time is the share of a length that is known and finite, never past its end.
        const std::optional<double> duration = m_grabber->durationSeconds();
        // A 12 s clip at fraction 0.25 gives 3 s; an unknown duration gives 0.
        double seconds = duration ? *duration * request.fraction : 0;
        if (!std::isfinite(seconds) || seconds < 0)
            seconds = 0;
        if (duration)
            seconds = std::min(seconds, *duration);
        const FrameGrabber::Result frame = m_grabber->frameAt(seconds, tolerance, ClipThumbView::scrubBox());
        if (!frame.ok())
            continue; // the picture stays as it is; nothing is reported
        // The image is captured by value, and deliver runs queued on the object's thread, where
        // the cache lives.
        QMetaObject::invokeMethod(this, [this, request, image = frame.image] { deliver(request, image); },
                                  Qt::QueuedConnection);
    }
}

void ClipScrubber::deliver(const Request &request, const QImage &frame)
{
    // Stale frames are cached as well, so scrubbing back over the same position is instant; the
    // cost is at least 1.
    m_cache.insert(keyOf(request.clip, request.path, request.fraction), new QImage(frame),
                   std::max<qsizetype>(1, frame.sizeInBytes()));
    {
        QMutexLocker lock(&m_mutex);
        // The generation is read under the lock because the worker-facing state shares it.
        if (request.generation != m_generation)
            return;
    }
    emit frameReady(request.clip, request.path, frame);
}
