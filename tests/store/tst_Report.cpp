/*
 * Tests how the clip store builds, names, times and saves the CSV report of a folder's renames.
 * Each test gets a fresh temporary tree, store and scripted dialogs from init(); cleanup() tears
 * them down. The scripted dialogs answer the report and save prompts from preset lists and record
 * each prompt, suggested name and alert, so tests can check what the user would have seen. Small
 * helpers build minimal rows, tag clips with a rename prefix and list a folder's entries. Waits
 * use Waits::hangMs as the limit, so a stuck run fails the test instead of hanging it.
 */
#include "ClipStore.h"
#include "FileName.h"
#include "FileOps.h"

#include "support/ClipStoreTestAccess.h"
#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/RenameGate.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TempTree.h"
#include "support/TmpfsMount.h"
#include "support/Waits.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

// Date in the yyyy-MM-dd form that the expected report names embed after the folder name, e.g.
// Day2_<date>.csv.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The twelve-column first line expected in every report, even one with no rows (see csvText). It
// is 124 bytes long, which is more than the 100-byte write limit used in
// failedAlternateSaveKeepsWhatWasThere.
const QByteArray header =
    "New Name,Original Name,Resolution,FPS,Duration,Timecode,Color Profile,Color Primaries,Lens,Camera Model,"
    "File Size,Extension\n";

// Builds a row with only the names, the extension and a file size set. The size is "--" so that an
// empty size column can be tested apart from it. The extension comes from FileName::extension. For
// a name with no dot, such as "c", csvText expects the last column to be empty.
RenameReportRow row(const QString &original, const QString &newName)
{
    RenameReportRow r;
    r.original = original;
    r.newName = newName;
    r.ext = FileName::extension(original);
    r.fileSize = QStringLiteral("--");
    return r;
}

// Hidden and system entries are listed too, so a stray temporary or partial file shows up in the
// counts and lists. Sorting by name lets results be compared with literal lists.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The store takes its prefixes as one map, so the whole map is read, changed and set back. The
// prefix is what the rename puts in front of the name: CAM turns A001.MOV into CAM_A001.MOV.
void tag(ClipStore &store, const QUuid &id, const QString &prefix)
{
    QHash<QUuid, QString> prefixes = store.prefixes();
    prefixes.insert(id, prefix);
    store.setPrefixes(prefixes);
}

// Dialogs that also run a step of the test while the report prompt is open.
class DialogsWithAction : public ScriptedStoreDialogs
{
public:
    // Runs once, on the next report prompt, before the scripted answer is given.
    std::function<void()> whilePromptOpen;

    ReportAnswer askReportLocation(const QString &folderPath) override
    {
        // std::exchange clears the action before calling it. A nested askReportLocation reached
        // from inside the action then does not run it again.
        if (whilePromptOpen)
            std::exchange(whilePromptOpen, nullptr)();
        return ScriptedStoreDialogs::askReportLocation(folderPath);
    }
};

// Lowers this process's file size limit for its lifetime, so that writes of regular files fail
// past a few bytes as on a full disk.
class FileSizeLimit
{
public:
    // Saves the current limit, then lowers only the soft limit. SIGXFSZ is ignored so that a write
    // past the limit fails with an error instead of killing the test process. isActive() reports
    // whether setrlimit accepted the new value.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Restores the limit first and the old signal handler second, so the ignored signal covers any
    // write up to the restore.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_active; }

private:
    struct rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// Each test starts from state built in init(). The rename step hook is static and is cleared in
// cleanup(), so a hook set by one test cannot reach the next.
class TestReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempTree> tree;
    std::unique_ptr<ClipStore> store;
    std::unique_ptr<DialogsWithAction> dialogs;

    // Starts the asynchronous rename run and spins the event loop until the store reports it is no
    // longer renaming. Returns false if Waits::hangMs passes first.
    bool renameAndWait()
    {
        store->renameFilesOnDisk();
        return QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs);
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        tree = std::make_unique<TempTree>();
        store = std::make_unique<ClipStore>();
        dialogs = std::make_unique<DialogsWithAction>();
        // The store keeps the dialogs pointer, which is why cleanup() resets the store before the
        // dialogs.
        store->setDialogs(dialogs.get());
    }
    void cleanup()
    {
        ClipStore::setRenameStepHookForTesting({});
        store.reset();
        dialogs.reset();
        tree.reset();
    }

    // Checks CSV quoting. A field with a comma, quote, newline or carriage return is quoted, and
    // inner quotes are doubled: Cam "Pro" becomes "Cam ""Pro""". Whitespace-only and non-ASCII
    // fields are written as they are, in UTF-8. Empty fields stay empty.
    void csvText()
    {
        RenameReportRow full = row(QStringLiteral("A001.MOV"), QStringLiteral("DAY2_A001.MOV"));
        full.resolution = QStringLiteral("3840x2160");
        full.fps = QStringLiteral("25");
        full.duration = QStringLiteral("00:00:10");
        full.timecode = QStringLiteral("01:00:00:00");
        full.colorProfile = QStringLiteral("Rec. 709");
        full.colorPrimaries = QStringLiteral("BT.709");
        full.cameraModel = QStringLiteral("Cam \"Pro\"");
        full.lens = QStringLiteral("24-70mm, f/2.8");
        full.fileSize = QStringLiteral("12.3 MB");
        RenameReportRow awkward = row(QStringLiteral("b.MOV"), QStringLiteral("X_b.MOV"));
        awkward.resolution = QStringLiteral("   ");
        awkward.duration = QStringLiteral("two\nlines");
        awkward.timecode = QStringLiteral("carriage\rreturn");
        awkward.lens = QStringLiteral("Zeiss \u00e9");
        RenameReportRow empty = row(QStringLiteral("c"), QStringLiteral("X_c"));
        empty.fileSize.clear();

        const QString csv = ClipStore::makeRenameReportCSV({full, awkward, empty});

        QCOMPARE(csv.toUtf8(),
                 header
                     + "DAY2_A001.MOV,A001.MOV,3840x2160,25,00:00:10,01:00:00:00,Rec. 709,BT.709,\"24-70mm, f/2.8\","
                       "\"Cam \"\"Pro\"\"\",12.3 MB,MOV\n"
                       "X_b.MOV,b.MOV,   ,,\"two\nlines\",\"carriage\rreturn\",,,Zeiss \xc3\xa9,,--,MOV\n"
                       "X_c,c,,,,,,,,,,\n");
        // No rows still gives the header line.
        QCOMPARE(ClipStore::makeRenameReportCSV({}).toUtf8(), header);
    }

    // From the rename to the file: one report, named after the folder and today, a moment after
    // the run, its rows in the order the files were renamed.
    void reportFollowsTheRename()
    {
        // The log capture lets the test check that exactly one [CSV] line, the write, is logged.
        LogCapture log;
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        QList<ClipFile> clips;
        for (const QString &name : {QStringLiteral("A001.MOV"), QStringLiteral("A002.MOV")}) {
            clips.append(ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Day2/") + name, "clip")));
            tag(*store, clips.last().id, QStringLiteral("CAM"));
        }
        const QString report = folder + QStringLiteral("/Day2_") + today() + QStringLiteral(".csv");
        // Held after its first file for longer than a report waits: no report while it runs.
        RenameGate gate(1);
        store->renameFilesOnDisk();
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
        QTest::qWait(2000);
        QVERIFY(QFile::exists(folder + QStringLiteral("/CAM_A001.MOV")));
        QVERIFY(!QFile::exists(report));
        // Started just before the gate opens. The run ends after that, so an elapsed time under
        // 1500 ms proves the report cannot yet be due.
        QElapsedTimer sinceTheRunWentOn;
        sinceTheRunWentOn.start();
        gate.open();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));
        // Nor right after it: the report comes 1.5 s after the run's end, which a loaded machine
        // may have let pass before this line, and then there is nothing to check.
        const bool writtenEarly = QFile::exists(report);
        if (sinceTheRunWentOn.elapsed() < 1500)
            QVERIFY(!writtenEarly);
        // The store keeps the rows per folder in rename order until the report is written.
        const QList<RenameReportRow> rows = store->folderRenameRows().value(folder);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].newName, QStringLiteral("CAM_A001.MOV"));
        QCOMPARE(rows[1].newName, QStringLiteral("CAM_A002.MOV"));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), Waits::hangMs);

        // The file is byte for byte what makeRenameReportCSV gives for those rows, so the writer
        // adds nothing of its own.
        QCOMPARE(TempTree::read(report), ClipStore::makeRenameReportCSV(rows).toUtf8());
        QVERIFY(TempTree::read(report).startsWith(header));
        QCOMPARE(log.linesStartingWith(QStringLiteral("[CSV] ")),
                 QStringList{QStringLiteral("[CSV] Wrote report: ") + report});
        // Once written, the folder's pending count, import count and rows are all dropped.
        QVERIFY(!store->folderPendingCounts().contains(folder));
        QVERIFY(!store->folderImportCounts().contains(folder));
        QVERIFY(store->folderRenameRows().value(folder).isEmpty());
        // Only the renamed clips and the report are left; no temporary file remains.
        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("CAM_A001.MOV"), QStringLiteral("CAM_A002.MOV"),
                                                 QStringLiteral("Day2_") + today() + QStringLiteral(".csv")}));
    }

    // Naming rule: the plain name if it is free, otherwise the smallest free _vN with N of 2 or
    // more. For example, with .csv, _v2 and _v4 taken, the result is _v3. A dangling symlink and a
    // directory both count as taken. With 1200 names taken the result is _v1201, so there is no
    // cap at 1000.
    void reportNameSteps_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("Day2_") + today();
        QTest::newRow("free") << QStringList() << QStringList() << base + ".csv";
        QTest::newRow("taken") << QStringList{base + ".csv"} << QStringList() << base + "_v2.csv";
        QTest::newRow("v2 taken too") << QStringList{base + ".csv", base + "_v2.csv"} << QStringList() << base + "_v3.csv";
        QTest::newRow("only v2 taken") << QStringList{base + "_v2.csv"} << QStringList() << base + ".csv";
        QTest::newRow("a link to nowhere") << QStringList() << QStringList{base + ".csv"} << base + "_v2.csv";
        QTest::newRow("a gap below the highest")
            << QStringList{base + ".csv", base + "_v2.csv", base + "_v4.csv"} << QStringList() << base + "_v3.csv";
        QTest::newRow("a folder of that name") << QStringList{base + ".csv/"} << QStringList() << base + "_v2.csv";
        QStringList many{base + ".csv"};
        for (int v = 2; v <= 1200; ++v)
            many.append(base + QStringLiteral("_v%1.csv").arg(v));
        QTest::newRow("past a thousand versions") << many << QStringList() << base + "_v1201.csv";
    }
    // Checks both the name that makeReportURL predicts and the name the writer actually uses.
    void reportNameSteps()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, links);
        QFETCH(QString, expected);
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        for (const QString &name : existing) {
            if (name.endsWith(QLatin1Char('/')))
                tree->mkdir(QStringLiteral("Day2/") + name);
            else
                tree->write(QStringLiteral("Day2/") + name, "earlier report " + name.toUtf8());
        }
        // Links point into a directory that is never created, so they dangle.
        for (const QString &name : links)
            QVERIFY(QFile::link(tree->path(QStringLiteral("nowhere/none.csv")), folder + QLatin1Char('/') + name));

        QCOMPARE(ClipStore::makeReportURL(folder), folder + QLatin1Char('/') + expected);
        const QList<RenameReportRow> rows{row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV"))};
        store->writeRenameReport(folder, rows);

        QCOMPARE(TempTree::read(folder + QLatin1Char('/') + expected), ClipStore::makeRenameReportCSV(rows).toUtf8());
        for (const QString &name : existing) {
            if (!name.endsWith(QLatin1Char('/')))
                QCOMPARE(TempTree::read(folder + QLatin1Char('/') + name), "earlier report " + name.toUtf8());
        }
        // The links stay links and their targets are never created, so the writer does not write
        // through a dangling link.
        for (const QString &name : links)
            QVERIFY(QFileInfo(folder + QLatin1Char('/') + name).isSymLink());
        QVERIFY(!QFile::exists(tree->path(QStringLiteral("nowhere"))));
        // Exactly one new entry appears: the report.
        QCOMPARE(entriesOf(folder).size(), existing.size() + links.size() + 1);
    }

    // A folder is due when its pending count is zero, negative or absent and it has rows. A count
    // of 1 means a clip still waits, and a folder without rows gets no file.
    void whenAFolderIsDue_data()
    {
        QTest::addColumn<QVariant>("pending");
        QTest::addColumn<bool>("hasRows");
        QTest::addColumn<bool>("written");
        QTest::newRow("count 0") << QVariant(0) << true << true;
        QTest::newRow("no count") << QVariant() << true << true;
        QTest::newRow("count 1") << QVariant(1) << true << false;
        QTest::newRow("negative count") << QVariant(-1) << true << true;
        QTest::newRow("count 0, no rows") << QVariant(0) << false << false;
    }
    void whenAFolderIsDue()
    {
        QFETCH(QVariant, pending);
        QFETCH(bool, hasRows);
        QFETCH(bool, written);
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        if (pending.isValid())
            ClipStoreTestAccess::setPendingCount(*store, folder, pending.toInt());
        if (hasRows)
            ClipStoreTestAccess::addRows(*store, folder, {row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV"))});

        store->writeDueFolderReports();

        QCOMPARE(entriesOf(folder).size(), written ? 1 : 0);
        // Rows are cleared when the report is written. They are kept when it is not due, and there
        // is nothing to clear when there were none.
        QCOMPARE(store->folderRenameRows().value(folder).isEmpty(), written || !hasRows);
        QCOMPARE(store->folderPendingCounts().contains(folder), !written && pending.isValid());
        // Neither a successful write nor a skipped one asks the user anything.
        QVERIFY(dialogs->reportPrompts.isEmpty());
    }

    void failedWriteOffersAnotherPlace_data()
    {
        QTest::addColumn<bool>("choose");
        // The store is expected to log one more line in every case except a cancelled panel. A
        // failed save shows an alert; a cancelled one does not.
        QTest::addColumn<QString>("savePath");  // relative to the tree; empty: panel cancelled
        QTest::addColumn<QStringList>("logLines");  // after the failure line
        QTest::addColumn<bool>("saveFailed");
        QTest::newRow("cancel") << false << QString()
                                << QStringList{QStringLiteral("[CSV] User cancelled alternate location prompt")} << false;
        QTest::newRow("panel cancelled") << true << QString() << QStringList() << false;
        QTest::newRow("saved elsewhere")
            << true << QStringLiteral("Elsewhere/report.csv")
            << QStringList{QStringLiteral("[CSV] Wrote report to alternate location: %1/Elsewhere/report.csv")} << false;
        QTest::newRow("replacing a file the panel confirmed")
            << true << QStringLiteral("Elsewhere/old.csv")
            << QStringList{QStringLiteral("[CSV] Wrote report to alternate location: %1/Elsewhere/old.csv")} << false;
        QTest::newRow("saving fails too")
            << true << QStringLiteral("Missing/report.csv")
            << QStringList{QStringLiteral("[CSV] Alternate location write also failed: ")} << true;
    }
    void failedWriteOffersAnotherPlace()
    {
        QFETCH(bool, choose);
        QFETCH(QString, savePath);
        QFETCH(QStringList, logLines);
        QFETCH(bool, saveFailed);
        LogCapture log;
        tree->mkdir(QStringLiteral("Elsewhere"));
        tree->write(QStringLiteral("Elsewhere/old.csv"), "old");
        // The card's folder was replaced by a file: nothing can be created inside it.
        const QString folder = tree->write(QStringLiteral("Day2"), "not a folder any more");
        const QList<RenameReportRow> rows{row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV")),
                                          row(QStringLiteral("B.MOV"), QStringLiteral("X_B.MOV"))};
        ClipStoreTestAccess::setPendingCount(*store, folder, 0);
        ClipStoreTestAccess::addRows(*store, folder, rows);
        // One answer to the report prompt: choose another place, or cancel.
        dialogs->reportAnswers = {choose ? StoreDialogs::ReportAnswer::chooseLocation : StoreDialogs::ReportAnswer::cancel};
        if (!savePath.isEmpty())
            dialogs->savePaths = {tree->path(savePath)};

        store->writeDueFolderReports();

        const QString intended = folder + QStringLiteral("/Day2_") + today() + QStringLiteral(".csv");
        const QStringList lines = log.linesStartingWith(QStringLiteral("[CSV] "));
        QCOMPARE(lines.size(), 1 + logLines.size());
        QCOMPARE(lines[0], QStringLiteral("[CSV] Write failed for ") + intended
                               + QStringLiteral(": The file \u201CDay2_") + today()
                               + QStringLiteral(".csv\u201D couldn\u2019t be saved because the folder \u201CDay2\u201D "
                                                "doesn\u2019t exist."));
        // Lines with %1 get the tree root filled in. Only the start of each line is compared,
        // because a failure reason follows it.
        for (int i = 0; i < logLines.size(); ++i)
            QVERIFY2(lines[i + 1].startsWith(logLines[i].contains(QLatin1String("%1")) ? logLines[i].arg(tree->root())
                                                                                        : logLines[i]),
                     qPrintable(lines[i + 1]));
        QCOMPARE(dialogs->reportPrompts, QStringList{folder});
        // The save panel is offered the file name the failed write meant to use.
        QCOMPARE(dialogs->saveSuggestions,
                 choose ? QStringList{QStringLiteral("Day2_") + today() + QStringLiteral(".csv")} : QStringList());
        if (saveFailed) {
            QCOMPARE(dialogs->alerts.size(), 1);
            QCOMPARE(dialogs->alerts[0].message, QStringLiteral("Save failed"));
            // The alert reuses the failure reason from the log line after its fixed prefix.
            const QString reason = lines[1].mid(QStringLiteral("[CSV] Alternate location write also failed: ").size());
            QVERIFY(!reason.isEmpty());
            QCOMPARE(dialogs->alerts[0].informativeText, QStringLiteral("Could not save the report: ") + reason);
        } else {
            QVERIFY(dialogs->alerts.isEmpty());
        }
        // Only a successful save changes anything outside the folder; otherwise old.csv keeps its
        // bytes.
        if (!savePath.isEmpty() && !saveFailed)
            QCOMPARE(TempTree::read(tree->path(savePath)), ClipStore::makeRenameReportCSV(rows).toUtf8());
        else
            QCOMPARE(TempTree::read(tree->path(QStringLiteral("Elsewhere/old.csv"))), QByteArray("old"));
        // Given up or not, the folder's bookkeeping starts over.
        QVERIFY(store->folderRenameRows().value(folder).isEmpty());
        // The pending count is dropped as well, whether the report was saved, cancelled or failed
        // again.
        QVERIFY(!store->folderPendingCounts().contains(folder));
        QCOMPARE(TempTree::read(folder), QByteArray("not a folder any more"));
    }

    // A save at the chosen place that runs out of room is a failure: it says so, and a file that
    // was there keeps its bytes.
    void failedAlternateSaveKeepsWhatWasThere_data()
    {
        QTest::addColumn<bool>("fullDisk");  // else a file size limit stops the writes
        QTest::addColumn<bool>("replacing");
        QTest::newRow("full disk, new file") << true << false;
        QTest::newRow("full disk, replacing a file") << true << true;
        QTest::newRow("write limit, new file") << false << false;
        QTest::newRow("write limit, replacing a file") << false << true;
    }
    void failedAlternateSaveKeepsWhatWasThere()
    {
        QFETCH(bool, fullDisk);
        QFETCH(bool, replacing);
        std::unique_ptr<TmpfsMount> disk;
        QString elsewhere = tree->mkdir(QStringLiteral("Elsewhere"));
        if (fullDisk) {
            // Mounting may not be allowed here; the test is then skipped with the reason.
            disk = std::make_unique<TmpfsMount>(64 * 1024);
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->whyNot()));
            elsewhere = disk->path();
        }
        const QString chosen = elsewhere + QStringLiteral("/report.csv");
        QStringList before;
        if (replacing) {
            // writeNewFile gives a false result on success, as the negated check requires.
            QVERIFY(!FileOps::writeNewFile(chosen, "the report that was there"));
            before.append(QStringLiteral("report.csv"));
        }
        if (fullDisk) {
            QFile filler(elsewhere + QStringLiteral("/filler"));
            // Unbuffered 4 KiB writes go on until one comes up short, so the tmpfs is full before
            // the report is tried. The sorted list of names is what entriesOf must still show
            // afterwards.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
            before.append(QStringLiteral("filler"));
            before.sort();
        }
        LogCapture log;
        const QString folder = tree->write(QStringLiteral("Day2"), "not a folder any more");
        // A small report: a writer that buffers it meets the full disk only at its last flush.
        const QList<RenameReportRow> rows{row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV")),
                                          row(QStringLiteral("B.MOV"), QStringLiteral("X_B.MOV"))};
        ClipStoreTestAccess::setPendingCount(*store, folder, 0);
        ClipStoreTestAccess::addRows(*store, folder, rows);
        dialogs->reportAnswers = {StoreDialogs::ReportAnswer::chooseLocation};
        dialogs->savePaths = {chosen};

        {
            // The limit covers only the report write. Leaving the block restores it before the
            // test reads files.
            std::optional<FileSizeLimit> limit;
            if (!fullDisk) {
                limit.emplace(100);
                QVERIFY(limit->isActive());
            }
            store->writeDueFolderReports();
        }

        const QStringList lines = log.linesStartingWith(QStringLiteral("[CSV] "));
        QCOMPARE(lines.size(), 2);
        const QString failed = QStringLiteral("[CSV] Alternate location write also failed: ");
        QVERIFY2(lines[1].startsWith(failed), qPrintable(lines[1]));
        const QString reason = lines[1].mid(failed.size());
        // The reason is checked word for word only for the full disk. Under the size limit it is
        // compared with itself and only has to be non-empty.
        QCOMPARE(reason, fullDisk ? QStringLiteral("The file \u201Creport.csv\u201D couldn\u2019t be saved because there "
                                                   "isn\u2019t enough space.")
                                  : reason);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(dialogs->alerts.size(), 1);
        QCOMPARE(dialogs->alerts[0].message, QStringLiteral("Save failed"));
        QCOMPARE(dialogs->alerts[0].informativeText, QStringLiteral("Could not save the report: ") + reason);
        // No partial or temporary file is left, and a replaced file keeps its old bytes.
        QCOMPARE(entriesOf(elsewhere), before);
        if (replacing)
            QCOMPARE(TempTree::read(chosen), QByteArray("the report that was there"));
        // The rows are dropped even though every attempt failed.
        QVERIFY(store->folderRenameRows().value(folder).isEmpty());
    }

    // Rows that arrive while a prompt is open are neither lost nor prompted for twice at once.
    void rowsArrivingDuringAPrompt()
    {
        // The first folder is a file, so its report fails and prompts. The other folder is a
        // normal folder.
        const QString failing = tree->write(QStringLiteral("Day2"), "not a folder");
        const QString other = tree->mkdir(QStringLiteral("Day3"));
        ClipStoreTestAccess::setPendingCount(*store, failing, 0);
        ClipStoreTestAccess::addRows(*store, failing, {row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV"))});
        // Starts true, so the check below also fails if the action never ran.
        bool otherWrittenDuringPrompt = true;
        // Runs during the first prompt. It adds rows to both folders and calls
        // writeDueFolderReports again, nested inside the open prompt. The nested call must neither
        // write the other folder nor prompt again.
        dialogs->whilePromptOpen = [&] {
            ClipStoreTestAccess::addRows(*store, failing, {row(QStringLiteral("B.MOV"), QStringLiteral("X_B.MOV"))});
            ClipStoreTestAccess::addRows(*store, other, {row(QStringLiteral("C.MOV"), QStringLiteral("X_C.MOV"))});
            store->writeDueFolderReports();
            otherWrittenDuringPrompt = !entriesOf(other).isEmpty();
        };
        const QString saved = tree->path(QStringLiteral("second.csv"));
        // The first prompt is cancelled, which drops row A. The second prompt, which covers only
        // row B, saves to second.csv.
        dialogs->reportAnswers = {StoreDialogs::ReportAnswer::cancel, StoreDialogs::ReportAnswer::chooseLocation};
        dialogs->savePaths = {saved};

        store->writeDueFolderReports();

        QVERIFY(!otherWrittenDuringPrompt);
        // Two prompts one after another, never two open at once, and the other folder is written
        // once the first prompt has closed.
        QCOMPARE(dialogs->reportPrompts, (QStringList{failing, failing}));
        QCOMPARE(entriesOf(other).size(), 1);
        // The row that came in during the first prompt went to the second report.
        QCOMPARE(TempTree::read(saved),
                 ClipStore::makeRenameReportCSV({row(QStringLiteral("B.MOV"), QStringLiteral("X_B.MOV"))}).toUtf8());
        QVERIFY(store->folderRenameRows().value(failing).isEmpty());
    }

    // Clips that leave the list will never be renamed here: their folder's report comes due.
    void droppingTheLastPendingClipWritesTheReport_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::newRow("removeClips") << false;
        QTest::newRow("clearAll") << true;
    }
    void droppingTheLastPendingClipWritesTheReport()
    {
        QFETCH(bool, clearAll);
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        // A is tagged and renamed, and B is left as it is. That leaves the folder with a pending
        // count of 1, so no report is due yet.
        const ClipFile renamed = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Day2/A.MOV"), "a"));
        const ClipFile kept = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Day2/B.MOV"), "b"));
        tag(*store, renamed.id, QStringLiteral("X"));
        QVERIFY(renameAndWait());
        QCOMPARE(store->folderPendingCounts().value(folder), 1);

        if (clearAll)
            store->clearAll();
        else
            store->removeClips({kept.id});

        // Dropping B, alone or with clearAll, takes the folder's pending count to zero.
        const QString report = folder + QStringLiteral("/Day2_") + today() + QStringLiteral(".csv");
        // Well before the pass that follows the rename.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), Waits::hangMs);
        // The size column reads 0.0 MB for the one-byte clip, and the untagged B.MOV is not
        // touched on disk.
        QCOMPARE(TempTree::read(report),
                 header + "X_A.MOV,A.MOV,,,,,,,,,0.0 MB,MOV\n");
        QCOMPARE(TempTree::read(folder + QStringLiteral("/B.MOV")), QByteArray("b"));
        QVERIFY(!store->folderPendingCounts().contains(folder));
    }

    // On closing, every folder with rows is written even with clips still pending (count 3). A
    // folder with only a count and no rows gets no file.
    void closingWritesEveryFolderWithRows()
    {
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        ClipStoreTestAccess::setPendingCount(*store, folder, 3);
        ClipStoreTestAccess::addRows(*store, folder, {row(QStringLiteral("A.MOV"), QStringLiteral("X_A.MOV"))});
        const QString untouched = tree->mkdir(QStringLiteral("Day3"));
        ClipStoreTestAccess::setPendingCount(*store, untouched, 2);

        store->writeAllRemainingReports();

        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("Day2_") + today() + QStringLiteral(".csv")});
        QVERIFY(entriesOf(untouched).isEmpty());
        QVERIFY(store->folderRenameRows().value(folder).isEmpty());
    }

    // Closing during a run stops it; what it renamed is in the report.
    void closingDuringARename()
    {
        const QString folder = tree->mkdir(QStringLiteral("Day2"));
        for (int i = 0; i < 100; ++i) {
            const ClipFile clip = ClipStoreTestAccess::add(
                *store, tree->write(QStringLiteral("Day2/C%1.MOV").arg(i, 3, 10, QLatin1Char('0')), "c"));
            tag(*store, clip.id, QStringLiteral("X"));
        }
        auto reached = std::make_shared<QSemaphore>();
        // The hook runs on a thread other than the test's, which is blocked in tryAcquire. A
        // semaphore carries the signal between them, and the shared pointer keeps it alive for as
        // long as the static hook holds it.
        ClipStore::setRenameStepHookForTesting([reached](int index, TaskHandle &run) {
            if (index == 60) {
                reached->release();
                // Held until the close cancels the run, however long the close takes to come.
                const QDeadlineTimer deadline(Waits::hangMs);
                while (!run.isCancelled() && !deadline.hasExpired())
                    QThread::msleep(2);
            }
        });
        store->renameFilesOnDisk();
        QVERIFY(reached->tryAcquire(1, Waits::hangMs));

        // Cancels the run and returns only after it has stopped, as the next check shows.
        store->writeAllRemainingReports();

        QVERIFY(!store->isRenaming());
        const QString report = folder + QStringLiteral("/Day2_") + today() + QStringLiteral(".csv");
        // The run stopped before the file at index 60, so 60 files were renamed. The report has 61
        // lines (the header plus 60 rows), and the 40 unrenamed clips stay in the list.
        QCOMPARE(TempTree::read(report).count('\n'), 61);
        QCOMPARE(store->clips().size(), 40);
        QCOMPARE(entriesOf(folder).filter(QStringLiteral("X_")).size(), 60);
    }
};

// No GUI application object is created; every prompt and alert goes through the scripted dialogs.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_Report.moc"
