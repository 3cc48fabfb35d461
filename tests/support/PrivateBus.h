#pragma once

#include <QProcess>
#include <QString>

class TempTree;

// A D-Bus session bus of the test's own, which starts no services of the machine: what the
// program says on it reaches only the test. The daemon stops with this object.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus();

    // The daemon's program; empty when dbus-daemon is not installed.
    static QString program();
    // Starts the daemon with its configuration written into tree; its address, or empty when it
    // did not come up.
    QString start(TempTree &tree);
    // Stops the daemon; false when it would not go.
    bool stop();

private:
    QProcess m_daemon;
};
