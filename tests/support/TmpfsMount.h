#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of our own for one test: a disk that really fills up, a second filesystem, a
// volume that turns read-only. Only root may mount; everyone else gets the reason to skip with.
class TmpfsMount
{
public:
    explicit TmpfsMount(qint64 sizeBytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why there is no mount, for QSKIP.
    QString whyNot() const { return m_whyNot; }
    // The mount point as a folder key.
    QString path() const;
    // Makes the whole volume read-only from here on.
    bool remountReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
    qint64 m_size = 0;
};
