#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempTree::TempTree() : m_dir(QDir::tempPath() + QStringLiteral("/plivondo-test-XXXXXX")) {}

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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
