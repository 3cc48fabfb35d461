#include "support/PeakMemory.h"

#include <QByteArray>
#include <QFile>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes; -1 when absent.
qint64 statusBytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            bool ok = false;
            const qint64 kilobytes = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

} // namespace

bool PeakMemory::start()
{
    m_base = statusBytes("VmRSS");
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak resident size to the current one.
    return m_base >= 0 && clearRefs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clearRefs.write("5") == 1;
}

qint64 PeakMemory::growth() const
{
    return statusBytes("VmHWM") - m_base;
}
