/*
 * Splits paths into last component, base name and extension, and gives the absolute cleaned form
 * shared by folder keys and parent folders.
 */
#include "FileName.h"

#include <QDir>
#include <QFileInfo>

QString FileName::lastComponent(const QString &path)
{
    QString p = path;
    // Trailing slashes go first so "a/b/" gives "b"; a lone "/" is kept, then yields an empty
    // name.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

static qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is no extension: ".hidden" is all base name.
    return dot > 0 ? dot : -1;
}

QString FileName::baseName(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString FileName::extension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString FileName::parentFolder(const QString &path)
{
    const QString clean = folderKey(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // Paths directly under the root, such as "/x", have their slash at 0 and get "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return clean.left(slash);
}

QString FileName::folderKey(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool FileName::isSingleComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
