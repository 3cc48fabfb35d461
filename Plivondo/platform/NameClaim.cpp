#include "NameClaim.h"

#include "FileName.h"
#include "HiddenName.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// Tests' hook; a rename without it pays one flag read.
std::mutex hookMutex;
NameClaim::LinkStepHook linkStepHook;
std::atomic<bool> linkFallbackTaken{false};

void reachLinkStep(const QByteArray &from)
{
    if (!linkFallbackTaken.load(std::memory_order_acquire))
        return;
    NameClaim::LinkStepHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = linkStepHook;
    }
    if (hook)
        hook(QFile::decodeName(from));
}

// Folder and name of an absolute path, as bytes.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), path};
    return {path.left(slash), path.mid(slash + 1)};
}

// Renames from to the free name `to` where no rename refuses to replace: the name is held with
// an empty file of our own first, and only that placeholder can be replaced.
int claimOverPlaceholder(const QByteArray &from, const QByteArray &to)
{
    struct stat fromStat;
    if (::lstat(from.constData(), &fromStat) != 0)
        return -1;
    if (S_ISDIR(fromStat.st_mode)) {
        errno = ENOTSUP;
        return -1;
    }
    const int placeholder = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return -1;
    struct stat held;
    ::fstat(placeholder, &held);
    ::close(placeholder);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    const int err = errno;
    struct stat now;
    if (::lstat(to.constData(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
        ::unlink(to.constData());
    errno = err;
    return -1;
}

// Takes the item at path out of the way under a new hidden name in its folder that keeps its
// own name, never onto anything else. Returns the new path, or empty with errno set (ENOENT:
// nothing had the name).
QByteArray takeAside(const QByteArray &path)
{
    const auto [folder, name] = splitPath(path);
    // An item held under a hidden name already is known by the name it stands for.
    const std::optional<HiddenName::Reading> hidden = HiddenName::read(name);
    QByteArray own = hidden ? QFile::encodeName(hidden->ownName) : name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = HiddenName::newPath(folder, HiddenName::Kind::setAside, own);
        int taken = NameClaim::renameNoReplace(path, candidate);
        if (taken != 0 && NameClaim::isNotSupported(errno))
            taken = claimOverPlaceholder(path, candidate);
        if (taken == 0)
            return candidate;
        if (errno == ENAMETOOLONG && !own.isEmpty())
            own.clear();
        else if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

bool isSameItem(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives a file that was taken aside its name back; should another file have taken that name
// meanwhile, the first free "name (n)" beside it, so that it is never left hidden.
void putBack(const QByteArray &aside, const QByteArray &path)
{
    if (NameClaim::claim(aside, path) == 0 || errno != EEXIST)
        return;
    const QString name = FileName::lastComponent(QFile::decodeName(path));
    const QString folder = FileName::parentFolder(QFile::decodeName(path));
    const QString extension = FileName::extension(name);
    for (int n = 2; n < 100; ++n) {
        const QString candidate = folder + QLatin1Char('/') + FileName::baseName(name) + QStringLiteral(" (")
            + QString::number(n) + QLatin1Char(')') + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
        if (NameClaim::claim(aside, QFile::encodeName(candidate)) == 0 || errno != EEXIST)
            return;
    }
}

} // namespace

void NameClaim::setLinkFallbackForTesting(LinkStepHook afterLink)
{
    std::lock_guard lock(hookMutex);
    linkFallbackTaken.store(bool(afterLink), std::memory_order_release);
    linkStepHook = std::move(afterLink);
}

int NameClaim::renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (linkFallbackTaken.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

bool NameClaim::isNotSupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

int NameClaim::claim(const QByteArray &from, const QByteArray &to)
{
    if (renameNoReplace(from, to) == 0)
        return 0;
    if (!isNotSupported(errno))
        return -1;

    // No atomic no-replace rename here: a hard link fails on an existing name just the same.
    if (::link(from.constData(), to.constData()) == 0) {
        struct stat linked;
        if (::lstat(to.constData(), &linked) != 0)
            return -1;
        reachLinkStep(from);
        // A rename onto the old name replaces without asking: by now it may stand for another
        // file, which stays. Ours has its new name either way.
        const auto isLinked = [&](const struct stat &now) { return isSameItem(now, linked); };
        if (removeIfStill(from, isLinked) != Removal::failed)
            return 0;
        const int err = errno;
        removeIfStill(to, isLinked);
        errno = err;
        return -1;
    }
    if (errno != EPERM && !isNotSupported(errno) && errno != EMLINK)
        return -1;

    // Neither (some FUSE volumes).
    return claimOverPlaceholder(from, to);
}

NameClaim::Removal NameClaim::removeIfStill(const QByteArray &path, const std::function<bool(const struct stat &)> &isOurs)
{
    const QByteArray aside = takeAside(path);
    if (aside.isEmpty())
        return errno == ENOENT ? Removal::gone : Removal::failed;
    struct stat st;
    if (::lstat(aside.constData(), &st) == 0 && isOurs(st)) {
        if (::unlink(aside.constData()) == 0)
            return Removal::removed;
        const int err = errno;
        putBack(aside, path);
        errno = err;
        return Removal::failed;
    }
    putBack(aside, path);
    return Removal::kept;
}

