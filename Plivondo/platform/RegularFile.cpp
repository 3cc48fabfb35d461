#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return;
    // O_NONBLOCK keeps the open itself from waiting for a writer on a FIFO; the type is then
    // checked on the descriptor, so a file swapped in between cannot slip through.
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_size = qint64(info.st_size);
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray RegularFile::readAt(qint64 offset, qint64 maxBytes) const
{
    if (m_fd < 0 || offset < 0 || maxBytes <= 0 || offset >= m_size)
        return {};
    // Never allocate more than the file can give, whatever the caller was told to expect.
    const qint64 wanted = qMin(maxBytes, m_size - offset);
    QByteArray data(wanted, Qt::Uninitialized);
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(m_fd, data.data() + done, size_t(wanted - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

bool RegularFile::readAll(QByteArray *out, qint64 maxBytes) const
{
    if (m_fd < 0 || m_size > maxBytes)
        return false;
    *out = readAt(0, m_size);
    return out->size() == m_size;
}

bool RegularFile::isRegular(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return !native.isEmpty() && ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}
