#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs an external program with an argument list (never a shell), standard input from the
// null device, both output pipes drained to their end, and a time-out that kills it. A program
// killed by a signal has crashed; only one that exits by itself with status 0 succeeded.
// Safe to call from any thread; it blocks the calling thread until the program is gone.
class ToolRunner
{
public:
    struct Result
    {
        bool started = false;   // false: missing, not executable, or could not be started
        bool timedOut = false;  // killed at the time-out
        bool crashed = false;   // ended by a signal
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
        QString errorText;      // why it did not run or did not end normally

        // Ran to its end by itself with exit status 0.
        bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    };

    static constexpr int defaultTimeoutMs = 30000;
    // A tool gone wild cannot fill the memory: standard output keeps its first bytes up to
    // this size, standard error its last (where the reason for a failure is).
    static constexpr qsizetype captureLimit = 8 * 1024 * 1024;

    static Result run(const QString &program, const QStringList &arguments,
                      int timeoutMs = defaultTimeoutMs);

    // The first of the candidates that exists as an executable file, or an empty text.
    static QString firstExisting(const QStringList &candidates);
};
