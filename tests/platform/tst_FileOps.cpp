/*
 * Exercises FileOps on real files in TempTree folders, checking that its moves never replace an
 * existing file, keep the bytes, mode and nanosecond modification time, and leave no stray copy.
 * It also checks the errno code and message each refusal carries, and how writeNewFile and
 * replaceFile create or take the place of a file. Cross-filesystem cases use /dev/shm or a
 * TmpfsMount as the second filesystem and skip when neither is usable. Tests that must act in the
 * middle of a copy react to its copying and copied steps through a hook installed by
 * CopyStepHookGuard, or race the copy from another thread.
 */
#include "FileOps.h"
#include "FileName.h"

#include "support/TempTree.h"
#include "support/TmpfsMount.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

namespace {

// The bytes vary with position: 131 is odd, so i*131 passes through all 256 values, and after 256
// bytes the i/7 term has grown by 36 or 37. Each byte therefore differs from the one 256 places
// earlier, so a chunk copied to the wrong offset shows.
QByteArray sampleBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((qint64(i) * 131 + i / 7) & 0xff);
    return bytes;
}

// Writes a new file with these bytes; false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns a zero-filled struct when stat fails.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Gives a file a modification time in the past, with nanoseconds, so that a copy that
// forgets it shows.
void setOldMtime(const QString &path)
{
    // utimensat takes the access time first and the modification time second; the tests check the
    // second one, with its 987654321 nanoseconds.
    const struct timespec times[2] = {{1500000000, 123456789}, {1500000000, 987654321}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Compares device numbers; rename cannot cross devices, so these cases take the move-by-copying
// path.
bool onDifferentFilesystems(const QString &a, const QString &b)
{
    return statOf(a).st_dev != statOf(b).st_dev;
}

// Removes the copy step hook when the test ends, passed or not.
struct CopyStepHookGuard
{
    explicit CopyStepHookGuard(FileOps::CopyStepHook hook) { FileOps::setCopyStepHookForTesting(std::move(hook)); }
    // Resets the hook to an empty one, so later tests run without it even after a QVERIFY returns
    // early.
    ~CopyStepHookGuard() { FileOps::setCopyStepHookForTesting({}); }
};

// Folder permissions bind root only through its file system user: for as long as this lives, this
// thread touches files as an ordinary user would (nobody's, when the test runs as root).
class ActingAsUser
{
public:
    ActingAsUser()
    {
        // setfsuid returns the previous file system uid, which is kept to restore it. Other users
        // are left alone, because their own permissions already apply to them.
        if (::geteuid() == 0)
            m_previous = ::setfsuid(65534);
    }
    ~ActingAsUser()
    {
        if (m_previous >= 0)
            ::setfsuid(uid_t(m_previous));
    }

private:
    // -1 means the uid was never changed, so the destructor leaves it as it is.
    int m_previous = -1;
};

void setMode(const QString &path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void moveKeepsBytesAndTimeWithinOneFilesystem()
    {
        TempTree tree;
        const QByteArray bytes = sampleBytes(10000);
        const QString source = tree.write(QStringLiteral("A001C003.MOV"), bytes);
        setOldMtime(source);
        const QString target = tree.path(QStringLiteral("DAY2_A001C003_CAMB.MOV"));

        // std::nullopt means the move succeeded.
        QCOMPARE(FileOps::moveNoReplace(source, target), std::nullopt);
        QVERIFY(!QFile::exists(source));
        QCOMPARE(TempTree::read(target), bytes);
        QCOMPARE(statOf(target).st_mtim.tv_sec, time_t(1500000000));
        // The nanosecond part is compared too, so a move that kept only whole seconds would fail
        // here.
        QCOMPARE(statOf(target).st_mtim.tv_nsec, 987654321L);
        QCOMPARE(entriesOf(tree.root()), QStringList{QStringLiteral("DAY2_A001C003_CAMB.MOV")});
    }

    void crossFilesystemMoveKeepsBytesModeAndTime()
    {
        // Both folders are created before the skips, so each is removed on every way out of the
        // test.
        QTemporaryDir shm(QStringLiteral("/dev/shm/plivondo-test-XXXXXX"));
        TempTree tree;
        if (!shm.isValid())
            QSKIP("/dev/shm is not writable here");
        if (!onDifferentFilesystems(shm.path(), tree.root()))
            QSKIP("/dev/shm and the temp folder share one filesystem here");

        // The length is odd, so no power-of-two buffer size divides it.
        const QByteArray bytes = sampleBytes(3 * 1024 * 1024 + 17);
        const QString source = shm.path() + QStringLiteral("/B002C001.MXF");
        QVERIFY(writeFile(source, bytes));
        // 0640 is checked on the target, so a copy that came out with a default mode would fail.
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0640) == 0);
        setOldMtime(source);
        const QString target = tree.path(QStringLiteral("B002C001_CAMA.MXF"));

        QCOMPARE(FileOps::moveNoReplace(source, target), std::nullopt);
        QVERIFY(!QFile::exists(source));
        QCOMPARE(TempTree::read(target), bytes);
        const struct stat st = statOf(target);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(st.st_mtim.tv_sec, time_t(1500000000));
        QCOMPARE(st.st_mtim.tv_nsec, 987654321L);
        // No temporary file stays behind in either folder.
        QCOMPARE(entriesOf(tree.root()), QStringList{QStringLiteral("B002C001_CAMA.MXF")});
        // The source folder is empty as well: the source is gone and nothing is left beside it.
        QCOMPARE(entriesOf(shm.path()), QStringList());
    }

    void occupiedTargetLeavesBothFiles_data()
    {
        QTest::addColumn<bool>("crossFilesystem");
        QTest::newRow("same filesystem") << false;
        QTest::newRow("across filesystems") << true;
    }
    void occupiedTargetLeavesBothFiles()
    {
        QFETCH(bool, crossFilesystem);
        QTemporaryDir shm(QStringLiteral("/dev/shm/plivondo-test-XXXXXX"));
        TempTree tree;
        QString sourceFolder = tree.mkdir(QStringLiteral("card"));
        if (crossFilesystem) {
            if (!shm.isValid() || !onDifferentFilesystems(shm.path(), tree.root()))
                QSKIP("no second filesystem at /dev/shm here");
            sourceFolder = shm.path();
        }
        const QByteArray sourceBytes = sampleBytes(5000);
        const QByteArray targetBytes("the file that was there first");
        const QString source = sourceFolder + QStringLiteral("/A.MOV");
        QVERIFY(writeFile(source, sourceBytes));
        const QString target = tree.write(QStringLiteral("B.MOV"), targetBytes);

        const std::optional<ErrorValue> error = FileOps::moveNoReplace(source, target);
        QVERIFY(error.has_value());
        QCOMPARE(error->code, EEXIST);
        // The message names the target's folder by its directory name, here the tree root's.
        QCOMPARE(error->localizedDescription,
                 QStringLiteral("\u201CA.MOV\u201D couldn\u2019t be moved to \u201C%1\u201D because an item "
                                "with the same name already exists.")
                     .arg(QDir(tree.root()).dirName()));
        QCOMPARE(TempTree::read(source), sourceBytes);
        QCOMPARE(TempTree::read(target), targetBytes);
        // Both files keep their bytes, and no temporary name shows in either folder.
        QCOMPARE(entriesOf(tree.root()), (QStringList{QStringLiteral("B.MOV"), QStringLiteral("card")}));
        QCOMPARE(entriesOf(sourceFolder), QStringList{QStringLiteral("A.MOV")});
    }

    void failedMovesLeaveTheSource_data()
    {
        QTest::addColumn<bool>("crossFilesystem");
        QTest::addColumn<bool>("sourceMissing");
        // An absent source and an absent target folder both give ENOENT; the cross-filesystem row
        // checks that the copying path gives the same code.
        QTest::newRow("missing source") << false << true;
        QTest::newRow("missing target folder") << false << false;
        QTest::newRow("missing target folder, across filesystems") << true << false;
    }
    void failedMovesLeaveTheSource()
    {
        QFETCH(bool, crossFilesystem);
        QFETCH(bool, sourceMissing);
        QTemporaryDir shm(QStringLiteral("/dev/shm/plivondo-test-XXXXXX"));
        TempTree tree;
        QString sourceFolder = tree.mkdir(QStringLiteral("card"));
        if (crossFilesystem) {
            if (!shm.isValid() || !onDifferentFilesystems(shm.path(), tree.root()))
                QSKIP("no second filesystem at /dev/shm here");
            sourceFolder = shm.path();
        }
        const QString source = sourceFolder + QStringLiteral("/A.MOV");
        if (!sourceMissing)
            QVERIFY(writeFile(source, "clip"));
        // gone is never created, so the target's folder does not exist.
        const QString target = sourceMissing ? tree.path(QStringLiteral("B.MOV"))
                                             : tree.path(QStringLiteral("gone/B.MOV"));

        const std::optional<ErrorValue> error = FileOps::moveNoReplace(source, target);
        QVERIFY(error.has_value());
        QCOMPARE(error->code, ENOENT);
        QVERIFY(!error->localizedDescription.isEmpty());
        QVERIFY(!QFile::exists(target));
        if (!sourceMissing)
            QCOMPARE(TempTree::read(source), QByteArray("clip"));
        // After the failure the source folder lists exactly what it held before.
        QCOMPARE(entriesOf(sourceFolder), sourceMissing ? QStringList() : QStringList{QStringLiteral("A.MOV")});
    }

    // A refused move names the folder that refused it, not the other one.
    void refusalNamesTheFolderThatRefused_data()
    {
        QTest::addColumn<bool>("sourceReadOnly");
        QTest::addColumn<QString>("named");
        QTest::newRow("read-only source folder") << true << "card";
        QTest::newRow("read-only destination folder") << false << "dest";
    }
    void refusalNamesTheFolderThatRefused()
    {
        QFETCH(bool, sourceReadOnly);
        QFETCH(QString, named);
        TempTree tree;
        const QString card = tree.mkdir(QStringLiteral("card"));
        const QString dest = tree.mkdir(QStringLiteral("dest"));
        const QString source = tree.write(QStringLiteral("card/A001.MOV"), "clip");
        // With the root at 0755 the other user can reach both folders. The 0777 folder lets that
        // user write, so only the 0555 one can refuse: taking the file out of card needs write
        // access to card, and putting it into dest needs write access to dest.
        setMode(tree.root(), 0755);
        setMode(card, sourceReadOnly ? 0555 : 0777);
        setMode(dest, sourceReadOnly ? 0777 : 0555);

        std::optional<ErrorValue> error;
        {
            // Scoped so the uid is restored before the modes are reset and the tree is removed.
            ActingAsUser user;
            error = FileOps::moveNoReplace(source, dest + QStringLiteral("/A001.MOV"));
        }
        // Made writable again so TempTree can delete the folders.
        setMode(card, 0755);
        setMode(dest, 0755);

        QVERIFY(error.has_value());
        QCOMPARE(error->code, EACCES);
        QCOMPARE(error->localizedDescription,
                 QStringLiteral("\u201CA001.MOV\u201D couldn\u2019t be moved because you don\u2019t have permission "
                                "to access \u201C%1\u201D.")
                     .arg(named));
        QCOMPARE(TempTree::read(source), QByteArray("clip"));
        QCOMPARE(entriesOf(dest), QStringList());
    }

    // While a long copy runs, the source is renamed and a new file takes its old name (another
    // rename in the card's folder). The move must not delete that new file when it ends.
    void crossFilesystemMoveLeavesAFileThatTookTheSourceName()
    {
        QTemporaryDir shm(QStringLiteral("/dev/shm/plivondo-test-XXXXXX"));
        TempTree tree;
        if (!shm.isValid() || !onDifferentFilesystems(shm.path(), tree.root()))
            QSKIP("no second filesystem at /dev/shm here");
        const QString source = shm.path() + QStringLiteral("/A.MOV");
        const QString renamed = shm.path() + QStringLiteral("/X_A.MOV");
        // 48 MiB gives the other thread time to see the copy before it ends.
        const QByteArray original = sampleBytes(48 << 20);
        QVERIFY(writeFile(source, original));
        const QString targetFolder = tree.mkdir(QStringLiteral("dest"));
        const QString target = targetFolder + QStringLiteral("/A.MOV");

        // Swaps the source as soon as the hidden copy shows up in the target folder.
        std::atomic<bool> swapped{false};
        std::atomic<bool> done{false};
        // Polls without sleeping for any file in the target folder, hidden ones included, since
        // the copy appears there first. It stops after the first sighting, whether or not the swap
        // worked, or once done is set.
        std::thread swapper([&] {
            while (!done) {
                if (!QDir(targetFolder).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
                    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(renamed).constData()) == 0) {
                        QFile f(source);
                        if (f.open(QIODevice::WriteOnly) && f.write("other") == 5)
                            swapped = true;
                    }
                    return;
                }
            }
        });
        const std::optional<ErrorValue> error = FileOps::moveNoReplace(source, target);
        // done ends the poller's loop when the move returned before any copy was seen.
        done = true;
        swapper.join();
        // Without the swap the race was lost, so nothing is checked.
        if (!swapped)
            QSKIP("the copy ended before the source could be swapped");

        // The file that took the source name is untouched, the original survives under its new
        // name, and the target folder holds no copy.
        QCOMPARE(TempTree::read(source), QByteArray("other"));
        QVERIFY(error.has_value());
        QCOMPARE(TempTree::read(renamed), original);
        QCOMPARE(entriesOf(targetFolder), QStringList());
    }

    // A move whose source was renamed while it copied must take its copy back. Should the copy
    // have been renamed meanwhile and another file have taken the copy's name, that other file
    // stays: what is removed is the copy itself, never whatever bears its name.
    void takingACopyBackNeverRemovesAnotherFile()
    {
        TempTree tree;
        // An 8 MiB tmpfs holds the source, so the move has to copy.
        TmpfsMount volume(8 << 20);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString source = volume.path() + QStringLiteral("/P_A.MOV");
        const QString renamedSource = volume.path() + QStringLiteral("/A.MOV");
        const QByteArray original = sampleBytes(1 << 20);
        QVERIFY(writeFile(source, original));
        const QString targetFolder = tree.mkdir(QStringLiteral("dest"));
        const QString target = targetFolder + QStringLiteral("/P_A.MOV");
        const QString renamedCopy = targetFolder + QStringLiteral("/A.MOV");

        // Only the copied step acts; the test expects the copy to bear the target name by then,
        // since it renames target.
        CopyStepHookGuard guard([&](FileOps::CopyStep step, const QString &) {
            if (step != FileOps::CopyStep::copied)
                return;
            // Both names change hands while the copy and its source both exist.
            QVERIFY(::rename(QFile::encodeName(source).constData(), QFile::encodeName(renamedSource).constData()) == 0);
            QVERIFY(::rename(QFile::encodeName(target).constData(), QFile::encodeName(renamedCopy).constData()) == 0);
            QFile stranger(target);
            // NewOnly fails if the name is taken, so this shows the copy has left the target name.
            QVERIFY(stranger.open(QIODevice::NewOnly) && stranger.write("another file") == 12);
        });
        const std::optional<ErrorValue> error = FileOps::moveNoReplace(source, target);

        QVERIFY(error.has_value());
        QCOMPARE(TempTree::read(target), QByteArray("another file"));
        QCOMPARE(TempTree::read(renamedSource), original);
        // The original stays on the volume, only under its new name.
        QCOMPARE(entriesOf(volume.path()), QStringList{QStringLiteral("A.MOV")});
        // The copy under the name someone else gave it is theirs now; nothing hidden is left.
        QCOMPARE(entriesOf(targetFolder), (QStringList{QStringLiteral("A.MOV"), QStringLiteral("P_A.MOV")}));
    }

    // A move of one known file leaves a file that has come to have its name alone, on one
    // filesystem and across two; across two, the copy's identity is told before it takes its name.
    void aKnownFileMovesOnlyWhileItIsStillThere_data()
    {
        QTest::addColumn<bool>("secondFilesystem");
        QTest::newRow("one filesystem") << false;
        QTest::newRow("tmpfs") << true;
    }
    void aKnownFileMovesOnlyWhileItIsStillThere()
    {
        QFETCH(bool, secondFilesystem);
        TempTree tree;
        std::unique_ptr<TmpfsMount> volume;
        QString sourceFolder = tree.mkdir(QStringLiteral("card"));
        if (secondFilesystem) {
            volume = std::make_unique<TmpfsMount>(8 << 20);
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->whyNot()));
            sourceFolder = volume->path();
        }
        const QString source = sourceFolder + QStringLiteral("/C0001.MP4");
        const QString away = sourceFolder + QStringLiteral("/mine.MP4");
        const QString targetFolder = tree.mkdir(QStringLiteral("dest"));
        const QString target = targetFolder + QStringLiteral("/C0001.MP4");
        QVERIFY(writeFile(source, "mine"));
        // The identity is taken while source still names this file; both moves below are checked
        // against it.
        const FileIdentity mine = FileIdentity::of(source);
        QVERIFY(!mine.isNull());

        // Another file takes the name: it stays where it is, and the move says why.
        QVERIFY(::rename(QFile::encodeName(source).constData(), QFile::encodeName(away).constData()) == 0);
        QVERIFY(writeFile(source, "theirs"));
        const std::optional<ErrorValue> refused = FileOps::moveOwnFile(source, target, mine);
        QVERIFY(refused.has_value());
        // The folder is named by the last component of its path.
        QCOMPARE(refused->localizedDescription,
                 QStringLiteral("\u201CC0001.MP4\u201D couldn\u2019t be moved because the item of that name in \u201C")
                     + FileName::lastComponent(sourceFolder) + QStringLiteral("\u201D is no longer the same file."));
        QCOMPARE(TempTree::read(source), QByteArray("theirs"));
        QVERIFY(entriesOf(targetFolder).isEmpty());

        // Its own file moves, and says what it is known by now.
        FileIdentity announced;
        FileIdentity arrived;
        // The callback asserts that the target name is still free when it runs, so the copy's
        // identity is reported before the copy takes that name.
        QCOMPARE(FileOps::moveOwnFile(away, target, mine, &arrived, [&](const FileIdentity &copy) {
                     announced = copy;
                     QVERIFY(!QFileInfo::exists(target));
                 }),
                 std::nullopt);
        QCOMPARE(TempTree::read(target), QByteArray("mine"));
        QCOMPARE(arrived, FileIdentity::of(target));
        // Within one filesystem the move keeps the identity; a copy onto the tmpfs side gets a new
        // one.
        QCOMPARE(arrived == mine, !secondFilesystem);
        // The callback is expected only when a copy was made; otherwise announced keeps its
        // default value.
        QCOMPARE(announced, secondFilesystem ? arrived : FileIdentity());
    }

    // Another program is still writing the clip while it is moved by copying: the source must
    // stay with every byte written to it, and no copy may stay behind.
    void fileStillBeingWrittenStaysWhole_data()
    {
        QTest::addColumn<bool>("secondFilesystem");  // else the copy runs within one filesystem
        QTest::addColumn<QString>("change");
        for (const bool second : {false, true}) {
            const char *where = second ? "tmpfs" : "one filesystem";
            QTest::addRow("%s: appended while copying", where) << second << "append while copying";
            QTest::addRow("%s: appended after the copy", where) << second << "append after copy";
            QTest::addRow("%s: rewritten in place after the copy", where) << second << "rewrite after copy";
            QTest::addRow("%s: a writer at work throughout", where) << second << "writer";
        }
    }
    void fileStillBeingWrittenStaysWhole()
    {
        QFETCH(bool, secondFilesystem);
        QFETCH(QString, change);
        TempTree tree;
        std::unique_ptr<TmpfsMount> disk;
        QString sourceFolder = tree.mkdir(QStringLiteral("card"));
        if (secondFilesystem) {
            disk = std::make_unique<TmpfsMount>(32 << 20);
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->whyNot()));
            sourceFolder = disk->path();
        }
        // 2 MiB of starting content; each row later appends or writes into it what the recorder
        // wrote, which gives the bytes the source must end with.
        QByteArray expected = sampleBytes(2 << 20);
        const QString source = sourceFolder + QStringLiteral("/A001.MOV");
        QVERIFY(writeFile(source, expected));
        setOldMtime(source);
        const QString targetFolder = tree.mkdir(QStringLiteral("dest"));

        // The recorder's own descriptor, as another program holds it.
        QFile recorder(source);
        // Unbuffered, so each write reaches the file at once instead of waiting in QFile's buffer
        // while the move reads.
        QVERIFY(recorder.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        // Shared by the hook, the writer thread and the final check; it counts only complete
        // 4096-byte chunks.
        std::atomic<int> chunksWritten{0};
        std::atomic<bool> recording{change == QLatin1String("writer")};
        std::thread writer;
        if (recording) {
            // A few kilobytes every millisecond, as a recorder writes, for some seconds at most.
            writer = std::thread([&] {
                // At most 5000 chunks, 20,480,000 bytes, so the writer stops by itself even if
                // recording is never cleared.
                while (recording && chunksWritten < 5000) {
                    // Chunk n is filled with the letter 'a' + n % 26, the same rule that rebuilds
                    // the expected bytes below.
                    const QByteArray chunk(4096, char('a' + chunksWritten % 26));
                    // Seeks to the current end each time, since the descriptor was opened at
                    // position 0 and is not in append mode.
                    recorder.seek(recorder.size());
                    if (recorder.write(chunk) != chunk.size())
                        return;
                    ++chunksWritten;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        int chunksAtCopy = 0;
        CopyStepHookGuard guard([&](FileOps::CopyStep step, const QString &) {
            if (change == QLatin1String("append while copying") && step == FileOps::CopyStep::copying) {
                recorder.seek(recorder.size());
                recorder.write("tail");
            } else if (change == QLatin1String("append after copy") && step == FileOps::CopyStep::copied) {
                recorder.seek(recorder.size());
                recorder.write("tail");
            } else if (change == QLatin1String("rewrite after copy") && step == FileOps::CopyStep::copied) {
                // The size stays the same and only the first bytes differ, so this change can be
                // found only by content.
                recorder.seek(0);
                recorder.write("HEAD");
            } else if (change == QLatin1String("writer")) {
                // Both steps see the writer move on: it wrote during the copy and after it.
                const int seen = chunksWritten;
                // Waits up to Waits::hangMs for at least one more chunk, so writing demonstrably
                // went on past this step; chunksAtCopy keeps the count seen at the last step.
                QVERIFY(QTest::qWaitFor([&] { return chunksWritten > seen; }, Waits::hangMs));
                chunksAtCopy = seen;
            }
        });

        const QString target = targetFolder + QStringLiteral("/A001.MOV");
        // On one filesystem moveByCopy forces the copying path; with tmpfs, moveNoReplace has to
        // copy anyway.
        const std::optional<ErrorValue> error = secondFilesystem ? FileOps::moveNoReplace(source, target)
                                                                 : FileOps::moveByCopy(source, target);
        // Stops the writer before expected is rebuilt, so chunksWritten no longer changes.
        recording = false;
        if (writer.joinable())
            writer.join();
        recorder.close();
        if (change == QLatin1String("append while copying") || change == QLatin1String("append after copy")) {
            expected += "tail";
        } else if (change == QLatin1String("rewrite after copy")) {
            expected.replace(0, 4, "HEAD");
        } else {
            // Checks that the writer went on after the last step, then appends every chunk in
            // order; with 27 chunks the last one is filled with 'a' again.
            QVERIFY(chunksWritten > chunksAtCopy);
            for (int i = 0; i < chunksWritten; ++i)
                expected += QByteArray(4096, char('a' + i % 26));
        }

        QVERIFY(error.has_value());
        // Every row ends with EBUSY: the source changed, so the move gives up, keeps the source
        // whole and removes the copy.
        QCOMPARE(error->code, EBUSY);
        QCOMPARE(error->localizedDescription,
                 QStringLiteral("\u201CA001.MOV\u201D couldn\u2019t be moved to \u201Cdest\u201D because it changed "
                                "while it was copied; another program may still be writing it."));
        QCOMPARE(TempTree::read(source), expected);
        QCOMPARE(entriesOf(sourceFolder), QStringList{QStringLiteral("A001.MOV")});
        QCOMPARE(entriesOf(targetFolder), QStringList());
    }

    void writeNewFileCreatesExactBytes()
    {
        TempTree tree;
        const QByteArray bytes("New Name,Original Name\nA,B\n");
        const QString path = tree.path(QStringLiteral("Day2_2024-05-01.csv"));
        QCOMPARE(FileOps::writeNewFile(path, bytes), std::nullopt);
        QCOMPARE(TempTree::read(path), bytes);
        QCOMPARE(entriesOf(tree.root()), QStringList{QStringLiteral("Day2_2024-05-01.csv")});
        // Created like any new file of the user's, not private to the writer.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 022 the file must be 0644.
        QCOMPARE(int(statOf(path).st_mode & 0777), int(0666 & ~mask));
    }

    void writeNewFileNeverReplaces()
    {
        TempTree tree;
        const QString path = tree.write(QStringLiteral("report.csv"), "earlier report");
        const std::optional<ErrorValue> error = FileOps::writeNewFile(path, "later report");
        QVERIFY(error.has_value());
        QCOMPARE(error->code, EEXIST);
        QCOMPARE(TempTree::read(path), QByteArray("earlier report"));
        QCOMPARE(entriesOf(tree.root()), QStringList{QStringLiteral("report.csv")});
    }

    // What the save panel chose: the new bytes under that name, the file that was there
    // replaced with its permissions, a link written through and kept.
    void replaceFileTakesThePlaceOfWhatWasThere_data()
    {
        QTest::addColumn<QString>("before");  // "", "file" or "link"
        QTest::newRow("nothing there") << "";
        QTest::newRow("a file there") << "file";
        QTest::newRow("a link to a file there") << "link";
    }
    void replaceFileTakesThePlaceOfWhatWasThere()
    {
        QFETCH(QString, before);
        TempTree tree;
        const QString chosen = tree.path(QStringLiteral("report.csv"));
        const QString linked = tree.path(QStringLiteral("real.csv"));
        if (before == QLatin1String("file")) {
            tree.write(QStringLiteral("report.csv"), "old report");
            // The old file's 0640 must carry over to its replacement.
            QVERIFY(::chmod(QFile::encodeName(chosen).constData(), 0640) == 0);
        } else if (before == QLatin1String("link")) {
            tree.write(QStringLiteral("real.csv"), "old report");
            // chosen becomes a symbolic link to real.csv.
            QVERIFY(QFile::link(linked, chosen));
        }

        QCOMPARE(FileOps::replaceFile(chosen, "new report"), std::nullopt);

        QCOMPARE(TempTree::read(chosen), QByteArray("new report"));
        // The link itself survives, and the bytes went into the file it points to.
        if (before == QLatin1String("link")) {
            QVERIFY(QFileInfo(chosen).isSymLink());
            QCOMPARE(TempTree::read(linked), QByteArray("new report"));
        }
        if (before == QLatin1String("file"))
            QCOMPARE(int(statOf(chosen).st_mode & 0777), 0640);
        // No temporary file stays beside the chosen name.
        QCOMPARE(entriesOf(tree.root()), before == QLatin1String("link")
                                             ? (QStringList{QStringLiteral("real.csv"), QStringLiteral("report.csv")})
                                             : QStringList{QStringLiteral("report.csv")});
    }

    void writeNewFileIntoAFolderThatIsAFile()
    {
        TempTree tree;
        const QString notAFolder = tree.write(QStringLiteral("Day2"), "a file where the folder was");
        // A parent path that is a regular file gives ENOTDIR, and the message reports it as a
        // folder that does not exist.
        const std::optional<ErrorValue> error = FileOps::writeNewFile(notAFolder + QStringLiteral("/r.csv"), "x");
        QVERIFY(error.has_value());
        QCOMPARE(error->code, ENOTDIR);
        QCOMPARE(error->localizedDescription,
                 QStringLiteral("The file \u201Cr.csv\u201D couldn\u2019t be saved because the folder "
                                "\u201CDay2\u201D doesn\u2019t exist."));
        QCOMPARE(entriesOf(tree.root()), QStringList{QStringLiteral("Day2")});
    }
};

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_FileOps.moc"
