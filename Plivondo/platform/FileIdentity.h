#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

// Which file a name stands for: its device and inode. A name can pass to another file (a file
// renamed away, another put in its place); the identity stays with the file for as long as it
// stays on its filesystem. Null when nothing was there to ask.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool isNull() const { return inode == 0; }

    // The item at path itself: a link, not what it leads to. Null when nothing is there.
    static FileIdentity of(const QString &path);
    // The file open as fd.
    static FileIdentity ofOpen(int fd);

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
    friend size_t qHash(const FileIdentity &identity, size_t seed = 0)
    {
        return qHashMulti(seed, identity.device, identity.inode);
    }
};
