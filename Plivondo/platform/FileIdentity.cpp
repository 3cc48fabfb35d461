#include "FileIdentity.h"

#include "FileName.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

// The file systems whose inode numbers stay with a file for its whole life. FAT and exFAT
// drivers number a file anew each time it is loaded into the inode cache, so after a remount,
// or even within one session, the same file comes back under another number; FUSE file
// systems may do the same.
constexpr qint64 ext234 = 0xEF53;
constexpr qint64 xfs = 0x58465342;
constexpr qint64 btrfs = 0x9123683E;
constexpr qint64 tmpfs = 0x01021994;

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U  // kernels from 6.8 tell it; older ones leave it out
#endif
constexpr unsigned wanted = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID_UNIQUE;

// Whether the mount sx lies on keeps inode numbers; askFileSystem is statfs on it. A mount's
// file system does not change while it is mounted, and a unique mount id is never given to
// another mount: the last answer serves every file of a run on one volume without asking again.
template <typename AskFileSystem>
bool inodeNumbersLast(const struct statx &sx, AskFileSystem askFileSystem)
{
    struct Known
    {
        quint64 mount = 0;
        bool lasts = false;
    };
    thread_local Known known;
    const bool mountKnown = sx.stx_mask & STATX_MNT_ID_UNIQUE;
    if (mountKnown && known.mount != 0 && known.mount == sx.stx_mnt_id)
        return known.lasts;
    struct statfs fs;
    const bool lasts = askFileSystem(&fs) && FileIdentity::keepsInodeNumbers(qint64(fs.f_type));
    if (mountKnown)
        known = {sx.stx_mnt_id, lasts};
    return lasts;
}

FileIdentity fromStatx(const struct statx &sx, bool inodeLasts)
{
    FileIdentity identity;
    identity.type = sx.stx_mode & S_IFMT;
    if (identity.type == 0)
        return {};
    identity.inode = inodeLasts ? quint64(sx.stx_ino) : 0;
    identity.size = qint64(sx.stx_size);
    identity.modifiedSeconds = sx.stx_mtime.tv_sec;
    identity.modifiedNanoseconds = sx.stx_mtime.tv_nsec;
    if (sx.stx_mask & STATX_BTIME) {
        identity.bornSeconds = sx.stx_btime.tv_sec;
        identity.bornNanoseconds = sx.stx_btime.tv_nsec;
    }
    return identity;
}

} // namespace

bool FileIdentity::keepsInodeNumbers(qint64 fileSystemType)
{
    const qint64 type = fileSystemType & 0xFFFFFFFF;
    return type == ext234 || type == xfs || type == btrfs || type == tmpfs;
}

FileIdentity FileIdentity::of(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    struct statx sx;
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, wanted, &sx) != 0)
        return {};
    return fromStatx(sx, inodeNumbersLast(sx, [&](struct statfs *fs) {
                         // A link lives on its folder's file system; statfs would follow it.
                         const QByteArray where =
                             S_ISLNK(sx.stx_mode) ? QFile::encodeName(FileName::parentFolder(path)) : name;
                         return ::statfs(where.constData(), fs) == 0;
                     }));
}

FileIdentity FileIdentity::ofOpen(int fd)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, wanted, &sx) != 0)
        return {};
    return fromStatx(sx, inodeNumbersLast(sx, [&](struct statfs *fs) { return ::fstatfs(fd, fs) == 0; }));
}

bool FileIdentity::matches(const struct stat &st) const
{
    return !isNull() && type == (st.st_mode & S_IFMT) && (inode == 0 || inode == quint64(st.st_ino))
        && size == qint64(st.st_size) && modifiedSeconds == st.st_mtim.tv_sec
        && modifiedNanoseconds == st.st_mtim.tv_nsec;
}
