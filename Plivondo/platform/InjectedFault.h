#pragma once
// TEMPORARY, never committed: puts a known fault back for proving the stall tests.
#include "StillImage.h"
#include <QByteArray>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QList>
#include <QString>
inline bool injectedFault(const char *where)
{
    const QByteArray want = qgetenv("PLIVONDO_FAULT");
    if (want.isEmpty() || !QByteArray(where).startsWith(want.split(':').first()) && want.split(':').first() != where)
        return false;
    return want.split(':').first() == where;
}
// A synchronous decode on the calling thread, or (PLIVONDO_FAULT_WAIT=1) a wait for a worker's.
inline void injectBlockingWork(const char *where)
{
    if (!injectedFault(where))
        return;
    const QString path = QString::fromLocal8Bit(qgetenv("PLIVONDO_FAULT_STILL"));
    if (qgetenv("PLIVONDO_FAULT_WAIT") == "1") {
        QFuture<QImage> f = QtConcurrent::run([path] { return StillImage::decodeFitting(path, QSize(2560, 2560)); });
        f.waitForFinished();
    } else {
        (void)StillImage::decodeFitting(path, QSize(2560, 2560));
    }
}
