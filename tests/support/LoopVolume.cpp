/*
 * Builds a real disk for tests: an image file in a temporary folder is attached to a loop device,
 * formatted as ext4 or exFAT and mounted at the mnt folder beside it. The constructor checks for
 * root, loop devices, the tools and FUSE first, and stops at the first failure, whose reason fail
 * keeps. mount and unmount track m_mounted and, for exFAT, the driver process. mountAgain,
 * swapCard and attachUnderAnotherNode each unmount first and then replay a card put back, replaced
 * or shown under a new device node. The destructor unmounts and detaches the node.
 */
#include "support/LoopVolume.h"

#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Tools of the system's administrator live in sbin, which a test's PATH may lack.
QString toolPath(const QString &tool)
{
    // PATH is searched first, then the two sbin folders; an empty result means the tool is
    // missing, which the constructor reports.
    const QString found = QStandardPaths::findExecutable(tool);
    return found.isEmpty()
        ? QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
        : found;
}

// Runs a tool to its end; its output is of no interest unless it fails.
bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Input from the null device keeps a tool that asks a question from waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(toolPath(program), arguments);
    // A tool still running after Waits::hangMs is killed and reaped, and counts as failed with no
    // output.
    if (!process.waitForFinished(Waits::hangMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // Success needs both a normal exit and exit code 0, so a crashed tool fails even if its code
    // reads 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool isMountPoint(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // The spaces on both sides make the mount-point field match whole, so a path ending in mnt
    // does not match one ending in mnt2.
    const QByteArray needle = ' ' + QFile::encodeName(path) + ' ';
    return mounts.readAll().contains(needle);
}

} // namespace

LoopVolume::LoopVolume(Format format, qint64 sizeBytes)
    : m_format(format), m_dir(QDir::tempPath() + QStringLiteral("/plivondo-loop-XXXXXX"))
{
    // Each check returns at once after fail, so the reason names the first missing requirement and
    // no later step runs.
    if (::geteuid() != 0) {
        fail(QStringLiteral("loop devices need root"));
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/loop-control"))) {
        fail(QStringLiteral("this machine has no loop devices (/dev/loop-control)"));
        return;
    }
    // exFAT is mounted through the FUSE helper rather than the kernel call used for ext4, so it
    // needs that tool and /dev/fuse as well.
    const QStringList tools = format == Format::ext4
        ? QStringList{QStringLiteral("losetup"), QStringLiteral("mkfs.ext4")}
        : QStringList{QStringLiteral("losetup"), QStringLiteral("mkfs.exfat"), QStringLiteral("mount.exfat-fuse")};
    for (const QString &tool : tools) {
        if (toolPath(tool).isEmpty()) {
            fail(tool + QStringLiteral(" is not installed"));
            return;
        }
    }
    if (format == Format::exfat && !QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        fail(QStringLiteral("this machine has no /dev/fuse"));
        return;
    }
    // mnt is the mount point that path() names, and it must exist before mount.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("mnt"))) {
        fail(QStringLiteral("no folder for the image"));
        return;
    }
    m_image = m_dir.path() + QStringLiteral("/card.img");
    QFile image(m_image);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(sizeBytes)) {
        fail(QStringLiteral("no room for a %1-byte image").arg(sizeBytes));
        return;
    }
    image.close();
    // Each step runs only if the one before succeeded; m_node stays empty when attach fails, so
    // the destructor then detaches nothing.
    if (attach(&m_node) && makeFileSystem())
        mount();
}

LoopVolume::~LoopVolume()
{
    unmount();
    if (!m_node.isEmpty())
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
}

QString LoopVolume::path() const
{
    // Absolute and cleaned, so it has the form that isMountPoint looks for in the mounts table.
    return QDir::cleanPath(QFileInfo(m_dir.path()).absoluteFilePath() + QStringLiteral("/mnt"));
}

bool LoopVolume::fail(const QString &why)
{
    // Later reasons never replace the first; returning false lets callers write return fail(...).
    if (m_whyNot.isEmpty())
        m_whyNot = why;
    return false;
}

bool LoopVolume::attach(QString *node)
{
    QString shown;
    // --find takes a free node and --show prints it; output that does not start with /dev/ is a
    // failure and is quoted in the reason.
    if (!runTool(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), m_image}, &shown)
        || !shown.startsWith(QStringLiteral("/dev/")))
        return fail(QStringLiteral("no loop device could be attached (") + shown + QLatin1Char(')'));
    *node = shown;
    return true;
}

bool LoopVolume::makeFileSystem()
{
    QString output;
    const bool made = m_format == Format::ext4
        ? runTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_node}, &output)
        : runTool(QStringLiteral("mkfs.exfat"), {m_node}, &output);
    return made || fail(QStringLiteral("the volume could not be formatted: ") + output);
}

bool LoopVolume::mount()
{
    const QByteArray point = QFile::encodeName(path());
    if (m_format == Format::ext4) {
        if (::mount(QFile::encodeName(m_node).constData(), point.constData(), "ext4", 0, nullptr) != 0)
            return fail(QStringLiteral("mounting ext4 is not permitted here (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        // In the foreground, so that the driver is known to have let the device go once it ends.
        m_fuse = std::make_unique<QProcess>();
        m_fuse->setStandardInputFile(QProcess::nullDevice());
        m_fuse->setStandardOutputFile(QProcess::nullDevice());
        m_fuse->setStandardErrorFile(QProcess::nullDevice());
        m_fuse->start(toolPath(QStringLiteral("mount.exfat-fuse")), {QStringLiteral("-d"), m_node, path()});
        if (!m_fuse->waitForStarted(Waits::hangMs))
            return fail(QStringLiteral("the exFAT driver did not start"));
        // The wait ends when the mount appears or the driver quits early; the check after it tells
        // the two apart.
        const bool up = QTest::qWaitFor(
            [&] { return isMountPoint(path()) || m_fuse->state() == QProcess::NotRunning; }, Waits::hangMs);
        if (!up || !isMountPoint(path())) {
            // Destroying the QProcess ends the driver if it is still running.
            m_fuse.reset();
            return fail(QStringLiteral("mounting exFAT through FUSE failed here"));
        }
    }
    m_mounted = true;
    return true;
}

bool LoopVolume::unmount()
{
    if (!m_mounted)
        return true;
    ::sync();
    const QByteArray point = QFile::encodeName(path());
    // A busy volume falls back to a lazy detach, which removes the mount point now and lets it go
    // once nothing uses it.
    if (::umount2(point.constData(), 0) != 0 && ::umount2(point.constData(), MNT_DETACH) != 0)
        return fail(QStringLiteral("the volume could not be unmounted (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_mounted = false;
    // After the unmount the foreground driver ends; it is waited for, and killed after
    // Waits::hangMs, so that the device is free before mkfs or losetup -d touches it.
    if (m_fuse) {
        if (!m_fuse->waitForFinished(Waits::hangMs))
            m_fuse->kill();
        m_fuse->waitForFinished();
        m_fuse.reset();
    }
    return true;
}

bool LoopVolume::mountAgain()
{
    return unmount() && mount();
}

bool LoopVolume::swapCard()
{
    // Formatting the same node again leaves an empty filesystem, as a different card in the same
    // reader would.
    return unmount() && makeFileSystem() && mount();
}

bool LoopVolume::attachUnderAnotherNode()
{
    if (!unmount())
        return false;
    // Attached anew while the old node still holds the image: the new one is another node.
    QString node;
    if (!attach(&node))
        return false;
    runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
    // The new node becomes the one that later steps and the destructor use.
    m_node = node;
    return mount();
}
