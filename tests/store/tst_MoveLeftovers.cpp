#include "ClipStore.h"
#include "FileName.h"
#include "FileOps.h"

#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/TmpfsMount.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every entry of a folder, hidden ones included, in name order.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The bytes of every entry of a folder, by name.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : entriesOf(folder))
        contents.insert(name, TempTree::read(folder + QLatin1Char('/') + name));
    return contents;
}

// Moves source to target in a child process that is killed (SIGKILL) at `at`, where a crash or a
// kill -9 would end the program. True when the child died there.
bool moveKilledAt(const QString &source, const QString &target, FileOps::CopyStep at)
{
    const pid_t child = ::fork();
    if (child == 0) {
        FileOps::setCopyStepHookForTesting([at](FileOps::CopyStep step, const QString &) {
            if (step == at)
                ::raise(SIGKILL);
        });
        FileOps::moveNoReplace(source, target);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

class TestMoveLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePlaceholderInspection(); }

    // A move off a card killed in its middle leaves a hidden file: a copy that never took its
    // name, or the whole source set aside beside its complete copy. An import of the folders
    // lists no hidden file, says of each leftover what it is, and removes nothing.
    void aKilledMoveLeavesFilesThatSayWhatTheyAre_data()
    {
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<bool>("copyNamed"); // the copy had taken the clip's name in the backup
        QTest::addColumn<QString>("said");   // the import's line on the leftover, up to its path
        QTest::newRow("copy written, not yet named")
            << int(FileOps::CopyStep::written) << false
            << "Found a partial copy of A001.MOV left by an interrupted move or save: ";
        QTest::newRow("source set aside to be removed")
            << int(FileOps::CopyStep::sourceSetAside) << true
            << "Found A001.MOV set aside whole by an interrupted move; it may be the only copy: ";
    }
    void aKilledMoveLeavesFilesThatSayWhatTheyAre()
    {
        QFETCH(int, killedAt);
        QFETCH(bool, copyNamed);
        QFETCH(QString, said);
        TempTree tree;
        TmpfsMount card(32 << 20);
        if (!card.isMounted())
            QSKIP(qPrintable(card.whyNot()));
        const QByteArray clip = QByteArray("A001 frame ").repeated(400000);
        const QString source = card.path() + QStringLiteral("/A001.MOV");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(clip) == clip.size());
        }
        // What an earlier version left, whose name does not tell which it is, and a hidden file
        // that is none of ours.
        const QString older = card.path() + QStringLiteral("/.plivondo-3k9x2b7q.tmp");
        {
            QFile file(older);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("older leftover") == 14);
            QFile other(card.path() + QStringLiteral("/._A001.MOV"));
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write("resource fork") == 13);
        }
        const QString backup = tree.mkdir(QStringLiteral("backup"));

        QVERIFY(moveKilledAt(source, backup + QStringLiteral("/A001.MOV"), FileOps::CopyStep(killedAt)));

        // The leftover is the one new hidden file of ours, in the card when the source was set
        // aside, in the backup when the copy had no name yet; it holds the whole clip.
        const QString leftIn = copyNamed ? card.path() : backup;
        QStringList leftovers = entriesOf(leftIn).filter(QRegularExpression(QStringLiteral("^\\.plivondo-")));
        leftovers.removeOne(FileName::lastComponent(older));
        QCOMPARE(leftovers.size(), 1);
        const QString leftover = leftIn + QLatin1Char('/') + leftovers.first();
        QCOMPARE(TempTree::read(leftover), clip);
        QCOMPARE(entriesOf(card.path()).contains(QStringLiteral("A001.MOV")), !copyNamed);
        QCOMPARE(entriesOf(backup).contains(QStringLiteral("A001.MOV")), copyNamed);
        const QMap<QString, QByteArray> cardBefore = contentsOf(card.path());
        const QMap<QString, QByteArray> backupBefore = contentsOf(backup);

        LogCapture log;
        ClipStore store;
        QSignalSpy finished(&store, &ClipStore::loadFinished);
        store.importURLs({card.path(), backup}, false);
        QVERIFY(finished.wait(Waits::hangMs));

        QCOMPARE(store.clips().size(), 1);
        QCOMPARE(store.clips().first().url, (copyNamed ? backup : card.path()) + QStringLiteral("/A001.MOV"));
        QCOMPARE(log.linesStartingWith(QStringLiteral("Found ")),
                 (QStringList{QStringLiteral("Found a partial copy or a set-aside original left by an interrupted move "
                                             "or save; it may be the only copy: ")
                                  + older,
                              said + leftover}));
        QCOMPARE(contentsOf(card.path()), cardBefore);
        QCOMPARE(contentsOf(backup), backupBefore);
    }
};

QTEST_GUILESS_MAIN(TestMoveLeftovers)
#include "tst_MoveLeftovers.moc"
