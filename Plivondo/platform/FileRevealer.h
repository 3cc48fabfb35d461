#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

// Shows a file selected in the desktop's file manager, through the freedesktop FileManager1
// service on the session bus. The call is asynchronous: the GUI thread never waits for the file
// manager to start. When no file manager answers, the folder that holds the file is opened.
class FileRevealer
{
public:
    using FolderOpener = std::function<void(const QUrl &folder)>;

    // How long a file manager may take to start and answer before the folder is opened instead.
    static constexpr int replyTimeoutMs = 8000;

    // The session bus and the desktop's default handler for folders.
    FileRevealer();
    FileRevealer(const QDBusConnection &bus, FolderOpener openFolder);

    void reveal(const QString &path) const;

    // What the program uses: a revealer on the session bus.
    static void revealInFileManager(const QString &path);

private:
    QDBusConnection m_bus;
    FolderOpener m_openFolder;
};
