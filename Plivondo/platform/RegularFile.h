#pragma once

#include <QByteArray>
#include <QString>

// A file opened for reading only when it is a regular file. A FIFO, device or folder that
// happens to carry a media name is refused before anything can block on it. Reads are
// positioned (no shared file offset), so one open file may be read from several threads.
class RegularFile
{
public:
    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size when it was opened; -1 when not open.
    qint64 size() const { return m_size; }
    // Up to maxBytes from offset: fewer at the end of the file, empty on an error.
    QByteArray readAt(qint64 offset, qint64 maxBytes) const;
    // The whole file into out when it holds at most maxBytes; false when larger or unreadable.
    bool readAll(QByteArray *out, qint64 maxBytes) const;

    // True for a regular file or a link to one.
    static bool isRegular(const QString &path);

private:
    int m_fd = -1;
    qint64 m_size = -1;
};
