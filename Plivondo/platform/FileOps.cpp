#include "FileOps.h"

#include "FileName.h"
#include "HiddenName.h"
#include "NameClaim.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

ErrorValue fileError(int err, const QString &text)
{
    return {QStringLiteral("NSPOSIXErrorDomain"), err, text};
}

// Of the folders a rename writes to, the one that refuses it: the source folder loses a name and
// the target folder gains one. errno of that refusal in *err.
QString refusingFolder(const QString &source, const QString &target, int *err)
{
    for (const QString &folder : {FileName::parentFolder(source), FileName::parentFolder(target)}) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0
            && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            *err = errno;
            return folder;
        }
    }
    return FileName::parentFolder(target);
}

// What a file manager says when a move goes wrong, naming the file and the place. A refusal
// names the item that refused (refusedAt), or, when the caller cannot tell, the folder found
// to refuse.
ErrorValue moveError(int err, const QString &source, const QString &target, const QString &refusedAt = {})
{
    const QString name = quoted(FileName::lastComponent(source));
    const QString folder = quoted(FileName::lastComponent(FileName::parentFolder(target)));
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        return fileError(EEXIST, name + QStringLiteral(" couldn\u2019t be moved to ") + folder
                                     + QStringLiteral(" because an item with the same name already exists."));
    case ENOENT:
        return fileError(err, name + QStringLiteral(" couldn\u2019t be moved because either the file or the folder ")
                                  + folder + QStringLiteral(" doesn\u2019t exist."));
    case EACCES:
    case EPERM:
    case EROFS: {
        const QString at = refusedAt.isEmpty() ? refusingFolder(source, target, &err) : refusedAt;
        const QString where = quoted(FileName::lastComponent(at));
        if (err == EROFS)
            return fileError(err, name + QStringLiteral(" couldn\u2019t be moved because ") + where
                                      + QStringLiteral(" is on a read-only volume."));
        return fileError(err, name + QStringLiteral(" couldn\u2019t be moved because you don\u2019t have permission to access ")
                                  + where + QStringLiteral("."));
    }
    case ENOSPC:
    case EDQUOT:
        return fileError(err, name + QStringLiteral(" couldn\u2019t be moved to ") + folder
                                  + QStringLiteral(" because there isn\u2019t enough space."));
    default:
        return ErrorValue::posix(err, name + QStringLiteral(" couldn\u2019t be moved to ") + folder);
    }
}

// A file another program still writes: its copy would miss what comes after.
ErrorValue changedWhileCopiedError(const QString &source, const QString &target)
{
    return fileError(EBUSY, quoted(FileName::lastComponent(source)) + QStringLiteral(" couldn\u2019t be moved to ")
                                + quoted(FileName::lastComponent(FileName::parentFolder(target)))
                                + QStringLiteral(" because it changed while it was copied; another program may "
                                                 "still be writing it."));
}

// Same size and modification time: nothing was written in between.
bool unchangedSince(const struct stat &then, const struct stat &now)
{
    return now.st_size == then.st_size && now.st_mtim.tv_sec == then.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// A relative link means its target as seen from its own folder. Moved to another folder it must
// still lead to the same file, else it would be a clip that leads nowhere, or to a stranger.
std::optional<ErrorValue> linkThatWouldBreak(const QString &source, const QString &target)
{
    const QByteArray src = QFile::encodeName(source);
    struct stat link;
    if (::lstat(src.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return std::nullopt;
    const QString targetFolder = FileName::parentFolder(target);
    if (FileName::parentFolder(source) == targetFolder)
        return std::nullopt;
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(src.constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return std::nullopt;
    text.truncate(length);
    if (text.startsWith('/'))
        return std::nullopt;

    struct stat now;
    struct stat there;
    const bool leadsNow = ::stat(src.constData(), &now) == 0;
    const bool leadsThere = ::stat((QFile::encodeName(targetFolder) + '/' + text).constData(), &there) == 0;
    if (leadsNow && leadsThere && now.st_dev == there.st_dev && now.st_ino == there.st_ino)
        return std::nullopt;
    return fileError(EINVAL, quoted(FileName::lastComponent(source)) + QStringLiteral(" couldn\u2019t be moved to ")
                                 + quoted(FileName::lastComponent(targetFolder)) + QStringLiteral(" because it is a link to ")
                                 + quoted(QFile::decodeName(text)) + QStringLiteral(", which would lead ")
                                 + (leadsThere ? QStringLiteral("to another file") : QStringLiteral("nowhere"))
                                 + QStringLiteral(" from there."));
}

// Tests' hook; a move without it pays one flag read at each point.
std::mutex copyHookMutex;
FileOps::CopyStepHook copyStepHook;
std::atomic<bool> copyHookSet{false};

void reachCopyStep(FileOps::CopyStep step, const QString &source)
{
    if (!copyHookSet.load(std::memory_order_acquire))
        return;
    FileOps::CopyStepHook hook;
    {
        std::lock_guard lock(copyHookMutex);
        hook = copyStepHook;
    }
    if (hook)
        hook(step, source);
}

ErrorValue writeError(int err, const QString &path)
{
    const QString name = quoted(FileName::lastComponent(path));
    const QString folder = quoted(FileName::lastComponent(FileName::parentFolder(path)));
    switch (err) {
    case EEXIST:
        return fileError(err, QStringLiteral("The file ") + name + QStringLiteral(" couldn\u2019t be saved in the folder ")
                                  + folder + QStringLiteral(" because a file with the same name already exists."));
    case ENOENT:
    case ENOTDIR:
        return fileError(err, QStringLiteral("The file ") + name + QStringLiteral(" couldn\u2019t be saved because the folder ")
                                  + folder + QStringLiteral(" doesn\u2019t exist."));
    case EACCES:
    case EPERM:
    case EROFS:
        return fileError(err, QStringLiteral("You don\u2019t have permission to save the file ") + name
                                  + QStringLiteral(" in the folder ") + folder + QStringLiteral("."));
    case ENOSPC:
    case EDQUOT:
        return fileError(err, QStringLiteral("The file ") + name
                                  + QStringLiteral(" couldn\u2019t be saved because there isn\u2019t enough space."));
    default:
        return ErrorValue::posix(err, QStringLiteral("The file ") + name + QStringLiteral(" couldn\u2019t be saved"));
    }
}

// A closed-on-scope descriptor.
struct Fd
{
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    // close() can report a late write error; that counts.
    int release()
    {
        const int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new empty file under a hidden name in folder, the name telling it is a copy of ownName in
// the making; the descriptor is open for writing.
int createHiddenTemp(const QByteArray &folder, const QByteArray &ownName, int mode, QByteArray *tempPath)
{
    QByteArray own = ownName;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = HiddenName::newPath(folder, HiddenName::Kind::partialCopy, own);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *tempPath = candidate;
            return fd;
        }
        if (errno == ENAMETOOLONG && !own.isEmpty())
            own.clear();
        else if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The name has passed to another file than the one meant.
ErrorValue notOwnFileError(const QString &source)
{
    return fileError(ESTALE, quoted(FileName::lastComponent(source)) + QStringLiteral(" couldn\u2019t be moved because the item of that name in ")
                                 + quoted(FileName::lastComponent(FileName::parentFolder(source)))
                                 + QStringLiteral(" is no longer the same file."));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool copyContents(int in, int out, qint64 size)
{
    qint64 left = size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break; // not offered between these two filesystems: copy by hand from here
        }
        if (n == 0)
            break;
        left -= n;
    }
    if (left == 0)
        return true;

    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const off_t start = off_t(size - left);
    if (::lseek(in, start, SEEK_SET) < 0 || ::lseek(out, start, SEEK_SET) < 0)
        return false;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(out, buffer.constData(), n))
            return false;
    }
}

enum class Claim { withoutReplacing, replacing };

// Fills a hidden temporary file in folder, makes it durable, then gives it the name dst, never
// replacing anything unless told to. Returns 0, or the errno of the step that failed; a failure
// leaves no temporary file behind and whatever was at dst as it was.
int writeHiddenThenClaim(const QByteArray &folder, const QByteArray &dst, int mode,
                         const std::function<bool(int fd)> &fill, Claim claim = Claim::withoutReplacing)
{
    QByteArray temp;
    Fd out(createHiddenTemp(folder, dst.mid(dst.lastIndexOf('/') + 1), mode, &temp));
    if (out.fd < 0)
        return errno;
    auto fail = [&](int err) {
        if (out.fd >= 0)
            out.release();
        ::unlink(temp.constData());
        return err;
    };
    if (!fill(out.fd))
        return fail(errno);
    if (::fsync(out.fd) != 0)
        return fail(errno);
    if (out.release() != 0)
        return fail(errno);
    const int claimed = claim == Claim::replacing ? ::rename(temp.constData(), dst.constData())
                                                  : NameClaim::claim(temp, dst);
    if (claimed != 0)
        return fail(errno);
    syncFolder(folder);
    return 0;
}

// The copy becomes visible under the target name only when complete and on disk, and the
// source goes only after that, and only while it is still the very file that was copied.
// Whatever is taken back or removed is checked to be the very file meant, never by name alone.
std::optional<ErrorValue> copyThenRemove(const QString &source, const QString &target, const FileIdentity &own,
                                         FileIdentity *arrived, const FileOps::CopyAnnouncement &beforeCopyAppears)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    const QString targetFolder = FileName::parentFolder(target);
    const QByteArray folder = QFile::encodeName(targetFolder);
    if (src.isEmpty() || dst.isEmpty())
        return moveError(ENOENT, source, target);

    Fd in(::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.fd < 0)
        return moveError(errno == ELOOP ? ENOTSUP : errno, source, target, source);
    struct stat st;
    if (::fstat(in.fd, &st) != 0)
        return moveError(errno, source, target);
    if (!own.isNull() && FileIdentity::ofOpen(in.fd) != own)
        return notOwnFileError(source);
    if (!S_ISREG(st.st_mode))
        return moveError(EXDEV, source, target);
    struct stat existing;
    if (::lstat(dst.constData(), &existing) == 0)
        return moveError(EEXIST, source, target); // spare the copy; the claim checks again

    reachCopyStep(FileOps::CopyStep::copying, source);
    struct stat copiedFrom = st;  // the source as it stood when its copy ended
    bool changedWhileCopied = false;
    FileIdentity copy;
    const int copied = writeHiddenThenClaim(folder, dst, 0600, [&](int out) {
        if (!copyContents(in.fd, out, st.st_size) || ::fstat(in.fd, &copiedFrom) != 0)
            return false;
        if (!unchangedSince(st, copiedFrom)) {
            changedWhileCopied = true;
            return false;
        }
        (void)::fchown(out, st.st_uid, st.st_gid); // only possible for some callers; best effort
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0)
            return false;
        copy = FileIdentity::ofOpen(out);
        if (beforeCopyAppears)
            beforeCopyAppears(copy);
        reachCopyStep(FileOps::CopyStep::written, source);
        return true;
    });
    if (changedWhileCopied)
        return changedWhileCopiedError(source, target);
    if (copied != 0)
        return moveError(copied, source, target, targetFolder);
    reachCopyStep(FileOps::CopyStep::copied, source);

    // The name may have gone to another file while we copied (the source renamed, a new file
    // under its old name): that file is not ours to remove, and the copy would be a stray twin.
    // Written to since the copy ended: the copy lacks the latest bytes, the source keeps them.
    bool sameFile = true;
    const NameClaim::Removal removal = NameClaim::removeIfStill(src, [&](const struct stat &now) {
        reachCopyStep(FileOps::CopyStep::sourceSetAside, source);
        sameFile = now.st_dev == st.st_dev && now.st_ino == st.st_ino;
        return sameFile && unchangedSince(copiedFrom, now);
    });
    if (removal == NameClaim::Removal::removed) {
        if (arrived)
            *arrived = copy;
        return std::nullopt;
    }
    // The source must stay whole and single: take the copy back out again, if it is still ours
    // to take (something else may have come to have its name since).
    const int err = errno;
    NameClaim::removeIfStill(dst, [&](const struct stat &now) { return copy.matches(now); });
    switch (removal) {
    case NameClaim::Removal::gone:
        return moveError(ENOENT, source, target);
    case NameClaim::Removal::kept:
        return sameFile ? changedWhileCopiedError(source, target) : moveError(ENOENT, source, target);
    default:
        return moveError(err, source, target, FileName::parentFolder(source));
    }
}

std::optional<ErrorValue> moveFile(const QString &source, const QString &target, const FileIdentity &own,
                                   FileIdentity *arrived, const FileOps::CopyAnnouncement &beforeCopyAppears)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    if (src.isEmpty() || dst.isEmpty())
        return moveError(ENOENT, source, target);
    if (!own.isNull()) {
        const FileIdentity now = FileIdentity::of(source);
        if (now.isNull())
            return moveError(ENOENT, source, target);
        if (now != own)
            return notOwnFileError(source);
    }
    // The identity just read tells whether the item is a link: no need to ask again.
    const bool mayBeLink = own.isNull() || own.type == S_IFLNK;
    if (std::optional<ErrorValue> broken = mayBeLink ? linkThatWouldBreak(source, target) : std::nullopt)
        return broken;

    auto renamed = [&]() -> std::optional<ErrorValue> {
        // A rename within one file system keeps all that the identity holds: the identity
        // read a moment ago is what the file system says of it under its new name.
        if (arrived)
            *arrived = own.isNull() ? FileIdentity::of(target) : own;
        return std::nullopt;
    };
    if (NameClaim::renameNoReplace(src, dst) == 0)
        return renamed();
    int err = errno;
    if (err == EXDEV)
        return copyThenRemove(source, target, own, arrived, beforeCopyAppears);
    if (!NameClaim::isNotSupported(err))
        return moveError(err, source, target);

    // Older kernels or filesystems without the flag.
    if (NameClaim::claim(src, dst) == 0)
        return renamed();
    err = errno;
    if (err == EXDEV)
        return copyThenRemove(source, target, own, arrived, beforeCopyAppears);
    return moveError(err, source, target);
}

} // namespace

void FileOps::setCopyStepHookForTesting(CopyStepHook hook)
{
    std::lock_guard lock(copyHookMutex);
    copyHookSet.store(bool(hook), std::memory_order_release);
    copyStepHook = std::move(hook);
}

std::optional<ErrorValue> FileOps::moveByCopy(const QString &source, const QString &target)
{
    return copyThenRemove(source, target, {}, nullptr, {});
}

std::optional<ErrorValue> FileOps::moveNoReplace(const QString &source, const QString &target)
{
    return moveFile(source, target, {}, nullptr, {});
}

std::optional<ErrorValue> FileOps::moveOwnFile(const QString &source, const QString &target, const FileIdentity &own,
                                               FileIdentity *arrived, const CopyAnnouncement &beforeCopyAppears)
{
    return moveFile(source, target, own, arrived, beforeCopyAppears);
}

std::optional<ErrorValue> FileOps::writeNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray dst = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(FileName::parentFolder(path));
    if (dst.isEmpty())
        return writeError(ENOENT, path);

    struct stat existing;
    if (::lstat(dst.constData(), &existing) == 0)
        return writeError(EEXIST, path);

    // Written under a hidden name first, so that the file never shows up half-written.
    const int written = writeHiddenThenClaim(folder, dst, 0666,
                                             [&](int out) { return writeAll(out, bytes.constData(), bytes.size()); });
    if (written != 0)
        return writeError(written, path);
    return std::nullopt;
}

std::optional<ErrorValue> FileOps::replaceFile(const QString &path, const QByteArray &bytes)
{
    // A link stands for the file it leads to: that file gets the new bytes, the link stays.
    const QFileInfo info(path);
    const QString realPath = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : path;
    const QByteArray dst = QFile::encodeName(realPath);
    const QByteArray folder = QFile::encodeName(FileName::parentFolder(realPath));
    if (dst.isEmpty())
        return writeError(ENOENT, path);

    struct stat existing;
    const bool replacing = ::stat(dst.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const int written = writeHiddenThenClaim(
        folder, dst, 0666,
        [&](int out) {
            if (!writeAll(out, bytes.constData(), bytes.size()))
                return false;
            // The file that is replaced hands its permissions on.
            return !replacing || ::fchmod(out, existing.st_mode & 07777) == 0;
        },
        Claim::replacing);
    if (written != 0)
        return writeError(written, path);
    return std::nullopt;
}
