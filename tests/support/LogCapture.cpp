/*
 * Registers a Log tap on construction and removes it on destruction; the tap and the readers share
 * one mutex, so lines may arrive from any thread.
 */
#include "support/LogCapture.h"

#include "Log.h"

LogCapture::LogCapture()
{
    m_handle = Log::addTap([this](const QString &line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    Log::removeTap(m_handle);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

// Filters a copy taken by lines(), so the lock is not held while matching.
QStringList LogCapture::linesStartingWith(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : lines())
        if (line.startsWith(prefix))
            out.append(line);
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
