#include "ContentView.h"

#include "ClipStore.h"

#include <QTimer>

// Builds the tag panel, the output panel, the rename bar, the footer and the clip toolbar into
// their slots.
void ContentView::buildPanels()
{
    m_countdownClock = new QTimer(this);
    m_countdownClock->setTimerType(Qt::PreciseTimer);
    m_countdownClock->setInterval(1000);
    connect(m_countdownClock, &QTimer::timeout, this, &ContentView::tickCountdown);
}

void ContentView::refreshPanels()
{
}

void ContentView::startCountdown()
{
    stopCountdown();
    setCountdownSeconds(5);
    m_countdownClock->start();
    setCountdownTimer(m_countdownClock);
}

void ContentView::stopCountdown()
{
    m_countdownClock->stop();
    setCountdownTimer(nullptr);
    setCountdownSeconds(0);
}

void ContentView::tickCountdown()
{
    if (m_countdownSeconds >= 2) {
        setCountdownSeconds(m_countdownSeconds - 1);
        return;
    }
    stopCountdown();
    // From the event loop, not from inside the timer's own signal.
    QTimer::singleShot(0, m_store, [store = m_store] { store->renameFilesOnDisk(); });
}
