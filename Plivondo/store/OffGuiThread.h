#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs blocking work on the thread pool and hands its result to `done` on the context's thread.
// The worker never touches the context: the watcher that carries the result back is the
// context's child, so a context destroyed meanwhile simply never hears of the result.
// The watcher is returned so that a caller may wait for the work and take its result itself.
class OffGuiThread
{
public:
    template <typename Work, typename Done>
    static QFutureWatcher<std::invoke_result_t<Work>> *run(QObject *context, Work work, Done done)
    {
        using Result = std::invoke_result_t<Work>;
        auto *watcher = new QFutureWatcher<Result>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                         [watcher, done = std::move(done)]() mutable {
                             Result result = watcher->result();
                             watcher->deleteLater();
                             done(std::move(result));
                         });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
        return watcher;
    }
};
