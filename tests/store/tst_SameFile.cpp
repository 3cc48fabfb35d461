#include "ClipStore.h"
#include "FileName.h"

#include "support/LogCapture.h"
#include "support/LoopVolume.h"
#include "support/PlaceholderInspection.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(LoopVolume::Format)

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// A card as a camera writes it: DCIM/C0001.mov ... in order, each recording with its own bytes.
bool recordCard(const QString &root, const QByteArray &card, int count, int firstNumber = 1)
{
    if (!QDir(root).mkpath(QStringLiteral("DCIM")))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("DCIM/C%1.mov").arg(firstNumber + i, 4, 10, QLatin1Char('0'));
        if (!write(root + QLatin1Char('/') + name, card + QByteArray(" take ") + QByteArray::number(firstNumber + i)))
            return false;
    }
    ::sync();
    return true;
}

} // namespace

// A clip's file is the file it was: a card swapped in the same reader, a file deleted and made
// again under its name (ext4 hands the freed inode number to it), a folder made in its place, a
// drive that comes back under another device node, a card mounted again. The runs act on the
// clip's own file and on nothing else, and an import lists each file once, and every file.
class TestSameFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_fixture;

    bool importAndWait(const QString &path)
    {
        ClipStore &store = m_fixture->store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({path}, false);
        return (!store.isLoading() || loaded.count() > 0 || loaded.wait(Waits::hangMs)) && m_fixture->settle();
    }

    QList<ClipFile> clipsNamed(const QString &name) const
    {
        QList<ClipFile> found;
        for (const ClipFile &clip : m_fixture->store.clips())
            if (clip.originalName == name)
                found.append(clip);
        return found;
    }

    QSet<QUuid> allIds() const
    {
        QSet<QUuid> ids;
        for (const ClipFile &clip : m_fixture->store.clips())
            ids.insert(clip.id);
        return ids;
    }

    void tagAll(const QString &prefix)
    {
        QHash<QUuid, QString> prefixes;
        for (const ClipFile &clip : m_fixture->store.clips())
            prefixes.insert(clip.id, prefix);
        m_fixture->store.setPrefixes(prefixes);
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init() { m_fixture = std::make_unique<StoreFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void formats_data()
    {
        QTest::addColumn<LoopVolume::Format>("format");
        QTest::newRow("ext4") << LoopVolume::Format::ext4;
        QTest::newRow("exFAT through FUSE") << LoopVolume::Format::exfat;
    }

    // Card 1 is imported and tagged; card 2, written the same way, goes into the same reader at
    // the same place. Its files are no clip's: nothing of card 2 is renamed, moved, or reported
    // with card 1's facts, and each file says why once.
    void aSwappedCardIsNotTheImportedOne_data() { formats_data(); }
    void aSwappedCardIsNotTheImportedOne()
    {
        QFETCH(LoopVolume::Format, format);
        LoopVolume card(format);
        if (!card.isMounted())
            QSKIP(qPrintable(card.whyNot()));
        ClipStore &store = m_fixture->store;
        const QString dcim = card.path() + QStringLiteral("/DCIM");
        QVERIFY(recordCard(card.path(), "card 1", 3));
        QVERIFY(importAndWait(card.path()));
        QCOMPARE(store.clips().size(), 3);
        const quint64 firstInode = inodeOf(dcim + QStringLiteral("/C0001.mov"));

        QVERIFY(card.swapCard());
        QVERIFY(recordCard(card.path(), "card two", 3));
        if (format == LoopVolume::Format::ext4)  // what made the swap pass unseen
            QCOMPARE(inodeOf(dcim + QStringLiteral("/C0001.mov")), firstInode);
        const QString backup = m_fixture->tree.mkdir(QStringLiteral("Backup"));
        LogCapture log;

        const ClipFile third = clipsNamed(QStringLiteral("C0003.mov")).value(0);
        store.moveClips({third.id}, backup);
        QVERIFY(m_fixture->settle());
        tagAll(QStringLiteral("DAY1"));
        store.renameFilesOnDisk();
        QVERIFY(m_fixture->settle());

        QCOMPARE(entriesOf(dcim), (QStringList{QStringLiteral("C0001.mov"), QStringLiteral("C0002.mov"),
                                               QStringLiteral("C0003.mov")}));
        QCOMPARE(read(dcim + QStringLiteral("/C0001.mov")), QByteArray("card two take 1"));
        QVERIFY(entriesOf(backup).isEmpty());
        for (const QString &name : {QStringLiteral("C0001.mov"), QStringLiteral("C0002.mov")}) {
            const QStringList failures = log.linesStartingWith(QStringLiteral("Rename failed for ") + name);
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.at(0).contains(QStringLiteral("is no longer the same file")), qPrintable(failures.at(0)));
        }
        QCOMPARE(m_fixture->dialogs.alerts.size(), 1);
        QVERIFY2(m_fixture->dialogs.alerts.at(0).informativeText.contains(QStringLiteral("is no longer the same file")),
                 qPrintable(m_fixture->dialogs.alerts.at(0).informativeText));
    }

    // ext4 gives a freed inode to the next file made in the folder. A clip's file deleted
    // outside the app and a new recording written under its name, or a folder made there: no
    // run takes it for the clip's. An undo brings back no stranger, and leaves the sidecar be.
    void aFileMadeAgainUnderItsNameIsAnother_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("folder");  // else a file is made in its place
        for (const char *operation : {"rename", "prefix", "restore", "move", "undo"}) {
            QTest::addRow("%s, a new recording", operation) << operation << false;
            QTest::addRow("%s, a folder", operation) << operation << true;
        }
    }
    void aFileMadeAgainUnderItsNameIsAnother()
    {
        QFETCH(QString, operation);
        QFETCH(bool, folder);
        LoopVolume disk(LoopVolume::Format::ext4);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.whyNot()));
        ClipStore &store = m_fixture->store;
        const QString card = disk.path() + QStringLiteral("/Card");
        const QString day2 = disk.path() + QStringLiteral("/Day2");
        QVERIFY(QDir().mkpath(card) && QDir().mkpath(day2));
        const QString name = QStringLiteral("DAY1_C0001_B.mov");
        QVERIFY(write(card + QLatin1Char('/') + name, "the clip's recording"));
        QVERIFY(write(card + QStringLiteral("/DAY1_C0001_B.xml"), "sidecar"));
        QVERIFY(importAndWait(card));
        QCOMPARE(store.clips().size(), 1);
        ClipFile clip = store.clips().at(0);

        // Undo takes back a move: the clip's file goes to Day2 first, and is replaced there.
        QString place = card + QLatin1Char('/') + name;
        if (operation == QLatin1String("undo")) {
            store.moveClips({clip.id}, day2);
            QVERIFY(m_fixture->settle());
            QCOMPARE(store.moveUndoStack().size(), 1);
            place = day2 + QLatin1Char('/') + name;
            QVERIFY(QFile::exists(day2 + QStringLiteral("/DAY1_C0001_B.xml")));
        }
        const quint64 inode = inodeOf(place);
        QVERIFY(QFile::remove(place));
        if (folder) {
            QVERIFY(QDir().mkdir(place));
        } else {
            QVERIFY(write(place, "a new recording"));
            QCOMPARE(inodeOf(place), inode);  // what made it pass for the clip's
        }
        const QStringList before = entriesOf(card);
        const QStringList beforeDay2 = entriesOf(day2);
        LogCapture log;

        if (operation == QLatin1String("rename")) {
            store.setPrefixes({{clip.id, QStringLiteral("NEW")}});
            store.renameFilesOnDisk();
        } else if (operation == QLatin1String("prefix")) {
            store.removePrefix({clip.id});
        } else if (operation == QLatin1String("restore")) {
            clip.originalName = QStringLiteral("C0001.mov");
            store.restoreOriginalName(clip);
        } else if (operation == QLatin1String("move")) {
            store.moveClips({clip.id}, day2);
        } else {
            store.undoLastMove();
        }
        QVERIFY(m_fixture->settle());

        QCOMPARE(entriesOf(card), before);
        QCOMPARE(entriesOf(day2), beforeDay2);
        if (!folder)
            QCOMPARE(read(place), QByteArray("a new recording"));
        QVERIFY(QFileInfo(place).isDir() == folder);
        const QStringList said = log.lines().filter(QStringLiteral("is no longer the same file"));
        const int alerts = int(m_fixture->dialogs.alerts.size());
        QCOMPARE(said.size() + alerts, 1);
        if (alerts == 1)
            QVERIFY(m_fixture->dialogs.alerts.at(0).informativeText.contains(QStringLiteral("is no longer the same file")));
    }

    // The camera deletes C0002 and records C0004, which gets C0002's inode number: importing the
    // folder again lists C0004.
    void aNewRecordingInAFreedInodeIsListed()
    {
        LoopVolume disk(LoopVolume::Format::ext4);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.whyNot()));
        ClipStore &store = m_fixture->store;
        const QString dcim = disk.path() + QStringLiteral("/DCIM");
        QVERIFY(recordCard(disk.path(), "card", 3));
        QVERIFY(importAndWait(disk.path()));
        QCOMPARE(store.clips().size(), 3);
        const quint64 inode = inodeOf(dcim + QStringLiteral("/C0002.mov"));
        QVERIFY(QFile::remove(dcim + QStringLiteral("/C0002.mov")));
        QVERIFY(recordCard(disk.path(), "card", 1, 4));
        QCOMPARE(inodeOf(dcim + QStringLiteral("/C0004.mov")), inode);

        QVERIFY(importAndWait(disk.path()));
        QCOMPARE(clipsNamed(QStringLiteral("C0004.mov")).size(), 1);
        QCOMPARE(store.clips().size(), 4);
    }

    // The same card or drive, back under another device node or mounted again: its clips are
    // still its files. A rename goes through, and importing it again adds nothing.
    void theSameVolumeBackIsTheSameFiles_data()
    {
        QTest::addColumn<LoopVolume::Format>("format");
        QTest::addColumn<bool>("anotherNode");  // else mounted again through the same one
        QTest::newRow("ext4 under another node") << LoopVolume::Format::ext4 << true;
        QTest::newRow("exFAT under another node") << LoopVolume::Format::exfat << true;
        QTest::newRow("exFAT mounted again") << LoopVolume::Format::exfat << false;
    }
    void theSameVolumeBackIsTheSameFiles()
    {
        QFETCH(LoopVolume::Format, format);
        QFETCH(bool, anotherNode);
        LoopVolume drive(format);
        if (!drive.isMounted())
            QSKIP(qPrintable(drive.whyNot()));
        ClipStore &store = m_fixture->store;
        const QString dcim = drive.path() + QStringLiteral("/DCIM");
        QVERIFY(recordCard(drive.path(), "drive", 3));
        QVERIFY(importAndWait(drive.path()));
        QCOMPARE(store.clips().size(), 3);
        const QString node = drive.deviceNode();
        QVERIFY(anotherNode ? drive.attachUnderAnotherNode() : drive.mountAgain());
        QCOMPARE(drive.deviceNode() != node, anotherNode);

        QVERIFY(importAndWait(drive.path()));
        QCOMPARE(store.clips().size(), 3);
        LogCapture log;
        tagAll(QStringLiteral("DAY1"));
        store.renameFilesOnDisk();
        QVERIFY(m_fixture->settle());
        QVERIFY2(log.linesStartingWith(QStringLiteral("Rename failed")).isEmpty(), qPrintable(log.lines().join('\n')));
        const QStringList media = entriesOf(dcim).filter(QStringLiteral(".mov"));
        QCOMPARE(media, (QStringList{QStringLiteral("DAY1_C0001.mov"), QStringLiteral("DAY1_C0002.mov"),
                                     QStringLiteral("DAY1_C0003.mov")}));
        QCOMPARE(read(dcim + QStringLiteral("/DAY1_C0002.mov")), QByteArray("drive take 2"));
    }

    // A second link to a listed file is that file: not listed again, and the log says whose it
    // is. Where inode numbers do not last, two paths are two files: the tracks of one take, of
    // equal size and time, are each listed.
    void oneFileOneClipEveryFileListed_data()
    {
        QTest::addColumn<LoopVolume::Format>("format");
        QTest::addColumn<bool>("sameMoment");  // the files share size and times
        QTest::newRow("ext4 hard link") << LoopVolume::Format::ext4 << false;
        QTest::newRow("exFAT tracks of one take") << LoopVolume::Format::exfat << true;
    }
    void oneFileOneClipEveryFileListed()
    {
        QFETCH(LoopVolume::Format, format);
        QFETCH(bool, sameMoment);
        LoopVolume volume(format);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        ClipStore &store = m_fixture->store;
        const QString a = volume.path() + QStringLiteral("/A");
        const QString b = volume.path() + QStringLiteral("/B");
        QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
        QVERIFY(write(a + QStringLiteral("/T1.wav"), "track"));
        LogCapture log;
        if (sameMoment) {
            QVERIFY(write(a + QStringLiteral("/T2.wav"), "track"));
            QVERIFY(write(b + QStringLiteral("/T3.wav"), "track"));
            const QDateTime when = QFileInfo(a + QStringLiteral("/T1.wav")).lastModified();
            for (const QString &path : {a + QStringLiteral("/T2.wav"), b + QStringLiteral("/T3.wav")}) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime));
            }
            QVERIFY(importAndWait(a));
            QVERIFY(importAndWait(b));
            QCOMPARE(store.clips().size(), 3);
            QVERIFY(log.lines().filter(QStringLiteral("same file")).isEmpty());
        } else {
            QVERIFY(::link(QFile::encodeName(a + QStringLiteral("/T1.wav")).constData(),
                           QFile::encodeName(b + QStringLiteral("/T1.wav")).constData())
                    == 0);
            QVERIFY(importAndWait(a));
            QVERIFY(importAndWait(b));
            QCOMPARE(store.clips().size(), 1);
            QCOMPARE(store.clips().at(0).url, a + QStringLiteral("/T1.wav"));
            const QStringList said = log.lines().filter(QStringLiteral("same file"));
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.at(0).contains(b + QStringLiteral("/T1.wav")) && said.at(0).contains(a + QStringLiteral("/T1.wav")),
                     qPrintable(said.at(0)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSameFile)
#include "tst_SameFile.moc"
