#pragma once

#include "support/Waits.h"

#include <QObject>
#include <QTest>

// Work handed to the GUI thread's event loop to run later, as an accessible action's work is.
namespace PostedWork {

// Lets the event loop run until everything posted to this thread before the call has run, or was
// dropped with its receiver: afterwards posted work has had its effect or never will. Posted
// calls run in the order posted, so a marker posted now runs after them.
[[nodiscard]] inline bool deliver()
{
    bool reached = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, Waits::hangMs);
}

} // namespace PostedWork
