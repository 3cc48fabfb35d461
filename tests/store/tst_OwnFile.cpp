#include "ClipStore.h"
#include "FileName.h"

#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/RenameGate.h"
#include "support/StoreFixture.h"
#include "support/WorkerGate.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

QStringList mediaIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".csv")); });
    return files;
}

// Holds a prefix or suffix removal before the file at `path` until released.
std::unique_ptr<WorkerGate> stripGate(const QString &path)
{
    return std::make_unique<WorkerGate>(
        [path](WorkerGate &gate) {
            ClipStore::setTagRemovalStepHookForTesting([&gate, path](const QString &file) {
                if (file == path)
                    gate.hold();
            });
        },
        [] { ClipStore::setTagRemovalStepHookForTesting({}); });
}

} // namespace

// A rename on disk, a prefix or suffix removal and a name restore act on their clip's own file:
// where the newest run put it, and only while that name still stands for that very file.
class TestOwnFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_fixture;

    std::optional<ClipFile> listedWithBytes(const QByteArray &bytes) const
    {
        for (const ClipFile &clip : m_fixture->store.clips())
            if (TempTree::read(clip.url) == bytes)
                return clip;
        return std::nullopt;
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init() { m_fixture = std::make_unique<StoreFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void actsOnItsOwnFileOnly_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("movedMeanwhile");  // else a stranger has taken the file's name
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("failurePrefix");
        const QList<std::tuple<const char *, const char *, const char *>> operations{
            {"rename", "R_P_C0001_S.MP4", "Rename failed for "},
            {"prefix", "C0001_S.MP4", "Remove prefix failed for "},
            {"suffix", "P_C0001.MP4", "Remove suffix failed for "},
            {"restore", "C0001.MP4", "Restore failed for "}};
        for (const auto &[operation, newName, failure] : operations) {
            QTest::addRow("%s: two cards, one name, moved meanwhile", operation)
                << operation << true << newName << failure;
            QTest::addRow("%s: another file took the name", operation) << operation << false << newName << failure;
        }
    }
    // Two cards hold the same name. While a run planned on clip X waits behind a first file, X
    // is dropped on Day2 and the other card's file Y on Day1, where X was. Or a file of another
    // program takes the name of X's file, which went elsewhere.
    void actsOnItsOwnFileOnly()
    {
        QFETCH(QString, operation);
        QFETCH(bool, movedMeanwhile);
        QFETCH(QString, newName);
        QFETCH(QString, failurePrefix);
        ClipStore &store = m_fixture->store;
        TempTree &tree = m_fixture->tree;
        const QString day1 = tree.mkdir(QStringLiteral("Day1"));
        const QString day2 = tree.mkdir(QStringLiteral("Day2"));
        const ClipFile first = ClipStoreTestAccess::add(store, tree.write(QStringLiteral("Day1/P_F0001_S.MP4"), "F"));
        const ClipFile x = ClipStoreTestAccess::add(store, tree.write(QStringLiteral("Day1/P_C0001_S.MP4"), "X"));
        const ClipFile y = ClipStoreTestAccess::add(store, tree.write(QStringLiteral("Card2/P_C0001_S.MP4"), "Y"));
        const QString xPlace = x.url;
        LogCapture log;

        // The run is planned while the list shows X on Day1, and held before its first file.
        std::unique_ptr<RenameGate> renameGate;
        std::unique_ptr<WorkerGate> heldStrip;
        if (operation == QLatin1String("rename")) {
            renameGate = std::make_unique<RenameGate>(0);
            store.setPrefixes({{first.id, QStringLiteral("R")}, {x.id, QStringLiteral("R")}});
            store.renameFilesOnDisk();
            QTRY_VERIFY_WITH_TIMEOUT(renameGate->reached(), Waits::hangMs);
        } else if (operation != QLatin1String("restore")) {
            heldStrip = stripGate(first.url);
            if (operation == QLatin1String("prefix"))
                store.removePrefix({first.id, x.id});
            else
                store.removeSuffix({first.id, x.id});
            QTRY_VERIFY_WITH_TIMEOUT(heldStrip->reached(), Waits::hangMs);
        }

        QString xNow = xPlace;
        if (movedMeanwhile) {
            // Each move is done once it is on the undo stack (a held rename keeps the store busy).
            store.moveClips({x.id}, day2);
            QTRY_COMPARE_WITH_TIMEOUT(store.moveUndoStack().size(), 1, Waits::hangMs);
            store.moveClips({y.id}, day1);
            QTRY_COMPARE_WITH_TIMEOUT(store.moveUndoStack().size(), 2, Waits::hangMs);
            QCOMPARE(TempTree::read(xPlace), QByteArray("Y"));
            xNow = day2 + QStringLiteral("/P_C0001_S.MP4");
        } else {
            xNow = day1 + QStringLiteral("/elsewhere.bin");
            QVERIFY(QFile::rename(xPlace, xNow));
            tree.write(QStringLiteral("Day1/P_C0001_S.MP4"), "stranger");
        }

        if (renameGate)
            renameGate->open();
        else if (heldStrip)
            heldStrip->open();
        else
            store.restoreOriginalName(x);  // as the list showed it before
        QVERIFY(m_fixture->settle());

        if (movedMeanwhile) {
            // X's own file got the new name where the move put it; Y's file is as it was.
            QCOMPARE(mediaIn(day2), QStringList{newName});
            QCOMPARE(TempTree::read(day2 + QLatin1Char('/') + newName), QByteArray("X"));
            QCOMPARE(TempTree::read(xPlace), QByteArray("Y"));
            QVERIFY(log.linesStartingWith(failurePrefix).isEmpty());
            const std::optional<ClipFile> listedY = listedWithBytes("Y");
            QVERIFY(listedY);
            QCOMPARE(listedY->url, xPlace);
            // A renamed clip leaves the list; a stripped or restored one shows its file.
            const std::optional<ClipFile> listedX = listedWithBytes("X");
            QCOMPARE(bool(listedX), operation != QLatin1String("rename"));
            if (listedX)
                QCOMPARE(listedX->url, day2 + QLatin1Char('/') + newName);
        } else {
            // Neither file is touched; the run says why; X stays listed where the list showed it.
            QCOMPARE(TempTree::read(xPlace), QByteArray("stranger"));
            QCOMPARE(TempTree::read(xNow), QByteArray("X"));
            QVERIFY(!QFile::exists(day1 + QLatin1Char('/') + newName));
            const QStringList failures = log.linesStartingWith(failurePrefix + QStringLiteral("P_C0001_S.MP4: "));
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.at(0).contains(QStringLiteral("is no longer the same file")), qPrintable(failures.at(0)));
            bool xListed = false;
            for (const ClipFile &clip : store.clips())
                xListed = xListed || (clip.id == x.id && clip.url == xPlace);
            QVERIFY(xListed);
        }
    }
};

QTEST_GUILESS_MAIN(TestOwnFile)
#include "tst_OwnFile.moc"
