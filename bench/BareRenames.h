#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>

// What the benchmarks measure the store against: the bare system calls for the same files, the
// floor that any rename or move of them can reach. Milliseconds.
inline double timeBareRenames(const QList<QByteArray> &from, const QList<QByteArray> &to)
{
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (::renameat2(AT_FDCWD, from[i].constData(), AT_FDCWD, to[i].constData(), RENAME_NOREPLACE) != 0)
            qFatal("renameat2 failed");
    }
    return timer.nsecsElapsed() / 1e6;
}

// The middle one of a few rounds' times.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
