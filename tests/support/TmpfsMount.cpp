/*
 * Mounts a size-limited tmpfs on a fresh temporary folder with the mount system call, recording a
 * reason in m_whyNot when there is no folder or the mount is refused. The destructor unmounts only
 * what was mounted. remountReadOnly mounts the same volume again with the read-only flag added.
 */
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

TmpfsMount::TmpfsMount(qint64 sizeBytes)
    : m_dir(QDir::tempPath() + QStringLiteral("/plivondo-mount-XXXXXX")), m_size(sizeBytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no folder to mount on");
        return;
    }
    // For sizeBytes 1048576 this reads "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_whyNot = QStringLiteral("mounting a tmpfs is not permitted here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TmpfsMount::~TmpfsMount()
{
    // After a failed mount there is nothing to unmount, and QTemporaryDir removes its own folder.
    if (!m_mounted)
        return;
    const QByteArray mountPoint = QFile::encodeName(path());
    // A lazy unmount still frees the folder when something in the test kept a file open.
    if (::umount2(mountPoint.constData(), 0) != 0)
        ::umount2(mountPoint.constData(), MNT_DETACH);
}

QString TmpfsMount::path() const
{
    return QDir::cleanPath(QFileInfo(m_dir.path()).absoluteFilePath());
}

bool TmpfsMount::remountReadOnly()
{
    if (!m_mounted)
        return false;
    // The size and mode from construction are passed again with the remount, so that only the
    // read-only flag changes.
    const QByteArray options = "size=" + QByteArray::number(m_size) + ",mode=0755";
    return ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   options.constData())
        == 0;
}
