#pragma once

#include <QString>
#include <functional>

// Plain log lines on standard output. One mutex keeps lines from different threads whole,
// and every line is flushed so that a crash never swallows the last ones.
class Log
{
public:
    static void line(const QString &text);

    // Observers see every line after it was written; tests use this to read what was logged.
    using Tap = std::function<void(const QString &)>;
    static int addTap(Tap tap);
    static void removeTap(int handle);
};
