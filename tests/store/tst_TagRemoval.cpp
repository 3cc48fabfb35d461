/*
 * Tests how the store strips tags from file names on disk through prefix removal, suffix removal
 * and restoring the original name. Each test checks the effect on the clip list, thumbnails,
 * selection, per-folder pending counts, report rows and the CSV reports. init() builds a fresh
 * ClipStore with scripted dialogs, and cleanup() deletes both and clears the test step hook. A
 * successful strip replaces the clip with a fresh record under a new id, so tests poll replaced()
 * or clipWithID() instead of waiting for a signal. Failures are read from captured log lines.
 */
#include "ClipStore.h"
#include "FileName.h"

#include "support/ClipStoreTestAccess.h"
#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

QStringList entriesOf(const QString &folder)
{
    // Hidden and system files are listed too, so no leftover file escapes the comparisons;
    // directories are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The folder's files without the rename reports that strips may have written there.
QStringList filesBesidesReports(const QString &folder)
{
    QStringList files = entriesOf(folder);
    files.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".csv")); });
    return files;
}

// Only id, url, originalName, fileSize and sourceFolder are compared, which is enough to show that
// an untouched clip kept its record.
bool sameFacts(const ClipFile &a, const ClipFile &b)
{
    return a.id == b.id && a.url == b.url && a.originalName == b.originalName && a.fileSize == b.fileSize
        && a.sourceFolder == b.sourceFolder;
}

} // namespace

class TestTagRemoval : public QObject
{
    Q_OBJECT

private:
    // Both pointers are owned by the test and created in init(). The closing test deletes m_store
    // itself and sets it to null, so the delete in cleanup() does nothing.
    ClipStore *m_store = nullptr;
    ScriptedStoreDialogs *m_dialogs = nullptr;

    // Through the import where it takes the name, else seeded as the import would have made it.
    ClipFile load(const QString &path)
    {
        const qsizetype before = m_store->clips().size();
        // Supported file types go through a real import and wait for loadFinished; any other path
        // is seeded directly.
        if (ClipFileType::isSupported(path)) {
            QSignalSpy finished(m_store, &ClipStore::loadFinished);
            m_store->importURLs({path}, false);
            if (!finished.wait(Waits::hangMs))
                return {};
        } else {
            ClipStoreTestAccess::add(*m_store, path);
        }
        // On a timeout, or when the list did not grow by exactly one, this returns a default
        // ClipFile whose id is null, and callers check for that. It assumes the new clip is
        // appended last.
        return m_store->clips().size() == before + 1 ? m_store->clips().last() : ClipFile();
    }

    std::optional<ClipFile> clipWithID(const QUuid &id) const
    {
        for (const ClipFile &clip : m_store->clips())
            if (clip.id == id)
                return clip;
        return std::nullopt;
    }

    // The id being gone alone would also match a plain removal. Requiring a non-empty list means a
    // fresh record has taken the clip's place.
    bool replaced(const ClipFile &clip) const { return !clipWithID(clip.id) && m_store->clips().size() > 0; }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        m_store = new ClipStore;
        m_dialogs = new ScriptedStoreDialogs;
        m_store->setDialogs(m_dialogs);
    }

    void cleanup()
    {
        // Cleared before the store is deleted so that one test's hook never runs in the next test.
        ClipStore::setTagRemovalStepHookForTesting({});
        delete m_store;
        delete m_dialogs;
    }

    void stripsNamesOnDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("newName");        // empty: the file is left alone
        QTest::addColumn<QString>("failurePrefix");  // non-empty: a failure line is expected

        // Worked names: for "P_A001_S.mov", prefix drops "P_" to give "A001_S.mov", suffix drops
        // "_S" to give "P_A001.mov", and restore drops both to give "A001.mov". Restore of
        // "A_B_C_D" keeps only the middle, "B_C".
        QTest::newRow("prefix of P_A001_S") << "P_A001_S.mov" << "prefix" << "A001_S.mov" << "";
        QTest::newRow("suffix of P_A001_S") << "P_A001_S.mov" << "suffix" << "P_A001.mov" << "";
        QTest::newRow("restore P_A001_S") << "P_A001_S.mov" << "restore" << "A001.mov" << "";
        QTest::newRow("restore A_B_C_D") << "A_B_C_D.mov" << "restore" << "B_C.mov" << "";
        QTest::newRow("prefix of A_B_C_D") << "A_B_C_D.mov" << "prefix" << "B_C_D.mov" << "";
        // Only the text after the last dot is treated as the extension, so "P_A.B_S.mov" restores
        // to "A.B.mov".
        QTest::newRow("restore keeps dots in the base") << "P_A.B_S.mov" << "restore" << "A.B.mov" << "";
        QTest::newRow("prefix without extension") << "P_A001" << "prefix" << "A001" << "";
        QTest::newRow("restore without extension") << "P_A001_S" << "restore" << "A001" << "";
        // A name with one part is never changed, and restore also leaves a two-part name alone,
        // while prefix removal of "P_A001.mov" still gives "A001.mov".
        QTest::newRow("prefix of one part") << "A001.mov" << "prefix" << "" << "";
        QTest::newRow("suffix of one part") << "A001.mov" << "suffix" << "" << "";
        QTest::newRow("restore of one part") << "A001.mov" << "restore" << "" << "";
        QTest::newRow("restore of two parts") << "P_A001.mov" << "restore" << "" << "";
        QTest::newRow("prefix of two parts") << "P_A001.mov" << "prefix" << "A001.mov" << "";
        // Empty parts are kept as they are: "_A001.mov" with its suffix removed becomes ".mov",
        // and "P__S.mov" restored becomes ".mov".
        QTest::newRow("suffix keeps an empty first part") << "_A001.mov" << "suffix" << ".mov" << "";
        QTest::newRow("restore of empty middle") << "P__S.mov" << "restore" << ".mov" << "";
        // Removing the prefix from "P_..." would leave "..", which is refused with exactly one
        // failure line.
        QTest::newRow("a new name of .. is refused") << "P_..." << "prefix" << "" << "Remove prefix failed for ";
    }
    void stripsNamesOnDisk()
    {
        QFETCH(QString, name);
        QFETCH(QString, operation);
        QFETCH(QString, newName);
        QFETCH(QString, failurePrefix);

        TempTree tree;
        LogCapture log;
        // The file's bytes are its own name, so after a rename reading the file back shows which
        // file it was.
        const QString path = tree.write("F/" + name, name.toUtf8());
        const ClipFile clip = load(path);
        QVERIFY(!clip.id.isNull());
        // A later clip in another folder tells when a tag removal has gone past this one.
        const ClipFile marker = ClipStoreTestAccess::add(*m_store, tree.write("G/M_Z_T.mov", "marker"));
        QVERIFY(!marker.id.isNull());

        if (operation == "restore") {
            m_store->restoreOriginalName(clip);
            m_store->restoreOriginalName(marker);
        } else if (operation == "prefix") {
            m_store->removePrefix({clip.id, marker.id});
        } else {
            m_store->removeSuffix({clip.id, marker.id});
        }
        // Prefix and suffix removals handle the clips in order, so the marker being replaced means
        // this clip has already been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(replaced(marker), Waits::hangMs);
        // Restores run side by side: the marker being done says nothing about this clip.
        if (!newName.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!clipWithID(clip.id), Waits::hangMs);
        if (!failurePrefix.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(log.linesStartingWith(failurePrefix).size(), 1, Waits::hangMs);
        // Over all three kinds of failure, an untouched case expects no lines and the refused case
        // exactly one.
        const int failureLines = int(log.linesStartingWith("Remove prefix failed for ").size()
                                     + log.linesStartingWith("Remove suffix failed for ").size()
                                     + log.linesStartingWith("Restore failed for ").size());
        QCOMPARE(failureLines, failurePrefix.isEmpty() ? 0 : 1);

        if (newName.isEmpty()) {
            QCOMPARE(filesBesidesReports(tree.path("F")), QStringList{name});
            QCOMPARE(TempTree::read(path), name.toUtf8());
            const std::optional<ClipFile> kept = clipWithID(clip.id);
            QVERIFY(kept);
            QVERIFY(sameFacts(*kept, clip));
            if (!failurePrefix.isEmpty()) {
                // The line must begin with the failure prefix, the old file name and the error
                // domain and code shown.
                QVERIFY2(log.linesStartingWith(failurePrefix).at(0).startsWith(
                             failurePrefix + name + ": Error Domain=Plivondo Code=1 "),
                         qPrintable(log.linesStartingWith(failurePrefix).at(0)));
            }
            return;
        }

        QCOMPARE(filesBesidesReports(tree.path("F")), QStringList{newName});
        QCOMPARE(TempTree::read(tree.path("F/" + newName)), name.toUtf8());
        QVERIFY(!clipWithID(clip.id));
        // The fresh record takes the old clip's place at the front of the list, ahead of the
        // marker's record.
        const ClipFile &fresh = m_store->clips().at(0);
        QVERIFY(!fresh.id.isNull());
        QCOMPARE(fresh.url, tree.path("F/" + newName));
        QCOMPARE(fresh.originalName, newName);
        QCOMPARE(fresh.sourceFolder, clip.sourceFolder);
        QCOMPARE(fresh.displayFolder, clip.displayFolder);
        QCOMPARE(int(fresh.fileType), int(clip.fileType));
        // The fresh record carries no facts read from the file, so its size is 0 even though the
        // file has bytes.
        QCOMPARE(fresh.fileSize, qint64(0));
    }

    void replacementRecordAndReportRows()
    {
        TempTree tree;
        const QString path = tree.write("F/P_Q_A001_S.mov", "bytes");
        ClipFile clip = ClipStoreTestAccess::add(*m_store, path);
        clip.resolution = "1920x1080";
        clip.fps = "25";
        clip.duration = "00:00:10";
        clip.timecodeStart = "01:00:00:00";
        clip.colorProfile = "Rec. 709";
        clip.colorPrimaries = "ITU-R BT.709";
        clip.cameraModel = "Cam";
        clip.lensInfo = "35mm, f/2";
        clip.fileSize = 5 * 1024 * 1024;
        // The seeded clip is given full facts and a 5 MiB size, so the first report row can be
        // checked field by field.
        ClipStoreTestAccess::replace(*m_store, clip);
        QImage thumbnail(8, 8, QImage::Format_RGB32);
        thumbnail.fill(Qt::red);
        ClipStoreTestAccess::setThumbnail(*m_store, clip.id, thumbnail);
        const QString folder = tree.path("F");
        // A pending count of 3 keeps the folder unfinished after this strip, so no report is
        // written and its rows stay visible in folderRenameRows.
        ClipStoreTestAccess::setPendingCount(*m_store, folder, 3);
        m_store->setSelectedIDs({clip.id});

        m_store->removePrefix({clip.id});
        QTRY_VERIFY_WITH_TIMEOUT(replaced(clip), Waits::hangMs);
        const ClipFile first = m_store->clips().at(0);
        QCOMPARE(first.url, tree.path("F/Q_A001_S.mov"));
        QVERIFY(first.resolution.isEmpty() && first.fps.isEmpty() && first.duration.isEmpty()
                && first.timecodeStart.isEmpty() && first.colorProfile.isEmpty()
                && first.colorPrimaries.isEmpty() && first.cameraModel.isEmpty() && first.lensInfo.isEmpty());
        QVERIFY(first.prefix.isEmpty() && first.suffix.isEmpty());
        // The picture follows the clip; the selection keeps the old id, which names nothing now.
        QCOMPARE(m_store->thumbnails().value(first.id), thumbnail);
        QVERIFY(!m_store->thumbnails().contains(clip.id));
        QCOMPARE(m_store->selectedIDs(), QSet<QUuid>{clip.id});
        // The count falls by one, from 3 to 2. The row keeps the old record's facts, and
        // 5*1024*1024 bytes is shown as "5.0 MB".
        QCOMPARE(m_store->folderPendingCounts().value(folder), 2);
        RenameReportRow expected{"P_Q_A001_S.mov", "Q_A001_S.mov", "mov", "1920x1080", "25", "00:00:10",
                                 "01:00:00:00", "Rec. 709", "ITU-R BT.709", "Cam", "35mm, f/2", "5.0 MB"};
        QCOMPARE(m_store->folderRenameRows().value(folder).size(), 1);
        QCOMPARE(m_store->folderRenameRows().value(folder).at(0), expected);

        // The second strip reports what the fresh record knows: no facts, no size.
        m_store->removeSuffix({first.id});
        QTRY_VERIFY_WITH_TIMEOUT(replaced(first), Waits::hangMs);
        QCOMPARE(entriesOf(folder), QStringList{"Q_A001.mov"});
        // The clip was counted out of its folder by its first strip, and is not counted twice.
        QCOMPARE(m_store->folderPendingCounts().value(folder), 2);
        // The fresh record's empty facts give empty fields, and its zero size is written as "--".
        const RenameReportRow second{"Q_A001_S.mov", "Q_A001.mov", "mov", "", "", "", "", "", "", "", "", "--"};
        QCOMPARE(m_store->folderRenameRows().value(folder).size(), 2);
        QCOMPARE(m_store->folderRenameRows().value(folder).at(1), second);
    }

    // A restore renames the file but files no row and leaves every pending count unchanged, so no
    // report appears.
    void restoreWritesNoRowAndLeavesCountsAlone()
    {
        TempTree tree;
        const ClipFile clip = load(tree.write("F/P_A001_S.mov", "x"));
        QVERIFY(!clip.id.isNull());
        const QString folder = tree.path("F");
        const QMap<QString, int> pendingBefore = m_store->folderPendingCounts();
        m_store->restoreOriginalName(clip);
        QTRY_VERIFY_WITH_TIMEOUT(replaced(clip), Waits::hangMs);
        QCOMPARE(entriesOf(folder), QStringList{"A001.mov"});
        QCOMPARE(m_store->folderPendingCounts(), pendingBefore);
        QVERIFY(m_store->folderRenameRows().value(folder).isEmpty());
        QVERIFY(entriesOf(folder).filter(".csv").isEmpty());
    }

    // Both restores aim at A001.mov. Which one wins is not fixed, so the test finds the winner
    // afterwards; the loser keeps its file, its clip and one failure line.
    void collidingRestoresKeepBothFiles()
    {
        TempTree tree;
        LogCapture log;
        const ClipFile p = load(tree.write("F/P_A001_S.mov", "from P"));
        const ClipFile q = load(tree.write("F/Q_A001_T.mov", "from Q"));
        QVERIFY(!p.id.isNull() && !q.id.isNull());

        m_store->restoreOriginalName(p);
        m_store->restoreOriginalName(q);
        QTRY_COMPARE_WITH_TIMEOUT(log.linesStartingWith("Restore failed for ").size(), 1, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(replaced(p) || replaced(q), Waits::hangMs);

        const bool pWon = replaced(p);
        const ClipFile &loser = pWon ? q : p;
        QCOMPARE(entriesOf(tree.path("F")), (QStringList{"A001.mov", FileName::lastComponent(loser.url)}));
        QCOMPARE(TempTree::read(tree.path("F/A001.mov")), QByteArray(pWon ? "from P" : "from Q"));
        QCOMPARE(TempTree::read(loser.url), QByteArray(pWon ? "from Q" : "from P"));
        QVERIFY(clipWithID(loser.id));
        QVERIFY(log.linesStartingWith("Restore failed for ").at(0).startsWith(
            "Restore failed for " + FileName::lastComponent(loser.url) + ": Error Domain="));
    }

    // An existing A001.mov blocks the strip: neither file is overwritten, and no row is filed and
    // no count changed.
    void occupiedNameLeavesBothFilesAndTheBookkeeping()
    {
        TempTree tree;
        LogCapture log;
        tree.write("F/A001.mov", "already here");
        const ClipFile clip = load(tree.write("F/P_A001.mov", "tagged"));
        QVERIFY(!clip.id.isNull());
        const QString folder = tree.path("F");
        const QMap<QString, int> pendingBefore = m_store->folderPendingCounts();

        m_store->removePrefix({clip.id});
        QTRY_COMPARE_WITH_TIMEOUT(log.linesStartingWith("Remove prefix failed for ").size(), 1, Waits::hangMs);
        QVERIFY(log.linesStartingWith("Remove prefix failed for ").at(0).startsWith(
            "Remove prefix failed for P_A001.mov: Error Domain="));
        // Gives any late work from the failed strip time to show before the checks.
        QTest::qWait(50);
        QCOMPARE(TempTree::read(tree.path("F/A001.mov")), QByteArray("already here"));
        QCOMPARE(TempTree::read(clip.url), QByteArray("tagged"));
        QVERIFY(clipWithID(clip.id));
        QVERIFY(m_store->folderRenameRows().value(folder).isEmpty());
        QCOMPARE(m_store->folderPendingCounts(), pendingBefore);
    }

    // The folder's only clip makes its pending count 1, so stripping it finishes the folder.
    void stripThatEmptiesTheFolderWritesItsReportAtOnce()
    {
        TempTree tree;
        const ClipFile clip = load(tree.write("Day1/P_A001_S.mov", "x"));
        QVERIFY(!clip.id.isNull());
        const QString folder = tree.path("Day1");
        QCOMPARE(m_store->folderPendingCounts().value(folder), 1);

        m_store->removePrefix({clip.id});
        QTRY_VERIFY_WITH_TIMEOUT(replaced(clip), Waits::hangMs);
        // The report is written in the same turn that files the last row: no timer in between.
        const QStringList reports = entriesOf(folder).filter(QRegularExpression("^Day1_.*\\.csv$"));
        QCOMPARE(reports.size(), 1);
        const QByteArray csv = TempTree::read(folder + "/" + reports.at(0));
        const QList<QByteArray> lines = csv.split('\n');
        QCOMPARE(lines.size(), 3); // header, the row, and the empty text after the last "\n"
        QVERIFY2(lines.at(1).startsWith("A001_S.mov,P_A001_S.mov,") && lines.at(1).endsWith(",mov"),
                 lines.at(1).constData());
        // Once the report is written, the folder's pending entry and stored rows are both dropped.
        QVERIFY(!m_store->folderPendingCounts().contains(folder));
        QVERIFY(m_store->folderRenameRows().value(folder).isEmpty());
    }

    // Closing the window while a strip runs: every file that lost its prefix is in a report, and
    // no file is touched once the reports are out.
    void closingDuringStripKeepsARowForEveryStrippedFile()
    {
        TempTree tree;
        QSet<QUuid> ids;
        for (int i = 0; i < 40; ++i)
            ids.insert(ClipStoreTestAccess::add(*m_store, tree.write(QString("F/P_A%1.mov").arg(i, 3, 10, QChar('0')), "x")).id);
        const QString folder = tree.path("F");

        m_store->removePrefix(ids);
        m_store->writeAllRemainingReports();
        // The files already stripped at the moment the reports are written; at least one must
        // exist for the test to mean anything.
        QStringList stripped = filesBesidesReports(folder).filter(QRegularExpression("^A\\d+\\.mov$"));
        delete m_store;
        m_store = nullptr;
        // Lets every pooled task finish. Any file stripped after the reports went out would then
        // differ from the captured list.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(filesBesidesReports(folder).filter(QRegularExpression("^A\\d+\\.mov$")), stripped);

        QStringList rows;
        for (const QString &report : entriesOf(folder).filter(QRegularExpression("\\.csv$")))
            for (const QByteArray &line : TempTree::read(folder + "/" + report).split('\n').mid(1))
                if (!line.isEmpty())
                    rows.append(QString::fromUtf8(line.left(line.indexOf(','))));
        rows.sort();
        QVERIFY(!stripped.isEmpty());
        QCOMPARE(rows, stripped);
    }

    // A clip that leaves the list while its removal is under way still has its file renamed;
    // the folder's one report holds a row for every file that was renamed.
    void clipLeavingTheListDuringARemovalKeepsItsRow_data()
    {
        QTest::addColumn<bool>("clearAll");  // else "Remove selected" of the clip in hand
        QTest::addColumn<bool>("suffix");
        QTest::newRow("remove selected, prefix") << false << false;
        QTest::newRow("remove selected, suffix") << false << true;
        QTest::newRow("clear all, prefix") << true << false;
        QTest::newRow("clear all, suffix") << true << true;
    }
    void clipLeavingTheListDuringARemovalKeepsItsRow()
    {
        QFETCH(bool, clearAll);
        QFETCH(bool, suffix);
        TempTree tree;
        const QString folder = tree.mkdir("Day1");
        QList<ClipFile> clips;
        QSet<QUuid> ids;
        for (const QString name : {"P_A1_S.mov", "P_A2_S.mov", "P_A3_S.mov"}) {
            clips.append(ClipStoreTestAccess::add(*m_store, tree.write("Day1/" + name, name.toUtf8())));
            ids.insert(clips.last().id);
        }
        // The removal waits at the second file until the clip has left the list.
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto released = std::make_shared<QSemaphore>();
        ClipStore::setTagRemovalStepHookForTesting([reached, released, second = clips.at(1).url](const QString &path) {
            if (path == second) {
                *reached = true;
                // Blocks whoever called the hook, for up to Waits::hangMs, until the test releases
                // it.
                released->tryAcquire(1, Waits::hangMs);
            }
        });

        if (suffix)
            m_store->removeSuffix(ids);
        else
            m_store->removePrefix(ids);
        QTRY_VERIFY_WITH_TIMEOUT(*reached, Waits::hangMs);
        // The second clip leaves the list while its file is still held mid-rename.
        if (clearAll)
            m_store->clearAll();
        else
            m_store->removeClips({clips.at(1).id});
        // The small wait lets a report that the removal has already made due be written before the
        // held file is renamed.
        QTest::qWait(20);  // lets a report that is due now be written
        released->release();

        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(folder).filter(".csv").size(), 1, Waits::hangMs);
        const QStringList renamed = suffix ? QStringList{"P_A1.mov", "P_A2.mov", "P_A3.mov"}
                                           : QStringList{"A1_S.mov", "A2_S.mov", "A3_S.mov"};
        QCOMPARE(filesBesidesReports(folder), renamed);
        // A second report written late would show up here, after the first has already appeared.
        QTest::qWait(50);
        const QStringList reports = entriesOf(folder).filter(".csv");
        QCOMPARE(reports.size(), 1);
        QList<QByteArray> lines = TempTree::read(folder + "/" + reports.at(0)).split('\n');
        // Rows come in file order A1, A2, A3, each giving the new name and then the old name.
        QCOMPARE(lines.size(), 5);  // header, three rows, the empty text after the last "\n"
        for (int i = 0; i < 3; ++i)
            QVERIFY2(lines.at(i + 1).startsWith(renamed.at(i).toUtf8() + "," + FileName::lastComponent(clips.at(i).url).toUtf8() + ","),
                     lines.at(i + 1).constData());
        QVERIFY(!m_store->folderPendingCounts().contains(folder));
        QVERIFY(m_store->folderRenameRows().value(folder).isEmpty());
        // clearAll empties the list, while removing the held clip leaves the other two fresh
        // records.
        QCOMPARE(m_store->clips().size(), clearAll ? 0 : 2);
    }

    // The clip is removed right after its restore starts. The file is still renamed, but no fresh
    // record comes back into the list.
    void clipRemovedMeanwhileKeepsItsNewNameOnly()
    {
        TempTree tree;
        const ClipFile clip = load(tree.write("F/P_A001_S.mov", "x"));
        QVERIFY(!clip.id.isNull());
        m_store->restoreOriginalName(clip);
        m_store->removeClips({clip.id});
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(tree.path("F")), QStringList{"A001.mov"}, Waits::hangMs);
        QTest::qWait(50);
        QVERIFY(m_store->clips().isEmpty());
    }
};

QTEST_MAIN(TestTagRemoval)
#include "tst_TagRemoval.moc"
