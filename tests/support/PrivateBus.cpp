/*
 * Runs dbus-daemon as a child QProcess on a session configuration written into the test's
 * temporary tree, returns the address the daemon prints, and terminates it on stop() or when the
 * object goes. Every failure along the way, from a missing program to no printed line before the
 * deadline, yields an empty address.
 */
#include "support/PrivateBus.h"

#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {
// A session bus that listens on a fresh unix socket under /tmp, with a default policy letting any
// connection send anywhere, own any name and eavesdrop.
const QByteArray busConfig = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
} // namespace

PrivateBus::~PrivateBus()
{
    stop();
}

QString PrivateBus::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
}

QString PrivateBus::start(TempTree &tree)
{
    const QString daemon = program();
    if (daemon.isEmpty())
        return {};
    // --nofork keeps the daemon itself as the child, so terminate() reaches it, and
    // --print-address makes its first line of output the bus address.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + tree.write(QStringLiteral("bus.conf"), busConfig),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(Waits::hangMs))
        return {};
    const QDeadlineTimer deadline(Waits::hangMs);
    // One read may bring only part of the line, so it waits again until a whole line is there or
    // the deadline passes.
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) {
        if (!m_daemon.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return m_daemon.canReadLine() ? QString::fromUtf8(m_daemon.readLine()).trimmed() : QString();
}

bool PrivateBus::stop()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return true;
    m_daemon.terminate();
    return m_daemon.waitForFinished(Waits::hangMs);
}
