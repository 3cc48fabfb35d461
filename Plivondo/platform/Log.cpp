/*
 * Writes log lines to standard output under one mutex and hands each to every registered tap,
 * unless a thread-local chain of collectors diverts that thread's lines. Each collector remembers
 * the one it replaced, so destroying it restores that one and passes on lines not taken.
 */
#include "Log.h"

#include <QByteArray>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace {
std::mutex &logMutex()
{
    static std::mutex m;
    return m;
}
std::map<int, Log::Tap> &taps()
{
    static std::map<int, Log::Tap> t;
    return t;
}
// Read and advanced only under logMutex, in addTap, so handles start at 1 and are not reused.
int nextHandle = 1;
thread_local Log::Collector *collecting = nullptr;
} // namespace

Log::Collector::Collector()
    : m_outer(collecting)
{
    collecting = this;
}

Log::Collector::~Collector()
{
    collecting = m_outer;
    if (m_lines.isEmpty())
        return;
    // collecting already points to the outer collector here, so the lines go to it or, with none,
    // are written.
    Log::lines(m_lines); // to the collector around this one, if any
}

QStringList Log::Collector::take()
{
    return std::exchange(m_lines, {});
}

void Log::line(const QString &text)
{
    lines({text});
}

void Log::lines(const QStringList &block)
{
    if (block.isEmpty())
        return;
    // A collected block skips the lock and the taps until it is finally written.
    if (collecting) {
        collecting->m_lines.append(block);
        return;
    }
    QByteArray bytes;
    for (const QString &text : block)
        bytes += text.toUtf8() + '\n';
    std::lock_guard lock(logMutex());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    // Taps run while the mutex is held, so a tap must not log or add or remove taps.
    for (const QString &text : block)
        for (const auto &[handle, tap] : taps())
            tap(text);
}

int Log::addTap(Tap tap)
{
    std::lock_guard lock(logMutex());
    const int handle = nextHandle++;
    taps().emplace(handle, std::move(tap));
    return handle;
}

void Log::removeTap(int handle)
{
    std::lock_guard lock(logMutex());
    taps().erase(handle);
}
