#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <tuple>

struct stat;

// Which file a name stands for, as far as the file system can tell: a file that another file
// cannot share and that the same file keeps. A name can pass to another file (a file renamed
// away, another put in its place, a card swapped in the same reader), and inode numbers repeat:
// a freed one goes to the next file made, and two cards formatted alike hand out the same ones.
// So a file is known by its kind, size, modification time and birth time where the file system
// keeps one, and by its inode number only where the file system keeps those numbers for good.
// Never by the device number: it repeats across cards swapped in one reader and changes when a
// drive comes back under another device node. Null when nothing was there to ask.
struct FileIdentity
{
    quint32 type = 0;    // the kind of item (S_IFMT bits); 0 when nothing was there
    quint64 inode = 0;   // 0 where inode numbers do not last (FAT, exFAT, FUSE and the like)
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 bornSeconds = 0;      // both 0 where the file system tells no birth time
    qint64 bornNanoseconds = 0;

    bool isNull() const { return type == 0; }

    // The item at path itself: a link, not what it leads to. Null when nothing is there.
    static FileIdentity of(const QString &path);
    // The file open as fd.
    static FileIdentity ofOpen(int fd);
    // Whether the item a plain stat describes is this file as far as such a stat can tell (it
    // has no birth time): for a file in hand moments after its identity was taken.
    bool matches(const struct stat &st) const;
    // Whether the file systems of this kind (statfs's f_type) keep a file's inode number for
    // as long as the file lives, across remounts.
    static bool keepsInodeNumbers(qint64 fileSystemType);

    auto fields() const
    {
        return std::tie(type, inode, size, modifiedSeconds, modifiedNanoseconds, bornSeconds, bornNanoseconds);
    }
    friend bool operator==(const FileIdentity &a, const FileIdentity &b) { return a.fields() == b.fields(); }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
    friend bool operator<(const FileIdentity &a, const FileIdentity &b) { return a.fields() < b.fields(); }
    friend size_t qHash(const FileIdentity &identity, size_t seed = 0)
    {
        return qHashMulti(seed, identity.type, identity.inode, identity.size, identity.modifiedSeconds,
                          identity.modifiedNanoseconds, identity.bornSeconds, identity.bornNanoseconds);
    }
};
