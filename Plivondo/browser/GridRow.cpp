#include "GridRow.h"

#include "FileName.h"

#include <QDir>

namespace {

// Removes "." and resolves ".." without touching symbolic links; the form is NFC so that
// canonically equivalent names (as decomposed names on some volumes) compare equal.
QString standardizedPath(const QString &path)
{
    return QDir::cleanPath(path).normalized(QString::NormalizationForm_C);
}

QString abbreviatingWithTilde(const QString &path)
{
    const QString home = standardizedPath(QDir::homePath());
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

QString folderLabel(const GridRow &row)
{
    const QString root = standardizedPath(row.dropRoot);
    const QString p = standardizedPath(row.folder);
    const QString rootName = FileName::lastComponent(row.dropRoot);
    if (p == root)
        return rootName;
    // The "/" keeps a sibling that only begins like the root (DCIMX next to DCIM) outside it.
    if (p.startsWith(root + QLatin1Char('/')))
        return rootName + p.mid(root.size());
    return abbreviatingWithTilde(p);
}
