#include "Log.h"

#include <QByteArray>
#include <cstdio>
#include <map>
#include <mutex>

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
int nextHandle = 1;
} // namespace

void Log::line(const QString &text)
{
    std::lock_guard lock(logMutex());
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
