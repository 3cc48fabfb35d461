#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>

// Proves that the GUI thread keeps turning: a 10 ms precise timer that watches each gap between
// two of its ticks while it runs. Start it, run the gesture with the event loop turning through
// turnFor() or turnUntil(), then read the figures.
//
// Each gap splits into the time the thread ran (its own processor time), the time it stood ready
// in the scheduler's queue while other processes had the cores, the time it sat idle in the event
// loop, and the rest: the time it was blocked (a lock, a disk, a wait for another thread, a sleep).
//
// - largestGapMs(): the gap without the queue wait. What the benchmarks report against their
//   target: on an idle machine it is the stall a user would feel.
// - largestBusyMs(): the thread's own work in one gap, running or blocked. What tests bound. A
//   loaded machine stretches a gap's wall time many times over, but not the work the thread does
//   in it: that grows by a small factor at most (cores shared with other programs run slower), so
//   a bound far above that still fails on real blocking work such as a synchronous decode.
class StallWatchdog : public QObject
{
    Q_OBJECT

public:
    // What a test allows the GUI thread in one gap. The gestures of the tests (ten thousand clips
    // listed, selected, restored, loaded) spend up to about 50 ms there on an idle machine and up
    // to about 150 ms at load 40 on 8 cores: their own work slowed by the cores it shares, and
    // Qt's painting helpers waiting for a core. A synchronous decode of a still of 69 megapixels
    // (fitted to 2560 points) spends 290 to 360 ms idle and more on a loaded machine, as does a
    // walk of the disk or work that grows with the square of the clips. A copy of the whole list
    // costs less: the tests that the views share the store's list catch that. The figure to aim for, 50 ms, is what the benchmarks in bench/ measure and report,
    // with largestGapMs(), on an idle machine.
    static constexpr int testBoundMs = 250;

    explicit StallWatchdog(QObject *parent = nullptr);

    void start();
    void stop();
    // The longest time between two ticks (or from the last tick to now while running), without
    // the time spent waiting for a core, in ms.
    qint64 largestGapMs() const;
    // The same in wall-clock time, waits for a core included.
    qint64 largestWallGapMs() const { return m_largestWall; }
    // The most processor time plus blocked time the thread spent in one gap, in ms.
    qint64 largestBusyMs() const;
    // The gap of largestBusyMs() taken apart, for a failure message.
    QString busiestGap() const;
    int ticks() const { return m_ticks; }

    // Turn the event loop as the application does, sleeping in it between events. (QTest::qWait
    // and QTRY_* sleep outside it, which a watched gap would count as blocked.)
    static void turnFor(int ms);
    // Turns it until `done` holds (checked every few ms) or `timeoutMs` runs out; whether it held.
    static bool turnUntil(const std::function<bool()> &done, int timeoutMs);

private:
    struct Gap
    {
        qint64 wallNs = 0;
        qint64 runNs = 0;
        qint64 queuedNs = 0;
        qint64 idleNs = 0;
        qint64 endNs = 0;
        qint64 unqueuedNs() const { return wallNs - queuedNs; }
        qint64 blockedNs() const { return std::max<qint64>(0, wallNs - queuedNs - runNs - idleNs); }
        qint64 busyNs() const { return runNs + blockedNs(); }
    };
    struct Sample
    {
        qint64 wallNs = 0;
        qint64 runNs = 0;
        qint64 queuedNs = -1;
        qint64 idleNs = 0;
    };

    void tick();
    void aboutToBlock();
    void awake();
    Gap gapTo(const Sample &now) const;
    Sample sample() const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    Sample m_last;
    Gap m_busiest;
    qint64 m_largest = 0;
    qint64 m_largestWall = 0;
    int m_ticks = 0;
    // Time idle in the event loop so far (queue waits inside it left out), and the start of the
    // current stretch while the loop sleeps.
    qint64 m_idleNs = 0;
    qint64 m_blockWallNs = -1;
    qint64 m_blockQueuedNs = -1;
};
