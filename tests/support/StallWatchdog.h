#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Proves that the GUI thread keeps turning: a 10 ms precise timer that records the largest gap
// between two of its ticks while it runs. Start it, run the gesture (with the event loop turning,
// e.g. QTest::qWait or QTRY_*), then read largestGapMs().
class StallWatchdog : public QObject
{
    Q_OBJECT

public:
    explicit StallWatchdog(QObject *parent = nullptr);

    void start();
    void stop();
    // The longest time between two ticks (or from the last tick to now while running), in ms.
    qint64 largestGapMs() const;
    int ticks() const { return m_ticks; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_largest = 0;
    int m_ticks = 0;
};
