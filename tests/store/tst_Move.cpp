/*
 * Tests ClipStore::moveClips and undoLastMove against real folders: each test builds a temporary
 * tree, imports or directly adds clips, starts a move or an undo, waits until the store stops
 * processing, and then checks folder listings, file bytes, clip urls, the move undo stack and the
 * alerts recorded by the scripted dialogs. init and cleanup give every test its own store and
 * dialogs and clear the copy hook, so a hook set by one test never reaches the next. Tests that
 * interleave several runs put files on a tmpfs volume, so those files move by copying, and a hook
 * holds chosen copies until the test releases them.
 */
#include "ClipStore.h"
#include "FileName.h"
#include "FileOps.h"

#include "support/ClipStoreTestAccess.h"
#include "support/PlaceholderInspection.h"
#include "support/ProcessorClock.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TempTree.h"
#include "support/TmpfsMount.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything in a folder, hidden entries included, in name order.
QStringList entriesOf(const QString &folder)
{
    // Files keeps subfolders such as a destination out of the count, Hidden catches dot-named
    // leftovers a copy might leave, and name order lets results be compared with sorted
    // QStringLists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A copy from a given source waits on its worker until the test opens the gate.
struct CopyGate
{
    // Set on a worker's thread and polled by QTRY loops on the test thread, so it must be atomic.
    std::atomic<bool> reached{false};
    // Starts with no permits, so a worker reaching the gate blocks until the test calls release.
    QSemaphore open;
};

// Installs a single process-wide hook that replaces any earlier one; the lambda captures the list
// by value, so the shared_ptr gates outlive this call and the test's own copies of them.
void holdCopiesAt(const QList<std::pair<QString, std::shared_ptr<CopyGate>>> &gates)
{
    FileOps::setCopyStepHookForTesting([gates](FileOps::CopyStep step, const QString &source) {
        // Only the copying step is held; every other step of a copy passes straight through.
        if (step != FileOps::CopyStep::copying)
            return;
        for (const auto &[path, gate] : gates) {
            if (source == path) {
                gate->reached = true;
                // The timed tryAcquire bounds the wait, so a gate the test never opens delays a
                // copy by at most Waits::hangMs instead of hanging the worker; its result is
                // ignored and the copy then goes on.
                gate->open.tryAcquire(1, Waits::hangMs);
            }
        }
    });
}

QByteArray bytesOf(const QString &path)
{
    return TempTree::read(path);
}

} // namespace

class TestMove : public QObject
{
    Q_OBJECT

private:
    // Owned here: created in init and deleted in cleanup. A test that deletes the store early sets
    // it to nullptr, so cleanup's delete does nothing.
    ClipStore *m_store = nullptr;
    ScriptedStoreDialogs *m_dialogs = nullptr;

    bool import(const QStringList &paths)
    {
        // The spy is made before importURLs, so a loadFinished emitted during the call is not
        // missed; a timeout makes import return false.
        QSignalSpy finished(m_store, &ClipStore::loadFinished);
        m_store->importURLs(paths, false);
        return finished.wait(Waits::hangMs);
    }

    // Returns the first clip whose last path component matches, or nullptr; the pointer aims into
    // the store's list and is only good until that list changes.
    const ClipFile *clipNamed(const QString &name) const
    {
        for (const ClipFile &clip : m_store->clips())
            if (FileName::lastComponent(clip.url) == name)
                return &clip;
        return nullptr;
    }

    QSet<QUuid> idsOf(const QStringList &names) const
    {
        QSet<QUuid> ids;
        // Names with no matching clip are skipped silently, so the set can come back smaller than
        // the list, or empty.
        for (const QString &name : names)
            if (const ClipFile *clip = clipNamed(name))
                ids.insert(clip->id);
        return ids;
    }

    // qWaitFor spins the event loop between polls, which lets the results that workers post back
    // to the store arrive.
    bool waitUntilIdle() { return QTest::qWaitFor([&] { return !m_store->isProcessing(); }, Waits::hangMs); }

private slots:
    // Switched on once for the whole case, before any test imports a file.
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        m_store = new ClipStore;
        m_dialogs = new ScriptedStoreDialogs;
        m_store->setDialogs(m_dialogs);
    }

    void cleanup()
    {
        // The hook is cleared before the store is deleted, so no later copy can reach a gate from
        // a finished test.
        FileOps::setCopyStepHookForTesting({});
        delete m_store;
        delete m_dialogs;
    }

    void movesTheClipWithExactlyItsSidecars()
    {
        TempTree tree;
        const QString clipPath = tree.write("Day1/A001.mov", "clip bytes");
        // The test expects companions to be files sharing the clip's base name with a different
        // extension or a suffix; strangers differ by an extra digit, letter case, being another
        // media file, or having no extension, and must stay behind.
        const QStringList companions = {"A001.xml", "A001.XMP", "A001M01.xml", "A001.srt", "A001_meta.LRF"};
        const QStringList strangers = {"A0011.xml", "A001_take2.mov", "a001.xml", "A001.wav", "A001"};
        for (const QString &name : companions + strangers)
            tree.write("Day1/" + name, name.toUtf8());
        const QString day2 = tree.mkdir("Day2");
        QVERIFY(import({clipPath}));
        // Copied by value, since the pointer into the list may not survive the move.
        const ClipFile before = *clipNamed("A001.mov");

        m_store->moveClips({before.id}, day2);
        // The label and the processing flag are set before moveClips returns, while the file work
        // is still under way.
        QCOMPARE(m_store->processingLabel(), QStringLiteral("Moving 1 file to Day2..."));
        QVERIFY(m_store->isProcessing());
        QVERIFY(waitUntilIdle());

        // Sorted so the list matches entriesOf, which returns names in name order.
        QStringList expectedThere = companions + QStringList{"A001.mov"};
        expectedThere.sort();
        QCOMPARE(entriesOf(day2), expectedThere);
        for (const QString &name : companions)
            QCOMPARE(bytesOf(day2 + "/" + name), name.toUtf8());
        QCOMPARE(bytesOf(day2 + "/A001.mov"), QByteArray("clip bytes"));
        QStringList expectedLeft = strangers;
        expectedLeft.sort();
        QCOMPARE(entriesOf(tree.path("Day1")), expectedLeft);

        // The clip keeps its identity, tags and display folder; only where it lives changes.
        const ClipFile &after = m_store->clips().at(0);
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.url, day2 + "/A001.mov");
        QCOMPARE(after.sourceFolder, day2);
        QCOMPARE(after.displayFolder, before.displayFolder);
        QCOMPARE(m_store->processingLabel(), QString());
        QVERIFY(m_dialogs->alerts.isEmpty());

        // One moveClips run yields one batch holding a record per moved clip, whose sidecars are
        // listed by their full paths in the source folder.
        QCOMPARE(m_store->moveUndoStack().size(), 1);
        const ClipStore::MoveBatch &batch = m_store->moveUndoStack().at(0);
        QCOMPARE(batch.toFolder, day2);
        QCOMPARE(batch.records.size(), 1);
        QCOMPARE(batch.records.at(0).clipID, before.id);
        QCOMPARE(batch.records.at(0).fromFolder, tree.path("Day1"));
        QStringList recorded = batch.records.at(0).sidecars;
        recorded.sort();
        QStringList expectedRecorded;
        for (const QString &name : companions)
            expectedRecorded.append(tree.path("Day1/" + name));
        expectedRecorded.sort();
        QCOMPARE(recorded, expectedRecorded);
    }

    // A card's worth of clips out of one folder: the folder is searched for sidecars once, not
    // once per clip, so the run grows with the number of files, not with its square.
    void manyClipsOfOneFolderMoveAndComeBack()
    {
        constexpr int count = 3000;
        TempTree tree;
        const QString day1 = tree.mkdir("Day1");
        const QString day2 = tree.mkdir("Day2");
        QSet<QUuid> ids;
        for (int i = 0; i < count; ++i) {
            const QString base = day1 + QStringLiteral("/C%1").arg(i, 4, 10, QLatin1Char('0'));
            // The sidecar is made empty: the temporary QFile opens the file and closes it at the
            // end of the statement.
            QFile(base + ".xml").open(QIODevice::WriteOnly);
            QFile clip(base + ".mov");
            QVERIFY(clip.open(QIODevice::WriteOnly));
            clip.close();
            // Adding through ClipStoreTestAccess skips import, so setting up 3000 clips costs no
            // inspection.
            ids.insert(ClipStoreTestAccess::add(*m_store, base + ".mov").id);
        }

        // Times only the move and the wait for it, not the setup above.
        ProcessorClock timer;
        timer.start();
        m_store->moveClips(ids, day2);
        QVERIFY(waitUntilIdle());
        const qint64 moveMs = timer.elapsed();

        QCOMPARE(entriesOf(day2).size(), 2 * count);
        QVERIFY(entriesOf(day1).isEmpty());
        QCOMPARE(m_store->moveUndoStack().size(), 1);
        QCOMPARE(m_store->moveUndoStack().at(0).records.size(), count);
        for (const ClipFile &clip : m_store->clips()) {
            QCOMPARE(FileName::parentFolder(clip.url), day2);
            QCOMPARE(clip.sourceFolder, day2);
        }
        // Searching the whole folder for each clip took minutes at this size; once is a blink.
        QVERIFY2(moveMs < 10000, qPrintable(QStringLiteral("%1 ms").arg(moveMs)));

        // A single undo takes back the whole batch of 3000 records.
        m_store->undoLastMove();
        QVERIFY(waitUntilIdle());
        QCOMPARE(entriesOf(day1).size(), 2 * count);
        QVERIFY(entriesOf(day2).isEmpty());
        // The clips keep their order. arg(count - 1) has no padding, yet it gives C2999, which
        // already has four digits like the padded names.
        QCOMPARE(m_store->clips().first().url, day1 + "/C0000.mov");
        QCOMPARE(m_store->clips().last().url, day1 + QStringLiteral("/C%1.mov").arg(count - 1));
        QVERIFY(m_dialogs->alerts.isEmpty());
    }

    void droppingOnItsOwnFolderDoesNothing()
    {
        TempTree tree;
        const QString clipPath = tree.write("Day1/A001.mov", "x");
        QVERIFY(import({clipPath}));
        // The destination is spelled with .. and a trailing slash; the store has to see it as the
        // clip's own folder, so no run starts, no label is set and no batch is recorded.
        m_store->moveClips(idsOf({"A001.mov"}), tree.path("Day1") + "/../Day1/");
        QVERIFY(!m_store->isProcessing());
        QCOMPARE(m_store->processingLabel(), QString());
        QVERIFY(m_store->moveUndoStack().isEmpty());
        QCOMPARE(entriesOf(tree.path("Day1")), QStringList{"A001.mov"});
    }

    void occupiedDestinationTouchesNothingAndSaysSo()
    {
        TempTree tree;
        const QString a001 = tree.write("Day1/A001.mov", "a001");
        const QString a002 = tree.write("Day1/A002.mov", "a002 here");
        tree.write("Day1/A002.xml", "a002 sidecar");
        const QString occupant = tree.write("Day2/A002.mov", "already in Day2");
        const QString day2 = tree.path("Day2");
        QVERIFY(import({a001, a002}));

        // Two clips go in one run; A002 collides with a file already in Day2.
        m_store->moveClips(idsOf({"A001.mov", "A002.mov"}), day2);
        QCOMPARE(m_store->processingLabel(), QStringLiteral("Moving 2 files to Day2..."));
        QVERIFY(waitUntilIdle());

        // All failures of a run are gathered into a single alert.
        QCOMPARE(m_dialogs->alerts.size(), 1);
        QCOMPARE(m_dialogs->alerts.at(0).message, QStringLiteral("Some files couldn't be moved"));
        QCOMPARE(m_dialogs->alerts.at(0).informativeText,
                 QStringLiteral("A002.mov: a file with that name is already in Day2"));
        QCOMPARE(bytesOf(occupant), QByteArray("already in Day2"));
        QCOMPARE(bytesOf(a002), QByteArray("a002 here"));
        // A002.xml stays, because its clip did not move.
        QCOMPARE(entriesOf(tree.path("Day1")), (QStringList{"A002.mov", "A002.xml"}));
        QCOMPARE(clipNamed("A002.mov")->url, a002);
        QCOMPARE(bytesOf(day2 + "/A001.mov"), QByteArray("a001"));
        // The batch records only the clip that actually moved.
        QCOMPARE(m_store->moveUndoStack().size(), 1);
        QCOMPARE(m_store->moveUndoStack().at(0).records.size(), 1);

        // A run in which every file fails leaves no batch behind.
        m_store->moveClips(idsOf({"A002.mov"}), day2);
        // This second run fails for every file, so the alert count goes up but the undo stack
        // stays at one batch.
        QVERIFY(waitUntilIdle());
        QCOMPARE(m_dialogs->alerts.size(), 2);
        QCOMPARE(m_store->moveUndoStack().size(), 1);
        QCOMPARE(bytesOf(occupant), QByteArray("already in Day2"));
    }

    void undoBringsBackExactlyWhatMoved()
    {
        TempTree tree;
        const QString clipPath = tree.write("Day1/A001.mov", "clip");
        tree.write("Day1/A001.xml", "its xml");
        // Already in the destination before the move: it belongs there and must stay.
        tree.write("Day2/A001.thm", "Day2's own");
        const QString day1 = tree.path("Day1");
        const QString day2 = tree.path("Day2");
        QVERIFY(import({clipPath}));
        const QUuid id = clipNamed("A001.mov")->id;

        m_store->moveClips({id}, day2);
        QVERIFY(waitUntilIdle());
        // A001.thm was in Day2 beforehand and is listed alongside the moved files.
        QCOMPARE(entriesOf(day2), (QStringList{"A001.mov", "A001.thm", "A001.xml"}));

        m_store->undoLastMove();
        // Undo sets its label and pops the batch at once, before any file has gone back.
        QCOMPARE(m_store->processingLabel(), QStringLiteral("Undoing move..."));
        QVERIFY(m_store->moveUndoStack().isEmpty());
        QVERIFY(waitUntilIdle());

        // Only the sidecars recorded in the batch return; A001.thm was never in the record, so it
        // stays in Day2.
        QCOMPARE(entriesOf(day1), (QStringList{"A001.mov", "A001.xml"}));
        QCOMPARE(entriesOf(day2), QStringList{"A001.thm"});
        QCOMPARE(bytesOf(day1 + "/A001.xml"), QByteArray("its xml"));
        QCOMPARE(bytesOf(day2 + "/A001.thm"), QByteArray("Day2's own"));
        QCOMPARE(m_store->clips().at(0).url, clipPath);
        QCOMPARE(m_store->clips().at(0).sourceFolder, day1);
        QVERIFY(m_store->moveUndoStack().isEmpty());
        QCOMPARE(m_store->processingLabel(), QString());
        QVERIFY(m_dialogs->alerts.isEmpty());

        // Nothing left to undo: no flag, no label.
        m_store->undoLastMove();
        // With an empty stack, undo starts nothing.
        QVERIFY(!m_store->isProcessing());
        QCOMPARE(m_store->processingLabel(), QString());
    }

    void undoThatFindsTheNameTakenSaysSo()
    {
        TempTree tree;
        const QString a001 = tree.write("Day1/A001.mov", "a001");
        const QString a002 = tree.write("Day1/A002.mov", "a002");
        const QString day2 = tree.path("Day2");
        tree.mkdir("Day2");
        QVERIFY(import({a001, a002}));
        m_store->moveClips(idsOf({"A001.mov", "A002.mov"}), day2);
        QVERIFY(waitUntilIdle());

        // A new file takes A001.mov's old name in Day1 before the undo.
        tree.write("Day1/A001.mov", "a newcomer");
        m_store->undoLastMove();
        QVERIFY(waitUntilIdle());

        QCOMPARE(m_dialogs->alerts.size(), 1);
        QCOMPARE(m_dialogs->alerts.at(0).message, QStringLiteral("Some files couldn't be moved back"));
        QCOMPARE(m_dialogs->alerts.at(0).informativeText,
                 QStringLiteral("A001.mov: a file with that name is already in Day1"));
        // The newcomer is left as it is, A001 stays in Day2, and A002, which met no obstacle, goes
        // back.
        QCOMPARE(bytesOf(a001), QByteArray("a newcomer"));
        QCOMPARE(bytesOf(day2 + "/A001.mov"), QByteArray("a001"));
        QCOMPARE(bytesOf(a002), QByteArray("a002"));
        QCOMPARE(clipNamed("A002.mov")->url, a002);
        // The batch is gone even though one of its files stayed.
        QVERIFY(m_store->moveUndoStack().isEmpty());
    }

    // A clip that is a link keeps leading to its file wherever it goes, or stays where it is.
    void linkedClipsMoveOnlyWhereTheyStillLead_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("leadsFromThere");  // empty: the move is made
        // Day2 sits at the same depth as Day1, so ../media/A001.mov still resolves to
        // tree/media/A001.mov.
        QTest::newRow("relative, to a folder where it still leads to its file") << false << "Day2" << "";
        // From Deep/Far/Day3 the text resolves to Deep/Far/media/A001.mov, which does not exist.
        QTest::newRow("relative, to a folder where it would lead nowhere") << false << "Deep/Far/Day3" << "nowhere";
        // From Deep/Day3 the text resolves to Deep/media/A001.mov, the other clip written below.
        QTest::newRow("relative, to a folder where it would lead to another file")
            << false << "Deep/Day3" << "to another file";
        // An absolute link leads to the same file from any folder, so even the far destination
        // accepts it.
        QTest::newRow("absolute") << true << "Deep/Far/Day3" << "";
    }
    void linkedClipsMoveOnlyWhereTheyStillLead()
    {
        QFETCH(bool, absolute);
        QFETCH(QString, destination);
        QFETCH(QString, leadsFromThere);
        TempTree tree;
        const QString real = tree.write("media/A001.mov", "the real clip");
        tree.write("Deep/media/A001.mov", "another clip");
        const QString linkText = absolute ? real : QStringLiteral("../media/A001.mov");
        const QString link = tree.mkdir("Day1") + "/A001.mov";
        // QFile::link stores the link text as given, so the relative case stays relative.
        QVERIFY(QFile::link(linkText, link));
        const QString to = tree.mkdir(destination);
        QVERIFY(import({link}));

        m_store->moveClips(idsOf({"A001.mov"}), to);
        QVERIFY(waitUntilIdle());

        // The link is looked for at its new place when the move is expected to happen, and at its
        // old place otherwise.
        const QString where = leadsFromThere.isEmpty() ? to + "/A001.mov" : link;
        // symLinkTarget resolves to an absolute path; matching the real file shows the link itself
        // moved, not a copy of what it points to.
        QCOMPARE(QFileInfo(where).symLinkTarget(), real);
        QCOMPARE(bytesOf(where), QByteArray("the real clip"));
        QCOMPARE(m_store->clips().at(0).url, where);
        if (leadsFromThere.isEmpty()) {
            QVERIFY(m_dialogs->alerts.isEmpty());
            QVERIFY(entriesOf(tree.path("Day1")).isEmpty());
            return;
        }
        QCOMPARE(m_dialogs->alerts.size(), 1);
        QCOMPARE(m_dialogs->alerts.at(0).message, QStringLiteral("Some files couldn't be moved"));
        // The message names the destination by its last component and fills in the outcome word
        // from the data row.
        QCOMPARE(m_dialogs->alerts.at(0).informativeText,
                 QStringLiteral("A001.mov: \u201CA001.mov\u201D couldn\u2019t be moved to \u201C%1\u201D because it is a "
                                "link to \u201C../media/A001.mov\u201D, which would lead %2 from there.")
                     .arg(FileName::lastComponent(to), leadsFromThere));
        QVERIFY(entriesOf(to).isEmpty());
        QVERIFY(m_store->moveUndoStack().isEmpty());
    }

    // A source folder that cannot lose the file is what the alert names, not the destination.
    void readOnlySourceFolderIsNamedAsTheCause()
    {
        TempTree tree;
        std::unique_ptr<TmpfsMount> volume;
        QString day1 = tree.mkdir("Day1");
        QString reason;
        // Running as root, where folder permissions would not stop the move.
        if (::geteuid() == 0) {
            // Folder permissions do not bind root; a read-only volume does.
            volume = std::make_unique<TmpfsMount>(1 << 20);
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->whyNot()));
            day1 = volume->path();
            reason = QStringLiteral("\u201C%1\u201D is on a read-only volume.").arg(FileName::lastComponent(day1));
        } else {
            reason = QStringLiteral("you don\u2019t have permission to access \u201CDay1\u201D.");
        }
        const QString clipPath = day1 + "/A001.mov";
        QFile clip(clipPath);
        QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write("clip") == 4);
        clip.close();
        QFile sidecar(day1 + "/A001.xml");
        QVERIFY(sidecar.open(QIODevice::WriteOnly) && sidecar.write("xml") == 3);
        sidecar.close();
        // The files are written first, and only then are the volume or the folder made unwritable.
        if (volume)
            QVERIFY(volume->remountReadOnly());
        else
            QVERIFY(::chmod(QFile::encodeName(day1).constData(), 0555) == 0);
        const QString day2 = tree.mkdir("Day2");
        QVERIFY(import({clipPath}));

        m_store->moveClips(idsOf({"A001.mov"}), day2);
        QVERIFY(waitUntilIdle());
        // Write permission is restored before the checks, because a failing QCOMPARE returns early
        // and would otherwise leave TempTree unable to delete the folder.
        if (!volume)
            ::chmod(QFile::encodeName(day1).constData(), 0755);

        QCOMPARE(m_dialogs->alerts.size(), 1);
        QCOMPARE(m_dialogs->alerts.at(0).message, QStringLiteral("Some files couldn't be moved"));
        QCOMPARE(m_dialogs->alerts.at(0).informativeText,
                 QStringLiteral("A001.mov: \u201CA001.mov\u201D couldn\u2019t be moved because ") + reason);
        // Neither the clip nor its sidecar has moved.
        QCOMPARE(entriesOf(day1), (QStringList{"A001.mov", "A001.xml"}));
        QCOMPARE(bytesOf(clipPath), QByteArray("clip"));
        QVERIFY(entriesOf(day2).isEmpty());
        QCOMPARE(m_store->clips().at(0).url, clipPath);
        QVERIFY(m_store->moveUndoStack().isEmpty());
    }

    // Two runs under way at once move one clip in turn: the clip is shown where the later move
    // put its file, also when the run that moved it first takes longer over its other files.
    void clipMovedByTwoRunsIsShownWhereItsFileIs()
    {
        TempTree tree;
        // Files on a second volume move by copying, and their copies wait where the test says.
        TmpfsMount volume(1 << 20);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString p = tree.mkdir("P"), q = tree.mkdir("Q"), r = tree.mkdir("R");
        // W and Z live on the tmpfs and move by copying; X lives in P on the tree's own
        // filesystem.
        const QString w = volume.path() + "/W.mov", x = p + "/X.mov", z = volume.path() + "/Z.mov";
        for (const QString &path : {w, x, z}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(FileName::lastComponent(path).toUtf8()) > 0);
        }
        const QUuid idW = ClipStoreTestAccess::add(*m_store, w).id;
        const QUuid idX = ClipStoreTestAccess::add(*m_store, x).id;
        const QUuid idZ = ClipStoreTestAccess::add(*m_store, z).id;
        // Gives an empty string while no clip named X.mov is found.
        auto urlOfX = [&] { return clipNamed("X.mov") ? clipNamed("X.mov")->url : QString(); };

        auto gateW = std::make_shared<CopyGate>(), gateZ = std::make_shared<CopyGate>();
        // Gates are keyed by the source path of the copy they hold.
        holdCopiesAt({{w, gateW}, {z, gateZ}});

        // The first run takes W, then X from P to R; W holds it up.
        m_store->moveClips({idW, idX}, r);
        // The first run's worker is now held inside W's copy and has not yet reached X.
        QTRY_VERIFY_WITH_TIMEOUT(gateW->reached, Waits::hangMs);
        // Meanwhile X goes to Q and, in a third run, back to P, where a slow Z holds that run's end.
        m_store->moveClips({idX}, q);
        // X is on the tree's filesystem, so no gate holds this run and it finishes while the first
        // run waits.
        QTRY_COMPARE_WITH_TIMEOUT(urlOfX(), q + "/X.mov", Waits::hangMs);
        m_store->moveClips({idX, idZ}, p);
        // The third run has brought X back to P and is now held on Z.
        QTRY_VERIFY_WITH_TIMEOUT(gateZ->reached, Waits::hangMs);
        QVERIFY(QFileInfo::exists(x));
        // The first run goes on and takes X from P to R, and is done with it before the third run.
        gateW->open.release();
        // Once W is released, the first run finds X in P, where it first saw it, takes it to R,
        // and the store shows R.
        QTRY_COMPARE_WITH_TIMEOUT(urlOfX(), r + "/X.mov", Waits::hangMs);
        // The third run finishes last, but must not set X's url back to P.
        gateZ->open.release();
        QVERIFY(waitUntilIdle());

        QCOMPARE(bytesOf(r + "/X.mov"), QByteArray("X.mov"));
        QVERIFY(!QFileInfo::exists(x));
        QCOMPARE(urlOfX(), r + "/X.mov");
        QCOMPARE(clipNamed("X.mov")->sourceFolder, r);
        // P keeps only Z, copied in by the third run; R holds W and X from the first.
        QCOMPARE(entriesOf(p), QStringList{"Z.mov"});
        QCOMPARE(entriesOf(r), (QStringList{"W.mov", "X.mov"}));
    }

    void anUndoStillMovingSidecarsGoesBeforeTheNextMoveOfItsClip()
    {
        TempTree tree;
        // The card is a second volume: its files move by copying, and the copies wait where the
        // test says.
        TmpfsMount volume(1 << 20);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString q = tree.mkdir("Q"), r = tree.mkdir("R");
        const QString w = volume.path() + "/W.mov", x = volume.path() + "/X.mov";
        // X's sidecar sits beside it on the card, so a move or an undo of X also carries X.xml.
        for (const QString &path : {w, x, volume.path() + "/X.xml"}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(FileName::lastComponent(path).toUtf8()) > 0);
        }
        const QUuid idW = ClipStoreTestAccess::add(*m_store, w).id;
        const QUuid idX = ClipStoreTestAccess::add(*m_store, x).id;
        auto urlOfX = [&] { return clipNamed("X.mov") ? clipNamed("X.mov")->url : QString(); };

        auto gateW = std::make_shared<CopyGate>(), gateSidecar = std::make_shared<CopyGate>();
        // The undo copies Q/X.xml back to the card across filesystems, so that copy's source path
        // in Q is where the gate holds it.
        holdCopiesAt({{w, gateW}, {q + "/X.xml", gateSidecar}});

        // X goes to Q, and a second run that still sees it on the card is to take it to R once
        // a slow W is through.
        m_store->moveClips({idX}, q);
        // Started at once, while the list still shows X on the card.
        m_store->moveClips({idW, idX}, r);
        QTRY_VERIFY_WITH_TIMEOUT(gateW->reached, Waits::hangMs);
        // Only W and the sidecar coming back from Q are gated, so X's copy from the card to Q goes
        // through.
        QTRY_COMPARE_WITH_TIMEOUT(urlOfX(), q + "/X.mov", Waits::hangMs);
        // The undo brings X back to the card and is held up while its sidecar follows.
        m_store->undoLastMove();
        // The undo has moved the clip and is held copying its sidecar back.
        QTRY_VERIFY_WITH_TIMEOUT(gateSidecar->reached, Waits::hangMs);
        QVERIFY(QFileInfo::exists(x));
        // Now the second run finds X where it expected it, and may take it only after the undo.
        gateW->open.release();
        // For 300 ms R/X.mov must not appear, while the undo is still held on its sidecar.
        QVERIFY2(!QTest::qWaitFor([&] { return QFileInfo::exists(r + "/X.mov"); }, 300),
                 "X moved on while its undo was still under way");
        gateSidecar->open.release();
        QVERIFY(waitUntilIdle());

        QCOMPARE(bytesOf(r + "/X.mov"), QByteArray("X.mov"));
        QCOMPARE(urlOfX(), r + "/X.mov");
        QCOMPARE(clipNamed("X.mov")->sourceFolder, r);
        // The sidecar is back on the card, or went on with its clip if the second run saw it there.
        QCOMPARE(bytesOf(volume.path() + "/X.xml") + bytesOf(r + "/X.xml"), QByteArray("X.xml"));
    }

    void aRunThatSawAnOldPlaceMovesItsOwnClipNotTheOneThatCameThere()
    {
        TempTree tree;
        TmpfsMount volume(1 << 20);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString p = tree.mkdir("P"), q = tree.mkdir("Q"), r = tree.mkdir("R"), s = tree.mkdir("S");
        const QString w = volume.path() + "/W.mov";
        // Two different clips share the name N.mov: A in P and B in Q.
        for (const auto &[path, bytes] : {std::pair{w, "W"}, std::pair{p + "/N.mov", "A"}, std::pair{q + "/N.mov", "B"}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) > 0);
        }
        const QUuid idW = ClipStoreTestAccess::add(*m_store, w).id;
        const QUuid idA = ClipStoreTestAccess::add(*m_store, p + "/N.mov").id;
        const QUuid idB = ClipStoreTestAccess::add(*m_store, q + "/N.mov").id;
        // Looks clips up by id, because names collide.
        auto urlOf = [&](const QUuid &id) {
            for (const ClipFile &clip : m_store->clips())
                if (clip.id == id)
                    return clip.url;
            return QString();
        };
        auto gateW = std::make_shared<CopyGate>();
        holdCopiesAt({{w, gateW}});

        // A leaves P for R; a second run, started while the list still shows A in P, is to take
        // it to S once a slow W is through.
        m_store->moveClips({idA}, r);
        // This run sees A in P and is held on W before it reaches A.
        m_store->moveClips({idW, idA}, s);
        QTRY_VERIFY_WITH_TIMEOUT(gateW->reached, Waits::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(urlOf(idA), r + "/N.mov", Waits::hangMs);
        // Meanwhile B, another clip's file of the same name, takes A's old place.
        m_store->moveClips({idB}, p);
        // B now takes the place in P that the held run saw A in.
        QTRY_COMPARE_WITH_TIMEOUT(urlOf(idB), p + "/N.mov", Waits::hangMs);
        // Released, the second run has to find A in R, where it went, and leave B in P alone.
        gateW->open.release();
        QVERIFY(waitUntilIdle());

        QCOMPARE(bytesOf(s + "/N.mov"), QByteArray("A"));
        QCOMPARE(urlOf(idA), s + "/N.mov");
        QCOMPARE(bytesOf(p + "/N.mov"), QByteArray("B"));
        QCOMPARE(urlOf(idB), p + "/N.mov");
        // Undone, the second run takes A back to where it found it.
        m_store->undoLastMove();
        // Only the last batch, the second run's, is undone: A goes back to R, where that run found
        // it, and W goes back to the volume.
        QVERIFY(waitUntilIdle());
        QCOMPARE(bytesOf(r + "/N.mov"), QByteArray("A"));
        QCOMPARE(urlOf(idA), r + "/N.mov");
        QCOMPARE(bytesOf(w), QByteArray("W"));
        QVERIFY(m_dialogs->alerts.isEmpty());
    }

    void closingTheStoreMidMoveLosesNothing()
    {
        TempTree tree;
        const QString clipPath = tree.write("Day1/A001.mov", "clip");
        const QString day2 = tree.mkdir("Day2");
        QVERIFY(import({clipPath}));
        m_store->moveClips(idsOf({"A001.mov"}), day2);
        // The store goes away while the move is under way; nulling the pointer keeps cleanup from
        // deleting it twice.
        delete m_store;
        m_store = nullptr;
        // The file that was under way arrives whole; nothing calls back into the closed store.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(day2 + "/A001.mov"), Waits::hangMs);
        // The file arrives whole and the source is gone.
        QCOMPARE(bytesOf(day2 + "/A001.mov"), QByteArray("clip"));
        QVERIFY(!QFileInfo::exists(clipPath));
        // Lets any late queued callbacks run, so a call into the deleted store would surface
        // inside this test.
        QTest::qWait(50);
    }

    void moveAcrossFilesystemsKeepsBytesAndTime()
    {
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("/dev/shm is not available for a second filesystem");
        // QTemporaryDir fills in the XXXXXX and removes the folder at the end of the test.
        QTemporaryDir shm(QStringLiteral("/dev/shm/plivondo-move-XXXXXX"));
        QVERIFY(shm.isValid());
        TempTree tree;
        // Equal device ids mean both places are on one filesystem, where a move would be a rename
        // rather than a copy.
        if (QStorageInfo(shm.path()).device() == QStorageInfo(tree.root()).device())
            QSKIP("/dev/shm and the temporary folder are on the same filesystem");

        const QString from = FileName::folderKey(shm.path());
        // 3 MiB plus 17 bytes, so the size is no multiple of a power-of-two buffer.
        QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) % 251);
        const QString clipPath = from + "/A001.mov";
        const QString xmlPath = from + "/A001.xml";
        {
            QFile clip(clipPath);
            QVERIFY(clip.open(QIODevice::WriteOnly));
            clip.write(bytes);
            QFile xml(xmlPath);
            QVERIFY(xml.open(QIODevice::WriteOnly));
            xml.write("<xml/>");
        }
        // A fixed modification time in whole seconds, so the comparisons after the copy are exact.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
        {
            QFile clip(clipPath);
            QVERIFY(clip.open(QIODevice::ReadWrite));
            QVERIFY(clip.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        QVERIFY(import({clipPath}));
        const QString to = tree.mkdir("Card");

        m_store->moveClips(idsOf({"A001.mov"}), to);
        QVERIFY(waitUntilIdle());
        QVERIFY(m_dialogs->alerts.isEmpty());
        // No temporary copy is left behind in either place.
        QCOMPARE(entriesOf(to), (QStringList{"A001.mov", "A001.xml"}));
        QVERIFY(entriesOf(from).isEmpty());
        QCOMPARE(bytesOf(to + "/A001.mov"), bytes);
        QCOMPARE(bytesOf(to + "/A001.xml"), QByteArray("<xml/>"));
        // The copy across filesystems keeps the source's modification time.
        QCOMPARE(QFileInfo(to + "/A001.mov").lastModified(), stamp);

        m_store->undoLastMove();
        QVERIFY(waitUntilIdle());
        QCOMPARE(entriesOf(from), (QStringList{"A001.mov", "A001.xml"}));
        QVERIFY(entriesOf(to).isEmpty());
        QCOMPARE(bytesOf(clipPath), bytes);
        // Moving back across filesystems keeps the time as well.
        QCOMPARE(QFileInfo(clipPath).lastModified(), stamp);
        QCOMPARE(m_store->clips().at(0).url, clipPath);
    }
};

QTEST_MAIN(TestMove)
#include "tst_Move.moc"
