#include "ClipStore.h"
#include "FileIdentity.h"
#include "FileName.h"
#include "FileOps.h"

#include "support/PlaceholderInspection.h"
#include "support/StoreFixture.h"
#include "support/TmpfsMount.h"
#include "support/WorkerGate.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Holds the copy of one file at one step on its worker until the test opens the gate.
std::unique_ptr<WorkerGate> copyGate(const QString &source, FileOps::CopyStep at)
{
    return std::make_unique<WorkerGate>(
        [source, at](WorkerGate &gate) {
            FileOps::setCopyStepHookForTesting([&gate, source, at](FileOps::CopyStep step, const QString &path) {
                if (step == at && path == source)
                    gate.hold();
            });
        },
        [] { FileOps::setCopyStepHookForTesting({}); });
}

} // namespace

// A move shows each clip at its new place once its file is there, and the list never shows one
// file twice, also while a copy to another volume is under way and its folder is imported.
class TestMoveShown : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TmpfsMount> m_volume;
    std::unique_ptr<StoreFixture> m_fixture;
    ClipStore *m_store = nullptr;
    TempTree *m_tree = nullptr;

    QString urlOf(const QUuid &id) const
    {
        for (const ClipFile &clip : m_store->clips())
            if (clip.id == id)
                return clip.url;
        return {};
    }

    bool importAndWait(const QString &folder)
    {
        QSignalSpy loaded(m_store, &ClipStore::loadFinished);
        m_store->importURLs({folder}, false);
        // Files the list shows already are not loaded again: then there is nothing to wait for.
        return !m_store->isLoading() || loaded.count() > 0 || loaded.wait(Waits::hangMs);
    }

    // Every listed clip's path holds a file, and no file is listed twice.
    bool eachFileListedOnce() const
    {
        QSet<FileIdentity> seen;
        for (const ClipFile &clip : m_store->clips()) {
            const FileIdentity identity = FileIdentity::of(clip.url);
            if (identity.isNull() || seen.contains(identity)) {
                qWarning("listed twice or where no file is: %s", qPrintable(clip.url));
                return false;
            }
            seen.insert(identity);
        }
        return true;
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        m_volume = std::make_unique<TmpfsMount>(8 << 20);
        m_fixture = std::make_unique<StoreFixture>();
        m_store = &m_fixture->store;
        m_tree = &m_fixture->tree;
    }
    void cleanup()
    {
        m_fixture.reset();
        m_volume.reset();
    }

    // Three clips go to another volume; the third's copy takes long. The first two show at their
    // new place meanwhile, and an import of the destination lists none of the three again.
    void clipsShowMovedWhileALaterFileIsStillCopied_data()
    {
        QTest::addColumn<bool>("copyInPlace");  // the third's copy already holds its name
        QTest::newRow("third still copying") << false;
        QTest::newRow("third's copy in place, its source not yet gone") << true;
    }
    void clipsShowMovedWhileALaterFileIsStillCopied()
    {
        QFETCH(bool, copyInPlace);
        if (!m_volume->isMounted())
            QSKIP(qPrintable(m_volume->whyNot()));
        const QString destination = m_volume->path();
        QList<QUuid> ids;
        for (const char *name : {"A001.mov", "A002.mov", "A003.mov"})
            ids.append(ClipStoreTestAccess::add(*m_store, m_tree->write(QStringLiteral("Day1/") + QLatin1String(name), name)).id);
        const QString third = m_tree->path(QStringLiteral("Day1/A003.mov"));
        const std::unique_ptr<WorkerGate> gate =
            copyGate(third, copyInPlace ? FileOps::CopyStep::copied : FileOps::CopyStep::copying);

        m_store->moveClips({ids.begin(), ids.end()}, destination);
        QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), Waits::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(urlOf(ids[0]), destination + QStringLiteral("/A001.mov"), Waits::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(urlOf(ids[1]), destination + QStringLiteral("/A002.mov"), Waits::hangMs);
        QCOMPARE(urlOf(ids[2]), third);
        QVERIFY(importAndWait(destination));
        QCOMPARE(m_store->clips().size(), 3);
        QVERIFY(eachFileListedOnce());

        gate->open();
        QVERIFY(m_fixture->settle());
        QCOMPARE(urlOf(ids[2]), destination + QStringLiteral("/A003.mov"));
        QCOMPARE(m_store->clips().size(), 3);
        QVERIFY(eachFileListedOnce());
        QCOMPARE(entriesOf(destination), (QStringList{"A001.mov", "A002.mov", "A003.mov"}));
        QVERIFY(m_fixture->dialogs.alerts.isEmpty());
    }

    // While a copy across volumes holds its name and its source is still there, the destination
    // is imported and the prefix of whatever the list shows there is removed, as is the moving
    // clip's own. The clip's bytes end up in exactly one file, and the list shows it once.
    void aCopyInFlightIsNeverLeftBesideItsSource()
    {
        if (!m_volume->isMounted())
            QSKIP(qPrintable(m_volume->whyNot()));
        const QString card = m_volume->path();
        const QString source = card + QStringLiteral("/P_A001.mov");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::NewOnly) && file.write("clip bytes") == 10);
        }
        const ClipFile x = ClipStoreTestAccess::add(*m_store, source);
        const QString day1 = m_tree->mkdir(QStringLiteral("Day1"));
        const std::unique_ptr<WorkerGate> gate = copyGate(source, FileOps::CopyStep::copied);

        m_store->moveClips({x.id}, day1);
        QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), Waits::hangMs);
        QVERIFY(importAndWait(day1));
        QSet<QUuid> ids{x.id};
        for (const ClipFile &clip : m_store->clips())
            ids.insert(clip.id);
        m_store->removePrefix(ids);
        QTest::qWait(100);  // time for a strip that does not wait for the move
        gate->open();
        QVERIFY(m_fixture->settle());

        QStringList holders;
        for (const QString &folder : {card, day1})
            for (const QString &name : entriesOf(folder))
                if (TempTree::read(folder + QLatin1Char('/') + name) == "clip bytes")
                    holders.append(folder + QLatin1Char('/') + name);
        QCOMPARE(holders, QStringList{day1 + QStringLiteral("/A001.mov")});
        QCOMPARE(entriesOf(card), QStringList());
        QCOMPARE(m_store->clips().size(), 1);
        QCOMPARE(m_store->clips().at(0).url, day1 + QStringLiteral("/A001.mov"));
        QVERIFY(eachFileListedOnce());
    }
};

QTEST_GUILESS_MAIN(TestMoveShown)
#include "tst_MoveShown.moc"
