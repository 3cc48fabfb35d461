#include "PoolThreads.h"

#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>

void PoolThreads::startAll(QThreadPool &pool)
{
    pool.setExpiryTimeout(-1);
    // Each task waits until all have started, so that no thread is idle when the next is
    // handed over and the pool makes one more each time.
    struct Arrivals
    {
        std::mutex mutex;
        std::condition_variable allThere;
        int count = 0;
    };
    const int threads = pool.maxThreadCount();
    auto arrivals = std::make_shared<Arrivals>();
    for (int i = 0; i < threads; ++i) {
        pool.start([arrivals, threads] {
            std::unique_lock lock(arrivals->mutex);
            if (++arrivals->count == threads)
                arrivals->allThere.notify_all();
            else
                arrivals->allThere.wait(lock, [&] { return arrivals->count == threads; });
        });
    }
}
