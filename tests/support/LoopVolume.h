#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A card or drive of our own for one test: a file system on a loop device, mounted on a folder
// of the test's. What a tmpfs hides shows here: ext4 hands a freed inode number to the next file
// made, two cards formatted alike number their files alike, and exFAT (through FUSE, as a camera
// card is often read) keeps no inode numbers at all. Only root with loop devices may; everyone
// else gets the reason to skip with.
class LoopVolume
{
public:
    enum class Format { ext4, exfat };

    explicit LoopVolume(Format format, qint64 sizeBytes = qint64(32) << 20);
    ~LoopVolume();
    LoopVolume(const LoopVolume &) = delete;
    LoopVolume &operator=(const LoopVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why there is no volume, for QSKIP.
    QString whyNot() const { return m_whyNot; }
    // The mount point as a folder key: the same for the whole test, whatever card is in.
    QString path() const;
    // The device node the volume is read through now.
    QString deviceNode() const { return m_node; }

    // The card is taken out and put back in the same reader.
    bool mountAgain();
    // Another card, formatted afresh by the same camera, goes into the same reader: the same
    // device node and mount point, an empty file system.
    bool swapCard();
    // The drive is unplugged and comes back under another device node, bytes unchanged.
    bool attachUnderAnotherNode();

private:
    bool attach(QString *node);
    bool makeFileSystem();
    bool mount();
    bool unmount();
    bool fail(const QString &why);

    Format m_format;
    QTemporaryDir m_dir;
    QString m_image;
    QString m_node;
    bool m_mounted = false;
    QString m_whyNot;
    std::unique_ptr<QProcess> m_fuse;  // the exFAT driver, for as long as it serves the mount
};
