/*
 * Tests how tagged clips are renamed on disk. makeNewFileName builds a name from prefix, base
 * name, suffix and extension, and a renameFilesOnDisk run moves files, drops renamed clips from
 * the list, records history and per-folder report rows, lowers pending counts and reports
 * progress. Each test gets a fresh TempTree and ClipStore from init, and cleanup tears them down
 * after clearing the rename step hook. Gates installed through that hook hold the worker at one
 * plan index, so a test can cancel, queue a second request, import or remove clips mid-run, then
 * release the worker and wait for isRenaming to turn false.
 */
#include "ClipStore.h"
#include "FileName.h"

#include "support/ClipStoreTestAccess.h"
#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Uses AllEntries, not just Files, so a subfolder such as Card/Sub appears beside the files.
// Sorting by name lets tests compare against a sorted literal list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Collects originalName in list order; tests compare this to see which clips are still listed
// after a run.
QStringList names(const QList<ClipFile> &clips)
{
    QStringList out;
    for (const ClipFile &clip : clips)
        out.append(clip.originalName);
    return out;
}

// Copies the current map and adds one entry before setting it back, so tags given to other clips
// earlier in the test stay. nullopt leaves that map alone, while an empty string adds an empty
// entry; newName's rows "suffix only, empty prefix entry" and "no entries" depend on that
// difference.
void tag(ClipStore &store, const QUuid &id, const std::optional<QString> &prefix, const std::optional<QString> &suffix)
{
    if (prefix) {
        QHash<QUuid, QString> prefixes = store.prefixes();
        prefixes.insert(id, *prefix);
        store.setPrefixes(prefixes);
    }
    if (suffix) {
        QHash<QUuid, QString> suffixes = store.suffixes();
        suffixes.insert(id, *suffix);
        store.setSuffixes(suffixes);
    }
}

// What the rename bar shows, each time the store says it changed.
struct ProgressLog
{
    // A pair is appended only when it differs from the last one, so repeated changed signals with
    // nothing new shown collapse into one entry; the flush tests compare this exact sequence.
    QList<QPair<double, QString>> seen;
    // One entry per changed signal, never collapsed, so requestDuringARunIsQueued can check that
    // isRenaming never fell back to false between two runs.
    QList<bool> renaming;

    explicit ProgressLog(ClipStore &store)
    {
        // The store is the context object, so the connection ends when the store is destroyed.
        QObject::connect(&store, &ClipStore::changed, &store, [this, &store] {
            const QPair<double, QString> now{store.processingProgress(), store.processingLabel()};
            if (seen.isEmpty() || seen.last() != now)
                seen.append(now);
            renaming.append(store.isRenaming());
        });
    }
};

// The label and fraction the bar shows after `done` of `total`; step(120, 300) gives 0.4 with
// "Renaming file 120 of 300...", as cancelAt120Of300 checks.
QPair<double, QString> step(int done, int total)
{
    return {double(done) / total, QStringLiteral("Renaming file %1 of %2...").arg(done).arg(total)};
}

// Holds the rename worker at one plan entry until the test lets it go.
struct Gate
{
    // Atomic because the hook reads it on the worker thread while requestDuringARunIsQueued sets
    // it to -1 from the test thread so the queued run passes unheld.
    std::atomic<int> index{0};
    // The worker releases this on reaching `index`; the test acquires it to know the run is held
    // there.
    QSemaphore reached;
    // The worker blocks acquiring this until the test releases it.
    QSemaphore released;
};

} // namespace

class TestRename : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempTree> tree;
    std::unique_ptr<ClipStore> store;

    // loadFinished may already be in the spy when importURLs returns, so the wait happens only if
    // it is still empty. On timeout the result is empty, and callers using value(0) then get a
    // default ClipFile.
    QList<ClipFile> importFolder(const QString &folder)
    {
        QSignalSpy loaded(store.get(), &ClipStore::loadFinished);
        store->importURLs({folder}, false);
        // Returns an empty list on timeout, which makes later checks fail.
        if (loaded.isEmpty() && !loaded.wait(Waits::hangMs))
            return {};
        return store->clips();
    }

    // False only if the run is still going after Waits::hangMs. If nothing is tagged the store
    // never starts renaming, and the wait ends at once.
    bool renameAndWait()
    {
        store->renameFilesOnDisk();
        return QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs);
    }

    // The hook captures the shared_ptr, so the gate lives as long as the hook, even if the test
    // drops its own copy. Entries at other indices pass straight through.
    static std::shared_ptr<Gate> installGate(int index)
    {
        auto gate = std::make_shared<Gate>();
        gate->index = index;
        // Runs on the rename worker before each plan entry: release tells the test the entry is
        // reached, and acquire blocks until the test lets it go.
        ClipStore::setRenameStepHookForTesting([gate](int i, TaskHandle &) {
            if (i == gate->index) {
                gate->reached.release();
                gate->released.acquire();
            }
        });
        return gate;
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        tree = std::make_unique<TempTree>();
        store = std::make_unique<ClipStore>();
    }
    void cleanup()
    {
        // The hook is cleared before the store goes, so a gate or cancel hook from this test
        // cannot hold or cut short a later test's run.
        ClipStore::setRenameStepHookForTesting({});
        store.reset();
        tree.reset();
    }

    // prefix, suffix and expected are QVariant so that an invalid value means "no entry" or "no
    // name", while QVariant("") is an empty entry. The rows show that only the last dot starts the
    // extension, that a leading dot is not one (".mov" becomes "X_.mov"), and that the extension
    // keeps its on-disk spelling even when originalName spells it differently.
    void newName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("originalName");
        QTest::addColumn<QVariant>("prefix");
        QTest::addColumn<QVariant>("suffix");
        QTest::addColumn<QVariant>("expected");
        const QVariant none;
        // Prefix, base name and suffix joined by "_", then the extension: DAY2 + A001C003 + CAMB +
        // .MOV gives DAY2_A001C003_CAMB.MOV.
        QTest::newRow("prefix and suffix") << "A001C003.MOV" << "" << QVariant("DAY2") << QVariant("CAMB")
                                           << QVariant("DAY2_A001C003_CAMB.MOV");
        QTest::newRow("prefix only") << "A001C003.MOV" << "" << QVariant("DAY2") << none << QVariant("DAY2_A001C003.MOV");
        QTest::newRow("suffix only, empty prefix entry")
            << "A001C003.MOV" << "" << QVariant("") << QVariant("CAMB") << QVariant("A001C003_CAMB.MOV");
        QTest::newRow("several dots") << "a.b.c.MOV" << "" << QVariant("X") << none << QVariant("X_a.b.c.MOV");
        QTest::newRow("no extension") << "A001C003" << "" << QVariant("DAY2") << none << QVariant("DAY2_A001C003");
        QTest::newRow("leading dot is no extension") << ".mov" << "" << QVariant("X") << none << QVariant("X_.mov");
        QTest::newRow("extension spelled as on disk")
            << "A001C003.mov" << "A001C003.MOV" << QVariant("D") << none << QVariant("D_A001C003.mov");
        // Both entries empty gives no name at all, just as no entries does, so such a clip is not
        // part of a run.
        QTest::newRow("both entries empty") << "A001C003.MOV" << "" << QVariant("") << QVariant("") << none;
        QTest::newRow("no entries") << "A001C003.MOV" << "" << none << none << none;
    }
    void newName()
    {
        QFETCH(QString, file);
        QFETCH(QString, originalName);
        QFETCH(QVariant, prefix);
        QFETCH(QVariant, suffix);
        QFETCH(QVariant, expected);
        // The third argument sets originalName; an empty string is passed in most rows.
        const ClipFile clip = ClipStoreTestAccess::add(*store, tree->write(file, "x"), originalName);
        // An invalid QVariant becomes nullopt, so tag adds no entry for that side.
        tag(*store, clip.id, prefix.isValid() ? std::optional(prefix.toString()) : std::nullopt,
            suffix.isValid() ? std::optional(suffix.toString()) : std::nullopt);
        const std::optional<QString> name = store->makeNewFileName(clip);
        QCOMPARE(name.has_value(), expected.isValid());
        if (name)
            QCOMPARE(*name, expected.toString());
    }

    // The whole path through a real import: file, clip, tags, history, row and count.
    void renamesTheFileOnDisk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DAY2 + CAMB") << "A001C003.MOV" << "DAY2" << "CAMB" << "DAY2_A001C003_CAMB.MOV";
        QTest::newRow("empty prefix") << "A001C003.MOV" << "" << "CAMB" << "A001C003_CAMB.MOV";
        QTest::newRow("empty suffix") << "A001C003.MOV" << "DAY2" << "" << "DAY2_A001C003.MOV";
        QTest::newRow("several dots") << "a.b.c.MOV" << "X" << "" << "X_a.b.c.MOV";
    }
    void renamesTheFileOnDisk()
    {
        QFETCH(QString, file);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        LogCapture log;
        const QByteArray bytes("camera original bytes");
        // A real import, not ClipStoreTestAccess::add, so the folder's pending count and report
        // rows come from an imported folder.
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        tree->write(QStringLiteral("Card/") + file, bytes);
        // A second, untagged file shows that only the tagged clip's file changes.
        const QString untouched = tree->write(QStringLiteral("Card/B001.MOV"), "other");
        QCOMPARE(importFolder(folder).size(), 2);
        // Import order is not assumed; the tagged clip is found by its name.
        const qsizetype at = names(store->clips()).indexOf(file);
        QVERIFY(at >= 0);
        const ClipFile clip = store->clips().at(at);
        tag(*store, clip.id, prefix, suffix);

        QVERIFY(renameAndWait());

        QStringList expectedEntries{QStringLiteral("B001.MOV"), expected};
        expectedEntries.sort();
        QCOMPARE(entriesOf(folder), expectedEntries);
        QCOMPARE(TempTree::read(folder + QLatin1Char('/') + expected), bytes);
        QCOMPARE(TempTree::read(untouched), QByteArray("other"));
        // A renamed clip leaves the list and its prefix and suffix entries go with it.
        QCOMPARE(names(store->clips()), QStringList{QStringLiteral("B001.MOV")});
        QVERIFY(!store->prefixes().contains(clip.id) && !store->suffixes().contains(clip.id));
        QCOMPARE(store->renameHistory().size(), 1);
        QCOMPARE(store->renameHistory().first().originalURL, clip.url);
        QCOMPARE(store->renameHistory().first().newURL, folder + QLatin1Char('/') + expected);
        const QList<RenameReportRow> rows = store->folderRenameRows().value(folder);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().original, file);
        QCOMPARE(rows.first().newName, expected);
        // The row's ext holds the extension without its dot.
        QCOMPARE(rows.first().ext, QStringLiteral("MOV"));
        QCOMPARE(rows.first().fileSize, clip.formattedSize());
        // The count is 1 for B001.MOV, still listed and not renamed;
        // droppingClipsDuringARunCountsEachOnce shows renamed clips lowering it.
        QCOMPARE(store->folderPendingCounts().value(folder), 1);
        QVERIFY(log.linesStartingWith(QStringLiteral("Rename failed for ")).isEmpty());
        QVERIFY(!store->isProcessing());
        QCOMPARE(store->processingTask(), nullptr);
    }

    void nothingTaggedChangesNothing()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        tree->write(QStringLiteral("Card/A.MOV"), "a");
        const ClipFile clip = importFolder(folder).value(0);
        // Both tags empty means nothing to rename, so the run emits no changed signal and
        // isRenaming never turns true.
        tag(*store, clip.id, QString(), QString());
        QSignalSpy changed(store.get(), &ClipStore::changed);
        store->renameFilesOnDisk();
        QCOMPARE(changed.size(), 0);
        QVERIFY(!store->isRenaming());
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("A.MOV")});
    }

    void occupiedTargetKeepsBothFiles()
    {
        LogCapture log;
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        const QString source = tree->write(QStringLiteral("Card/A001C003.MOV"), "the clip");
        // The occupant is written in another folder and moved in only after the import, so the
        // import does not list it while it still blocks the new name.
        const QString occupant = tree->path(QStringLiteral("Other/DAY2_A001C003_CAMB.MOV"));
        tree->write(QStringLiteral("Other/DAY2_A001C003_CAMB.MOV"), "someone else's file");
        const ClipFile clip = importFolder(folder).value(0);
        QVERIFY(QFile::rename(occupant, folder + QStringLiteral("/DAY2_A001C003_CAMB.MOV")));
        tag(*store, clip.id, QStringLiteral("DAY2"), QStringLiteral("CAMB"));

        QVERIFY(renameAndWait());

        QCOMPARE(TempTree::read(source), QByteArray("the clip"));
        QCOMPARE(TempTree::read(folder + QStringLiteral("/DAY2_A001C003_CAMB.MOV")), QByteArray("someone else's file"));
        QCOMPARE(entriesOf(folder).size(), 2);
        const QStringList failures = log.linesStartingWith(QStringLiteral("Rename failed for "));
        QCOMPARE(failures.size(), 1);
        // The failure is logged as "Rename failed for <name>: Error Domain=..." with "already
        // exists"; the existing file is never replaced.
        QVERIFY2(failures.first().startsWith(QStringLiteral("Rename failed for A001C003.MOV: Error Domain=")),
                 qPrintable(failures.first()));
        QVERIFY(failures.first().contains(QStringLiteral("already exists")));
        QCOMPARE(names(store->clips()), QStringList{QStringLiteral("A001C003.MOV")});
        // A failed clip keeps its tags, stays listed, adds no history or row, and still counts as
        // pending.
        QCOMPARE(store->prefixes().value(clip.id), QStringLiteral("DAY2"));
        QCOMPARE(store->suffixes().value(clip.id), QStringLiteral("CAMB"));
        QVERIFY(store->renameHistory().isEmpty());
        QVERIFY(store->folderRenameRows().value(folder).isEmpty());
        QCOMPARE(store->folderPendingCounts().value(folder), 1);
    }

    // Two clips whose new names are each other's current names: neither file may be replaced.
    void swapLosesNothing()
    {
        LogCapture log;
        const QString a = tree->write(QStringLiteral("Card/P_A.MOV"), "first");
        const QString b = tree->write(QStringLiteral("Card/P_B.MOV"), "second");
        // The file at P_A.MOV gets originalName B.MOV, so prefix P gives it the new name P_B.MOV,
        // which is the other file's path; the second clip mirrors this.
        const ClipFile toB = ClipStoreTestAccess::add(*store, a, QStringLiteral("B.MOV"));
        const ClipFile toA = ClipStoreTestAccess::add(*store, b, QStringLiteral("A.MOV"));
        tag(*store, toB.id, QStringLiteral("P"), std::nullopt);
        tag(*store, toA.id, QStringLiteral("P"), std::nullopt);

        QVERIFY(renameAndWait());

        QCOMPARE(TempTree::read(a), QByteArray("first"));
        QCOMPARE(TempTree::read(b), QByteArray("second"));
        QCOMPARE(entriesOf(tree->path(QStringLiteral("Card"))).size(), 2);
        // Both renames fail, one log line each, and both files keep their bytes.
        QCOMPARE(log.linesStartingWith(QStringLiteral("Rename failed for ")).size(), 2);
        QCOMPARE(store->clips().size(), 2);
    }

    // A new name that is an existing clip's current name, whose own rename is pending later in
    // the list: the first waits for a second run, nothing is lost.
    void chainResolvesOnTheNextRun()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        tree->write(QStringLiteral("Card/A001.MOV"), "clip one");
        tree->write(QStringLiteral("Card/CAM_A001.MOV"), "clip two");
        const QList<ClipFile> clips = importFolder(folder);
        QCOMPARE(names(clips), (QStringList{QStringLiteral("A001.MOV"), QStringLiteral("CAM_A001.MOV")}));
        // A001.MOV with prefix CAM would become CAM_A001.MOV, which is still the second clip's
        // file when the first entry runs, so that entry fails; the second becomes X_CAM_A001.MOV.
        tag(*store, clips[0].id, QStringLiteral("CAM"), std::nullopt);
        tag(*store, clips[1].id, QStringLiteral("X"), std::nullopt);

        QVERIFY(renameAndWait());
        // After the first run only the failed clip is left; the second run finds its target free
        // and renames it.
        QCOMPARE(names(store->clips()), QStringList{QStringLiteral("A001.MOV")});
        QVERIFY(renameAndWait());

        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("CAM_A001.MOV"), QStringLiteral("X_CAM_A001.MOV")}));
        QCOMPARE(TempTree::read(folder + QStringLiteral("/CAM_A001.MOV")), QByteArray("clip one"));
        QCOMPARE(TempTree::read(folder + QStringLiteral("/X_CAM_A001.MOV")), QByteArray("clip two"));
        QVERIFY(store->clips().isEmpty());
        // Both clips renamed, so the folder's pending count reaches 0.
        QCOMPARE(store->folderPendingCounts().value(folder), 0);
    }

    void nameThatIsNotOneComponentIsRefused_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        // shownName is the name as the message prints it, with a null character written as \0.
        QTest::addColumn<QString>("shownName");
        QTest::newRow("slash in the prefix") << "Sub/2" << "" << "Sub/2_A001.MOV";
        // "../.." would send the file two levels up, out of Card.
        QTest::newRow("climbing out") << "../.." << "" << "../.._A001.MOV";
        QTest::newRow("null character") << "" << QStringLiteral("CAM") + QChar(0) + QStringLiteral("B")
                                        << "A001_CAM\\0B.MOV";
    }
    void nameThatIsNotOneComponentIsRefused()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, shownName);
        LogCapture log;
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        // Because Card/Sub exists, a slash in the name would give a rename a real target; the
        // checks that Sub stays empty and the root holds only Card catch any such move.
        tree->mkdir(QStringLiteral("Card/Sub")); // where a slash would have sent the file
        const QString source = tree->write(QStringLiteral("Card/A001.MOV"), "clip");
        const ClipFile clip = importFolder(folder).value(0);
        tag(*store, clip.id, prefix, suffix);

        QVERIFY(renameAndWait());

        QCOMPARE(TempTree::read(source), QByteArray("clip"));
        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("A001.MOV"), QStringLiteral("Sub")}));
        QCOMPARE(entriesOf(folder + QStringLiteral("/Sub")), QStringList());
        QCOMPARE(entriesOf(tree->root()), QStringList{QStringLiteral("Card")});
        const QStringList failures = log.linesStartingWith(QStringLiteral("Rename failed for "));
        QCOMPARE(failures.size(), 1);
        // The whole message is compared, built through ErrorValue::store(...).description() with
        // the curly quotes U+201C and U+201D around the shown name.
        QCOMPARE(failures.first(),
                 QStringLiteral("Rename failed for A001.MOV: ")
                     + ErrorValue::store(QStringLiteral("The new name \u201C%1\u201D is not a single file name: it "
                                                        "may not contain \u201C/\u201D or a null character, nor be "
                                                        "\u201C.\u201D or \u201C..\u201D.")
                                             .arg(shownName))
                           .description());
        QCOMPARE(names(store->clips()), QStringList{QStringLiteral("A001.MOV")});
        // A refused clip keeps its prefix and stays pending.
        QCOMPARE(store->prefixes().value(clip.id), prefix);
        QCOMPARE(store->folderPendingCounts().value(folder), 1);
    }

    void flushesEveryFiftyEntries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("allFail");
        // The done counts at which progress is published: every 50 entries and once at the end, so
        // 51 flushes at 50 and 51, and failing entries count toward flushes like successful ones.
        QTest::addColumn<QList<int>>("flushes");
        QTest::newRow("50 that succeed") << 50 << false << QList<int>{50};
        QTest::newRow("51 that succeed") << 51 << false << QList<int>{50, 51};
        QTest::newRow("100 that fail") << 100 << true << QList<int>{50, 100};
    }
    void flushesEveryFiftyEntries()
    {
        QFETCH(int, count);
        QFETCH(bool, allFail);
        QFETCH(QList<int>, flushes);
        LogCapture log;
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("C%1.MOV").arg(i, 4, 10, QLatin1Char('0'));
            // A failing file is one that is gone by the time the run reaches it.
            const QString path = allFail ? folder + QLatin1Char('/') + name : tree->write(QStringLiteral("Card/") + name, "c");
            tag(*store, ClipStoreTestAccess::add(*store, path).id, QStringLiteral("T"), std::nullopt);
        }
        ProgressLog progress(*store);

        QVERIFY(renameAndWait());

        // The expected sequence opens with 0.0 and "Renaming N files...", has one step per flush
        // and ends with 0.0 and an empty label once the run is over.
        QList<QPair<double, QString>> expected{{0.0, QStringLiteral("Renaming %1 files...").arg(count)}};
        for (int done : flushes)
            expected.append(step(done, count));
        expected.append({0.0, QString()});
        QCOMPARE(progress.seen, expected);
        QCOMPARE(store->renameHistory().size(), allFail ? 0 : count);
        QCOMPARE(store->folderRenameRows().value(folder).size(), allFail ? 0 : count);
        QCOMPARE(store->clips().size(), allFail ? count : 0);
        QCOMPARE(store->folderPendingCounts().value(folder), allFail ? count : 0);
        QCOMPARE(log.linesStartingWith(QStringLiteral("Rename failed for ")).size(), allFail ? count : 0);
    }

    void cancelAt120Of300()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        QList<ClipFile> clips;
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("A%1.MOV").arg(i, 3, 10, QLatin1Char('0'));
            clips.append(ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/") + name, name.toUtf8())));
            tag(*store, clips.last().id, QStringLiteral("DAY2"), QStringLiteral("CAMB"));
        }
        // The run is cancelled right before it reaches file 120.
        ClipStore::setRenameStepHookForTesting([](int index, TaskHandle &run) {
            if (index == 120)
                run.cancel();
        });
        ProgressLog progress(*store);

        QVERIFY(renameAndWait());

        // On cancel one more step is published at 120, beside the regular flushes at 50 and 100.
        const QList<QPair<double, QString>> expected{{0.0, QStringLiteral("Renaming 300 files...")},
                                                     step(50, 300), step(100, 300), step(120, 300), {0.0, QString()}};
        QCOMPARE(progress.seen, expected);
        QCOMPARE(progress.seen[3].first, 0.4);
        for (int i = 0; i < 300; ++i) {
            const QString name = clips[i].originalName;
            // For example A007.MOV becomes DAY2_A007_CAMB.MOV; the files from 120 on keep their
            // names.
            const QString renamed = QStringLiteral("DAY2_") + FileName::baseName(name) + QStringLiteral("_CAMB.MOV");
            const QString expectedPath = folder + QLatin1Char('/') + (i < 120 ? renamed : name);
            QCOMPARE(TempTree::read(expectedPath), name.toUtf8());
        }
        QCOMPARE(entriesOf(folder).size(), 300);
        QCOMPARE(store->clips().size(), 180);
        // The 180 clips left are those from index 120 on, in their original order and still
        // tagged.
        for (int i = 0; i < 180; ++i) {
            const ClipFile &left = store->clips().at(i);
            QCOMPARE(left.id, clips[120 + i].id);
            QCOMPARE(store->prefixes().value(left.id), QStringLiteral("DAY2"));
            QCOMPARE(store->suffixes().value(left.id), QStringLiteral("CAMB"));
        }
        QCOMPARE(store->prefixes().size(), 180);
        QCOMPARE(store->renameHistory().size(), 120);
        const QList<RenameReportRow> rows = store->folderRenameRows().value(folder);
        QCOMPARE(rows.size(), 120);
        QCOMPARE(rows.first().original, QStringLiteral("A000.MOV"));
        QCOMPARE(rows.last().original, QStringLiteral("A119.MOV"));
        QCOMPARE(store->folderPendingCounts().value(folder), 180);
        QVERIFY(!store->isProcessing());
        QCOMPARE(store->processingTask(), nullptr);
    }

    void cancelFromTheRenameBar()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        for (int i = 0; i < 3; ++i) {
            const ClipFile clip = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/%1.MOV").arg(i), "c"));
            tag(*store, clip.id, QStringLiteral("T"), std::nullopt);
        }
        // The run is held before entry 1, the cancel is asked for while it waits, and after
        // release only entry 0 has been renamed, to T_0.MOV.
        std::shared_ptr<Gate> gate = installGate(1);
        store->renameFilesOnDisk();
        QVERIFY(gate->reached.tryAcquire(1, Waits::hangMs));
        store->cancelProcessingTask();
        gate->released.release();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));
        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("1.MOV"), QStringLiteral("2.MOV"),
                                                 QStringLiteral("T_0.MOV")}));
        QCOMPARE(store->clips().size(), 2);
    }

    // A rename asked for during a run (the countdown ending, say) runs after it as a fresh plan.
    void requestDuringARunIsQueued()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        const ClipFile first = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/A.MOV"), "a"));
        const ClipFile late = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/B.MOV"), "b"));
        tag(*store, first.id, QStringLiteral("T"), std::nullopt);
        std::shared_ptr<Gate> gate = installGate(0);
        ProgressLog progress(*store);

        // A second request while the first run is held does not start a parallel run; it is queued
        // and planned afresh once the first ends, so B, tagged only now, is renamed too.
        store->renameFilesOnDisk();
        QVERIFY(gate->reached.tryAcquire(1, Waits::hangMs));
        tag(*store, late.id, QStringLiteral("U"), std::nullopt);
        store->renameFilesOnDisk();
        QVERIFY(store->isRenaming());
        // The queued run starts again at index 0, so the gate's index is moved away first or the
        // worker would be held again.
        gate->index = -1;
        gate->released.release();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));

        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("T_A.MOV"), QStringLiteral("U_B.MOV")}));
        QVERIFY(store->clips().isEmpty());
        // isRenaming stayed true from the first run's start to the second run's end.
        const qsizetype firstIdle = progress.renaming.indexOf(false);
        QVERIFY(firstIdle > 0);
        QVERIFY(!progress.renaming.mid(firstIdle).contains(true));
        QVERIFY(progress.seen.contains(qMakePair(0.0, QStringLiteral("Renaming 1 files..."))));
        QCOMPARE(store->renameHistory().size(), 2);
    }

    void cancelDropsAQueuedRequest()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        const ClipFile first = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/A.MOV"), "a"));
        const ClipFile late = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/B.MOV"), "b"));
        tag(*store, first.id, QStringLiteral("T"), std::nullopt);
        std::shared_ptr<Gate> gate = installGate(0);

        store->renameFilesOnDisk();
        QVERIFY(gate->reached.tryAcquire(1, Waits::hangMs));
        tag(*store, late.id, QStringLiteral("U"), std::nullopt);
        store->renameFilesOnDisk();
        // Cancelling while a request is queued stops the held run before entry 0 and drops the
        // queued request, so neither file is renamed.
        store->cancelProcessingTask();
        gate->released.release();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));

        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("A.MOV"), QStringLiteral("B.MOV")}));
        QCOMPARE(store->clips().size(), 2);
        QVERIFY(!store->isProcessing());
    }

    // Clips removed from the list during a run, some already renamed and counted, some still to
    // come: each lowers its folder's count once, so the folder still reaches exactly 0.
    void droppingClipsDuringARunCountsEachOnce()
    {
        const QString folder = tree->mkdir(QStringLiteral("Card"));
        QList<QUuid> ids;
        for (int i = 0; i < 100; ++i) {
            const QString name = QStringLiteral("C%1.MOV").arg(i, 3, 10, QLatin1Char('0'));
            ids.append(ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/") + name, "c")).id);
            tag(*store, ids.last(), QStringLiteral("T"), std::nullopt);
        }
        // Held before entry 60, after the flush at 50, so 50 clips are counted as renamed and 10
        // more may already be renamed but not yet counted.
        std::shared_ptr<Gate> gate = installGate(60);
        store->renameFilesOnDisk();
        QVERIFY(gate->reached.tryAcquire(1, Waits::hangMs));
        // The flush reaches the store some time after the worker publishes it, so this polls.
        QTRY_COMPARE_WITH_TIMEOUT(store->processingLabel(), QStringLiteral("Renaming file 50 of 100..."), Waits::hangMs);
        QCOMPARE(store->folderPendingCounts().value(folder), 50);

        QSet<QUuid> dropped;
        // Clips 0 to 4 were already counted by the flush and lower nothing; 70 to 72 are still
        // pending and lower the count by one each, 50 to 47. The remaining 47 renames bring it to
        // 0.
        for (int i : {0, 1, 2, 3, 4, 70, 71, 72})
            dropped.insert(ids[i]);
        store->removeClips(dropped);
        QCOMPARE(store->folderPendingCounts().value(folder), 47);
        gate->released.release();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));

        QCOMPARE(store->folderPendingCounts().value(folder), 0);
        QCOMPARE(store->folderRenameRows().value(folder).size(), 100);
        QVERIFY(store->clips().isEmpty());
        // Dropped clips still get their files renamed and report rows written, so all 100 files
        // carry the T_ prefix.
        QCOMPARE(entriesOf(folder).filter(QStringLiteral("T_")).size(), 100);
    }

    // An import that ends during a rename leaves the rename's flags, and "Cancel" still stops
    // the rename rather than the import.
    void importEndingDuringARunKeepsItsFlags()
    {
        const QString card = tree->mkdir(QStringLiteral("Card"));
        const ClipFile clip = ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/A.MOV"), "a"));
        ClipStoreTestAccess::add(*store, tree->write(QStringLiteral("Card/B.MOV"), "b"));
        // Only A and B are tagged; C is imported later without tags and stays listed.
        for (const ClipFile &c : store->clips())
            tag(*store, c.id, QStringLiteral("T"), std::nullopt);
        const QString more = tree->mkdir(QStringLiteral("More"));
        tree->write(QStringLiteral("More/C.MOV"), "c");
        std::shared_ptr<Gate> gate = installGate(1);

        store->renameFilesOnDisk();
        QVERIFY(gate->reached.tryAcquire(1, Waits::hangMs));
        QSignalSpy loaded(store.get(), &ClipStore::loadFinished);
        store->importURLs({more}, false);
        // The import finishes while the rename is held at entry 1, and the rename's flags must
        // stay set.
        QVERIFY(loaded.wait(Waits::hangMs));
        QVERIFY(store->isRenaming());
        QVERIFY(store->isProcessing());
        // Cancel here stops the rename: A was renamed before the hold, B is left, and the imported
        // C stays in the list.
        store->cancelProcessingTask();
        gate->released.release();
        QVERIFY(QTest::qWaitFor([&] { return !store->isRenaming(); }, Waits::hangMs));

        QVERIFY(!store->isProcessing());
        QCOMPARE(entriesOf(card), (QStringList{QStringLiteral("B.MOV"), QStringLiteral("T_A.MOV")}));
        QCOMPARE(names(store->clips()), (QStringList{QStringLiteral("B.MOV"), QStringLiteral("C.MOV")}));
    }
};

QTEST_GUILESS_MAIN(TestRename)
#include "tst_Rename.moc"
