#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Proves that the GUI thread keeps turning: a 10 ms precise timer that records the largest gap
// between two of its ticks while it runs. Start it, run the gesture (with the event loop turning,
// e.g. QTest::qWait or QTRY_*), then read largestGapMs().
//
// A gap counts the time the thread was busy or blocked, not the time it stood ready in the
// scheduler's queue while other processes had every core (a loaded test machine running many
// tests at once): where the kernel reports that wait, it is taken off the gap.
class StallWatchdog : public QObject
{
    Q_OBJECT

public:
    explicit StallWatchdog(QObject *parent = nullptr);

    void start();
    void stop();
    // The longest time between two ticks (or from the last tick to now while running), in ms.
    qint64 largestGapMs() const;
    // The same in wall-clock time, waits for a core included.
    qint64 largestWallGapMs() const { return m_largestWall; }
    int ticks() const { return m_ticks; }

private:
    void tick();
    // Nanoseconds this thread has spent runnable but waiting for a core; -1 where unknown.
    static qint64 runQueueWaitNs();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastWait = -1;
    qint64 m_largest = 0;
    qint64 m_largestWall = 0;
    int m_ticks = 0;
};
