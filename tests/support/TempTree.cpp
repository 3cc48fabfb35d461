/*
 * Makes a uniquely named folder under the system temp path, builds files and folders in it by
 * relative path, and removes the whole tree on destruction. write and mkdir create missing parent
 * folders first. root and path return cleaned absolute paths, so results compare as folder keys.
 */
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

// QTemporaryDir replaces the XXXXXX with random characters.
TempTree::TempTree() : m_dir(QDir::tempPath() + QStringLiteral("/plivondo-test-XXXXXX")) {}

TempTree::~TempTree()
{
    if (!m_dir.isValid())
        return;
    const QByteArray native = QFile::encodeName(m_dir.path());
    m_dir.remove();
    // Qt walks the tree by name as text, so it cannot remove names that are not valid UTF-8; the
    // standard library walks it by bytes.
    std::error_code error;
    // Failures land in error and are not thrown, so a tree Qt already removed ends quietly.
    std::filesystem::remove_all(std::filesystem::path(native.toStdString()), error);
}

QString TempTree::root() const
{
    return QDir::cleanPath(QFileInfo(m_dir.path()).absoluteFilePath());
}

QString TempTree::path(const QString &relative) const
{
    return QDir::cleanPath(root() + QLatin1Char('/') + relative);
}

QString TempTree::write(const QString &relative, const QByteArray &bytes)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // When the open fails nothing is written, yet the path is still returned.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return full;
}

QString TempTree::mkdir(const QString &relative)
{
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

QByteArray TempTree::read(const QString &absolutePath)
{
    QFile file(absolutePath);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
