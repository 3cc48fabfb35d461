#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The sidecar files of one folder's clips, from a single listing of the folder. The names are
// kept sorted, so that a clip's companions, which all begin with its base name, lie in one range.
// Blocking (the listing); any thread, one at a time.
class SidecarIndex
{
public:
    explicit SidecarIndex(const QString &folder);

    // The sidecar files beside the file called name in this folder, by path, in name order: the
    // same base name (case-sensitive) followed by anything but a digit, and a sidecar extension.
    QStringList sidecarsOf(const QString &name) const;
    // A file that has left the folder is not offered again.
    void forget(const QString &name) { m_gone.insert(name); }

private:
    QString m_folder;
    QStringList m_names;
    QSet<QString> m_gone;
};
