#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Collects the log lines written while it lives (from any thread).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    QStringList linesStartingWith(const QString &prefix) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_handle = 0;
};
