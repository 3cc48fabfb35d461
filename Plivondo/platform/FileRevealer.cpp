/*
 * Asks the desktop's file manager, over the session bus, to show a file selected, and opens the
 * file's folder instead when the bus is not connected or the asynchronous call ends in an error or
 * times out. The reply is watched by an object parented to the application, so it outlives the
 * revealer that sent the call.
 */
#include "FileRevealer.h"

#include "FileName.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace {
const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

FileRevealer::FileRevealer()
    : FileRevealer(QDBusConnection::sessionBus(), [](const QUrl &folder) { QDesktopServices::openUrl(folder); })
{
}

FileRevealer::FileRevealer(const QDBusConnection &bus, FolderOpener openFolder)
    : m_bus(bus), m_openFolder(std::move(openFolder))
{
}

void FileRevealer::reveal(const QString &path) const
{
    const QString file = FileName::standardized(path);
    const QUrl folder = QUrl::fromLocalFile(FileName::parentFolder(file));
    // A copy, so that the reply handler does not rely on this revealer, which may already be gone
    // when the reply comes.
    FolderOpener openFolder = m_openFolder;
    if (!m_bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("ShowItems"));
    // No startup notification id: the file manager raises its window as it would for any call.
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded())} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, replyTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder)] {
                         if (watcher->isError())
                             openFolder(folder);
                         watcher->deleteLater();
                     });
}

void FileRevealer::revealInFileManager(const QString &path)
{
    // A temporary revealer is enough: the pending call holds its own copies of the opener and
    // folder.
    FileRevealer().reveal(path);
}
