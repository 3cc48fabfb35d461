/*
 * Drives ClipStore's import end to end on temporary trees. That covers collectSupportedFiles for
 * the walk, importURLs for the asynchronous load that ends with loadFinished, and the progress,
 * label, folder counts and auto mode batches the load leaves behind. Gate uses
 * ClipStore::setImportFileHookForTesting to see each file a worker starts and to hold one chosen
 * file on a semaphore. That lets tests rename files, cancel, start a second import or destroy the
 * store while work is in flight. cleanup removes the hook, restores placeholder inspection and
 * releases any held worker, so one test's gate cannot block the next. Raw POSIX calls make names
 * and files that QString paths cannot spell.
 */
#include "ClipStore.h"

#include "FileName.h"
#include "Log.h"
#include "support/LogCapture.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the worker that reaches `file` until released, and counts the files started.
struct Gate
{
    // The full path of the file whose worker blocks. makeGate without a file only records starts
    // and thumbnail flags.
    QString file;
    // The held worker waits here. A test releases it once, and cleanup releases 1000 so no worker
    // is left blocked.
    QSemaphore released;
    // Set just before blocking, so a QTRY on it tells the test that the worker is now held.
    std::atomic<bool> reached{false};
    // Counts hook calls, that is, files some worker has started. Tests compare it with the file
    // count to show that workers stopped early.
    std::atomic<int> started{0};
    std::mutex mutex;
    // The thumbnail flag of each started file, in start order. It is appended from worker threads
    // under mutex, and readers take the same lock.
    QList<bool> thumbnailWanted;

    // The hook captures a shared owner of the Gate, so the Gate stays valid for as long as the
    // hook holds it, even after the test's own pointer is reset.
    void install(const std::shared_ptr<Gate> &self)
    {
        ClipStore::setImportFileHookForTesting([self](const QString &path, bool thumbnail) {
            // The count rises before any blocking, so the held file already counts as started.
            ++self->started;
            {
                std::lock_guard lock(self->mutex);
                self->thumbnailWanted.append(thumbnail);
            }
            if (path == self->file) {
                self->reached = true;
                self->released.acquire();
            }
        });
    }
};

// The originalName of each clip, in list order, for comparing whole import orders at once.
QStringList names(const QList<ClipFile> &clips)
{
    QStringList out;
    for (const ClipFile &clip : clips)
        out.append(clip.originalName);
    return out;
}

// Drops the root and the separator after it; path must lie under tree's root.
QString relative(const TempTree &tree, const QString &path)
{
    return path.mid(tree.root().size() + 1);
}

// Creates folder/name with the bytes as they are, whatever text they decode to.
bool writeRaw(const QByteArray &folder, const QByteArray &name, const QByteArray &bytes)
{
    // Opening on bytes keeps names that no QString could spell. O_EXCL makes the call fail if the
    // name already exists, so each call creates a new file.
    const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure, and the descriptor is closed in either case.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// The names in a folder as bytes, sorted.
QList<QByteArray> rawNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            // Names starting with a dot are skipped, which also drops . and .. from the listing.
            if (entry->d_name[0] != '.')
                names.append(entry->d_name);
        }
        ::closedir(dir);
    }
    // Sorting gives an order that does not depend on how the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private:
    // The current test's gate, kept so that cleanup can release and drop it.
    std::shared_ptr<Gate> gate;

    // Replaces the previous gate and sets file before installing the hook, so the first worker
    // already sees the file to hold.
    std::shared_ptr<Gate> makeGate(const QString &file = {})
    {
        gate = std::make_shared<Gate>();
        gate->file = file;
        gate->install(gate);
        return gate;
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    // The hook is removed first, so no further file reaches the gate, and only then is a held
    // worker released.
    void cleanup()
    {
        ClipStore::setImportFileHookForTesting({});
        usePlaceholderInspection();
        if (gate)
            gate->released.release(1000);
        gate.reset();
    }

    void walkFindsVisibleSupportedFiles()
    {
        TempTree tree;
        tree.write(QStringLiteral("drop/a.mov"));
        tree.write(QStringLiteral("drop/b.txt"));
        tree.write(QStringLiteral("drop/.hidden.mov"));
        tree.write(QStringLiteral("drop/.cache/d.mov"));
        tree.write(QStringLiteral("drop/deep/x/y/e.MP4"));
        tree.write(QStringLiteral("drop/sub/c.WAV"));
        tree.write(QStringLiteral("drop/x.mov/f.Jpg"));  // a folder with a media name is searched
        tree.write(QStringLiteral("other/g.mov"));
        tree.write(QStringLiteral("other/h.mov"));
        // A link to a file is listed under its own name in the dropped folder, while the link to
        // the folder other is not searched.
        QVERIFY(QFile::link(tree.path(QStringLiteral("other/g.mov")), tree.path(QStringLiteral("drop/link.mov"))));
        QVERIFY(QFile::link(tree.path(QStringLiteral("other")), tree.path(QStringLiteral("drop/linkdir"))));
        QVERIFY(QFile::link(tree.path(QStringLiteral("nowhere.mov")), tree.path(QStringLiteral("drop/dangling.mov"))));
        // A named pipe with a media name must not be listed, whether it is reached through the
        // folder or named directly.
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("drop/pipe.mov"))).constData(), 0600), 0);

        const QString drop = tree.path(QStringLiteral("drop"));
        // The input mixes a folder with a trailing slash, a supported file, an unsupported one, a
        // missing path, the pipe and an empty string. Only the folder and h.mov yield items.
        const QList<ImportItem> items = ClipStore::collectSupportedFiles(
            {drop + QStringLiteral("/"), tree.path(QStringLiteral("other/h.mov")),
             tree.path(QStringLiteral("other/notes.txt")), tree.path(QStringLiteral("missing.mov")),
             tree.path(QStringLiteral("drop/pipe.mov")), QString()});

        QStringList found;
        for (const ImportItem &item : items)
            found.append(relative(tree, item.file) + QStringLiteral(" @ ") + relative(tree, item.displayFolder));
        // Files come sorted by full path, so deep/x/y/e.MP4 comes before link.mov. Each carries
        // the dropped folder as its display folder. Hidden files, hidden folders, txt files, the
        // dangling link and anything under linkdir are absent.
        QCOMPARE(found, (QStringList{
                            "drop/a.mov @ drop",
                            "drop/deep/x/y/e.MP4 @ drop",
                            "drop/link.mov @ drop",
                            "drop/sub/c.WAV @ drop",
                            "drop/x.mov/f.Jpg @ drop",
                            "other/h.mov @ other",  // dropped alone: shown under its parent
                        }));
    }

    // Names that are not UTF-8 cannot be spelled in our text: such files are left out with a
    // line per folder, and a file whose name reads the same as one of them is itself, once.
    void namesThatAreNotUtf8AreSkipped()
    {
        TempTree tree;
        LogCapture log;
        const QByteArray root = QFile::encodeName(tree.root());
        const QByteArray sub = QFile::encodeName(tree.mkdir("sub"));
        // A folder whose own name is not valid UTF-8. Its D.mov is neither listed nor reported by
        // a line of its own.
        const QByteArray odd = root + "/odd\xfe";
        QVERIFY(::mkdir(odd.constData(), 0755) == 0);
        const QByteArray replacement = "A\xef\xbf\xbd.mov";  // "A\uFFFD.mov", valid UTF-8
        QVERIFY(writeRaw(root, "A\xff.mov", "latin-1 name"));
        QVERIFY(writeRaw(root, replacement, "the real A\uFFFD"));
        QVERIFY(writeRaw(root, "B\xc3\x28.wav", "broken sequence"));
        QVERIFY(writeRaw(root, "C\xed\xa0\x80.mov", "an encoded surrogate"));
        QVERIFY(writeRaw(root, "notes\xff.txt", "not media"));
        QVERIFY(writeRaw(root, "C.mov", "plain"));
        QVERIFY(writeRaw(odd, "D.mov", "inside a folder with an odd name"));
        QVERIFY(writeRaw(sub, "E\xe9.jpg", "latin-1 in a subfolder"));
        // The raw names before the import, for working out what the rename must leave.
        const QList<QByteArray> before = rawNames(root);

        ClipStore store;
        QSignalSpy finished(&store, &ClipStore::loadFinished);
        store.importURLs({tree.root()}, false);
        QVERIFY(finished.wait(Waits::hangMs));

        // Only files with valid names become clips. Reading the first clip's contents shows it is
        // the file really named with the replacement character, not a decoding of the invalid
        // name.
        QCOMPARE(names(store.clips()), (QStringList{QStringLiteral("A\uFFFD.mov"), QStringLiteral("C.mov")}));
        QCOMPARE(TempTree::read(store.clips().at(0).url), QByteArray("the real A\uFFFD"));
        // One line per folder with a count: four in the root and one in sub. The wording switches
        // between file and files with the count.
        QCOMPARE(log.linesStartingWith(QStringLiteral("Skipped ")),
                 (QStringList{QStringLiteral("Skipped 4 files with names that are not valid UTF-8 in ") + tree.root(),
                              QStringLiteral("Skipped 1 file with a name that is not valid UTF-8 in ") + tree.path("sub")}));

        // Every clip listed can be renamed; the skipped files keep their names.
        QHash<QUuid, QString> prefixes;
        for (const ClipFile &clip : store.clips())
            prefixes.insert(clip.id, QStringLiteral("X"));
        store.setPrefixes(prefixes);
        // Every listed clip gets the prefix X; once renaming ends, the renamed clips are gone from
        // the list.
        store.renameFilesOnDisk();
        QTRY_VERIFY_WITH_TIMEOUT(!store.isRenaming(), Waits::hangMs);
        QVERIFY(store.clips().isEmpty());
        // Only the two listed files gain X_. Every skipped name must survive byte for byte, and
        // .csv files in the root are left out of the comparison.
        QList<QByteArray> after = before;
        after.removeOne(replacement);
        after.removeOne("C.mov");
        after << "X_" + replacement << "X_C.mov";
        std::sort(after.begin(), after.end());
        QList<QByteArray> now = rawNames(root);
        now.removeIf([](const QByteArray &name) { return name.endsWith(".csv"); });
        QCOMPARE(now, after);
        // The file skipped in the subfolder keeps its name.
        QCOMPARE(rawNames(sub), QList<QByteArray>{"E\xe9.jpg"});
    }

    void importBuildsClipsInItemOrder()
    {
        TempTree tree;
        tree.write(QStringLiteral("Card/A001.mov"), QByteArray(1536, 'v'));
        tree.write(QStringLiteral("Card/sub/take.wav"), "ab");
        tree.write(QStringLiteral("Loose/photo.JPG"), "jpeg");
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);

        // A folder and a loose file. The folder's files are taken before the loose file, in the
        // order the inputs come.
        store.importURLs({tree.path(QStringLiteral("Card")), tree.path(QStringLiteral("Loose/photo.JPG"))}, false);
        // This is the state straight after importURLs returns, before the event loop runs:
        // loading, a label counting all 3 files, a task present and no clips yet.
        QVERIFY(store.isLoading());
        QVERIFY(store.isProcessing());
        QCOMPARE(store.processingLabel(), QStringLiteral("Loading 3 files..."));
        QVERIFY(store.processingTask());
        QVERIFY(store.clips().isEmpty());  // nothing shows while loading
        QVERIFY(loaded.wait(Waits::hangMs));

        const QList<ClipFile> clips = store.clips();
        QCOMPARE(names(clips), (QStringList{"A001.mov", "take.wav", "photo.JPG"}));
        const ClipFile &take = clips[1];
        QCOMPARE(take.url, tree.path(QStringLiteral("Card/sub/take.wav")));
        // sourceFolder is the file's real parent, while displayFolder is the folder that was
        // dropped.
        QCOMPARE(take.sourceFolder, tree.path(QStringLiteral("Card/sub")));
        QCOMPARE(take.displayFolder, tree.path(QStringLiteral("Card")));
        QCOMPARE(int(take.fileType), int(ClipFileType::audio));
        QCOMPARE(take.fileSize, qint64(2));
        QCOMPARE(clips[0].fileSize, qint64(1536));
        QCOMPARE(int(clips[2].fileType), int(ClipFileType::image));
        // A file dropped alone is shown under its own parent.
        QCOMPARE(clips[2].displayFolder, tree.path(QStringLiteral("Loose")));
        QVERIFY(take.prefix.isEmpty() && take.suffix.isEmpty() && take.resolution.isEmpty());
        QVERIFY(clips[0].id != clips[1].id);
        // Both counts are keyed by source folder. take.wav counts under Card/sub, so Card's
        // pending count of 1 is A001.mov alone.
        QCOMPARE(store.folderImportCounts().value(tree.path(QStringLiteral("Card/sub"))), 1);
        QCOMPARE(store.folderPendingCounts().value(tree.path(QStringLiteral("Card"))), 1);
        QCOMPARE(store.folderPendingCounts().value(tree.path(QStringLiteral("Loose"))), 1);

        // After loadFinished every processing field is back to idle, and the signal has come once.
        QVERIFY(!store.isLoading());
        QVERIFY(!store.isProcessing());
        QCOMPARE(store.processingProgress(), 0.0);
        QCOMPARE(store.processingLabel(), QString());
        QVERIFY(!store.processingTask());
        QCOMPARE(loaded.count(), 1);
    }

    void eachFileBecomesOneClip()
    {
        TempTree tree;
        tree.write(QStringLiteral("F/sub/a.mov"));
        tree.write(QStringLiteral("F/b.mov"));
        const QString folder = tree.path(QStringLiteral("F"));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);

        // The folder's finding comes first and decides where the clip is shown.
        store.importURLs({folder, folder + QStringLiteral("/sub/../sub/./a.mov"),
                          tree.path(QStringLiteral("F/sub/a.mov"))}, false);
        // The path with ../ and ./ is the same file that the folder walk finds, and so is the
        // plain path, so only 2 files are counted.
        QCOMPARE(store.processingLabel(), QStringLiteral("Loading 2 files..."));
        QVERIFY(loaded.wait(Waits::hangMs));
        // The walk orders F/b.mov before F/sub/a.mov, and the first finding of a.mov keeps the
        // folder F as its display folder.
        QCOMPARE(names(store.clips()), (QStringList{"b.mov", "a.mov"}));
        QCOMPARE(store.clips()[1].displayFolder, folder);
        QCOMPARE(store.folderPendingCounts().value(tree.path(QStringLiteral("F/sub"))), 1);

        // Everything already loaded: nothing starts, nothing changes, no batch is recorded.
        QSignalSpy changed(&store, &ClipStore::changed);
        // Nothing here is new. Unlike the autoModeBatches case, where another folder had a new
        // file, no batch is set and no signal is sent.
        store.importURLs({folder, tree.path(QStringLiteral("F/b.mov"))}, true);
        QVERIFY(!store.isLoading());
        QVERIFY(store.autoModeBatches().isEmpty());
        QCOMPARE(changed.count(), 0);
        // The wait gives a late change or a second loadFinished time to show.
        QTest::qWait(50);
        QCOMPARE(store.clips().size(), 2);
        QCOMPARE(loaded.count(), 1);
    }

    void autoModeBatches_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        // The prefix is the text before the first underscore and the suffix the text after the
        // last. Shoot, in between, is dropped.
        QTest::newRow("three parts") << "Client_Shoot_Day2" << "Client" << "Day2";
        // With no underscore, the whole name is the prefix and the suffix is empty.
        QTest::newRow("no underscore") << "NoUnderscore" << "NoUnderscore" << "";
        // Leading and trailing underscores leave both parts empty.
        QTest::newRow("empty ends") << "_B001_" << "" << "";
        QTest::newRow("two parts") << "A_B" << "A" << "B";
    }
    void autoModeBatches()
    {
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        TempTree tree;
        tree.write(folder + QStringLiteral("/clip.mov"));
        tree.write(QStringLiteral("Loaded_Before/old.mov"));
        tree.write(QStringLiteral("single.mov"));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("Loaded_Before"))}, false);
        QVERIFY(loaded.wait(Waits::hangMs));
        // A stale list set beforehand shows that the import replaces the batches rather than
        // appending to them.
        store.setAutoModeBatches({{QStringLiteral("/stale"), QStringLiteral("s"), QString()}});

        // A folder with nothing new still gives its batch; a dropped file gives none.
        store.importURLs({tree.path(QStringLiteral("Loaded_Before")), tree.path(folder),
                          tree.path(QStringLiteral("single.mov"))}, true);
        // The batches are in place right after the call, before the load ends, one per folder in
        // input order. Loaded_Before is included even though it brings nothing new, and single.mov
        // adds none.
        QCOMPARE(store.autoModeBatches(),
                 (QList<AutoModeBatch>{{tree.path(QStringLiteral("Loaded_Before")), "Loaded", "Before"},
                                       {tree.path(folder), prefix, suffix}}));
        QVERIFY(loaded.wait(Waits::hangMs));
        // single.mov comes last and shows under its parent, the tree root.
        QCOMPARE(store.clips().last().displayFolder, tree.root());
        QCOMPARE(store.autoModeBatches().size(), 2);  // kept for the window to apply
    }

    void thumbnailsAreAskedForOutsideAutoModeOnly()
    {
        TempTree tree;
        tree.write(QStringLiteral("A/a.mov"));
        tree.write(QStringLiteral("B/b.mov"));
        auto g = makeGate();
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("A"))}, false);
        QVERIFY(loaded.wait(Waits::hangMs));
        store.importURLs({tree.path(QStringLiteral("B"))}, true);
        QVERIFY(loaded.wait(Waits::hangMs));
        std::lock_guard lock(g->mutex);
        // One flag per started file: the import without auto mode asks for a thumbnail, the one in
        // auto mode does not.
        QCOMPARE(g->thumbnailWanted, (QList<bool>{true, false}));
    }

    void progressAndLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("audioFiles");   // 1-based positions of .wav files
        QTest::addColumn<QList<int>>("published");    // 1-based positions that publish progress
        QList<int> tens;
        for (int i = 10; i <= 250; i += 10)
            tens.append(i);
        // Progress is published at every tenth file, at every audio file and at the last file.
        QTest::newRow("250 videos") << 250 << QList<int>{} << tens;
        QTest::newRow("3 audio") << 3 << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        // 3 and 15 are audio, 10 and 20 are tenth files and 25 is the last, so 0.12 comes first
        // and 1.0 last.
        QTest::newRow("mixed 25") << 25 << QList<int>{3, 15} << QList<int>{3, 10, 15, 20, 25};
        QTest::newRow("one file") << 1 << QList<int>{} << QList<int>{1};
    }
    void progressAndLabels()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, audioFiles);
        QFETCH(QList<int>, published);
        TempTree tree;
        for (int i = 1; i <= count; ++i) {
            const QString ext = audioFiles.contains(i) ? QStringLiteral("wav") : QStringLiteral("mov");
            // Zero padding to three digits makes path order match the numbers, so the 1-based
            // positions in each row point at the right files.
            tree.write(QStringLiteral("F/f%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(ext));
        }
        ClipStore store;
        QStringList seen;
        QList<double> progress;
        // A label is recorded only when it changes, together with the progress at that moment.
        connect(&store, &ClipStore::changed, &store, [&] {
            if (seen.isEmpty() || seen.last() != store.processingLabel()) {
                seen.append(store.processingLabel());
                progress.append(store.processingProgress());
            }
        });
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("F"))}, false);
        QVERIFY(loaded.wait(Waits::hangMs));

        // The expected run is the count label at 0.0, then one label per published file at n /
        // count, then an empty label back at 0.0.
        QStringList expected{QStringLiteral("Loading %1 files...").arg(count)};
        QList<double> expectedProgress{0.0};
        for (int n : published) {
            expected.append(QStringLiteral("Loading file %1 of %2...").arg(n).arg(count));
            expectedProgress.append(double(n) / count);
        }
        expected.append(QString());
        expectedProgress.append(0.0);
        QCOMPARE(seen, expected);
        QCOMPARE(progress, expectedProgress);
        QCOMPARE(store.clips().size(), count);
    }

    void clipsArriveOnceBeforeTheLoadEnds()
    {
        TempTree tree;
        for (int i = 0; i < 40; ++i)
            tree.write(QStringLiteral("F/f%1.mov").arg(i, 2, 10, QLatin1Char('0')));
        tree.write(QStringLiteral("old.mov"));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("old.mov"))}, false);
        QVERIFY(loaded.wait(Waits::hangMs));

        QList<int> sizes;
        QList<bool> loading;
        connect(&store, &ClipStore::changed, &store, [&] {
            if (sizes.isEmpty() || sizes.last() != store.clips().size()) {
                sizes.append(int(store.clips().size()));
                loading.append(store.isLoading());
            }
        });
        int clipsAtEnd = -1;
        connect(&store, &ClipStore::loadFinished, &store, [&] { clipsAtEnd = int(store.clips().size()); });
        store.importURLs({tree.path(QStringLiteral("F"))}, false);
        QVERIFY(loaded.wait(Waits::hangMs));

        // The forty new clips land after old.mov in a single change, and the store still reports
        // loading when they do. loadFinished comes afterwards.
        QCOMPARE(sizes, (QList<int>{1, 41}));       // one append of all 40
        QCOMPARE(loading, (QList<bool>{true, true}));  // and it lands while still loading
        QCOMPARE(clipsAtEnd, 41);
        // The new clips follow old.mov in path order.
        QCOMPARE(store.clips()[1].originalName, QStringLiteral("f00.mov"));
        QCOMPARE(store.clips()[40].originalName, QStringLiteral("f39.mov"));
    }

    // A file renamed away after the walk saw it and before its turn (a strip of an earlier
    // listing of it, say) is not listed under the name it left: no clip shows where no file is,
    // and its folder waits for no report row of it.
    void aFileGoneBeforeItsTurnIsNotListed()
    {
        TempTree tree;
        tree.write(QStringLiteral("F/a.mov"));
        tree.write(QStringLiteral("F/P_b.mov"));
        tree.write(QStringLiteral("F/c.mov"));
        const QString folder = tree.path(QStringLiteral("F"));
        // The worker for P_b.mov is held after the walk has listed it, which gives the test time
        // to rename the file before its turn.
        auto g = makeGate(tree.path(QStringLiteral("F/P_b.mov")));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({folder}, false);
        QTRY_VERIFY_WITH_TIMEOUT(g->reached, Waits::hangMs);
        QVERIFY(QFile::rename(tree.path(QStringLiteral("F/P_b.mov")), tree.path(QStringLiteral("F/b.mov"))));
        g->released.release();
        QVERIFY(loaded.wait(Waits::hangMs));

        QCOMPARE(names(store.clips()), (QStringList{"a.mov", "c.mov"}));
        for (const ClipFile &clip : store.clips())
            QVERIFY2(QFileInfo::exists(clip.url), qPrintable(clip.url));
        // Only the two files still present count, both as imported and as pending for the folder.
        QCOMPARE(store.folderPendingCounts().value(folder), 2);
        QCOMPARE(store.folderImportCounts().value(folder), 2);
    }

    void cancellationStopsBeforeTheNextFile()
    {
        TempTree tree;
        // More files than a run ever has in flight, so that stopping early shows.
        const int count = 200;
        for (int i = 0; i < count; ++i)
            tree.write(QStringLiteral("F/f%1.mov").arg(i, 3, 10, QLatin1Char('0')));
        const QString folder = tree.path(QStringLiteral("F"));
        auto g = makeGate(tree.path(QStringLiteral("F/f005.mov")));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({folder}, false);

        QTRY_VERIFY_WITH_TIMEOUT(g->reached, Waits::hangMs);
        // Wait until f000 to f004 are imported while f005 is held, so the cancel falls between
        // files.
        QTRY_COMPARE_WITH_TIMEOUT(store.folderImportCounts().value(folder), 5, Waits::hangMs);
        store.cancelProcessingTask();
        g->released.release();
        QVERIFY(loaded.wait(Waits::hangMs));

        // The file already being inspected when the cancel came is finished; no further file is.
        QCOMPARE(names(store.clips()),
                 (QStringList{"f000.mov", "f001.mov", "f002.mov", "f003.mov", "f004.mov", "f005.mov"}));
        // The held f005 is counted as well, for six in all.
        QCOMPARE(store.folderImportCounts().value(folder), 6);
        QVERIFY(!store.isLoading());
        QVERIFY(!store.isProcessing());
        QCOMPARE(store.processingLabel(), QString());
        QVERIFY(!store.processingTask());
        QVERIFY(g->started < count);  // workers stopped taking files

        // Files the cancelled run never made can be imported again, and only those.
        ClipStore::setImportFileHookForTesting({});
        store.importURLs({folder}, false);
        // The label counts only the files not yet made: 200 - 6 = 194.
        QCOMPARE(store.processingLabel(), QStringLiteral("Loading 194 files..."));
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(store.clips().size(), count);
    }

    void secondImportWhileOneRuns()
    {
        TempTree tree;
        tree.write(QStringLiteral("Client_Shoot_Day2/a0.mov"));
        tree.write(QStringLiteral("Client_Shoot_Day2/a1.mov"));
        tree.write(QStringLiteral("Broll/b0.mov"));
        const QString first = tree.path(QStringLiteral("Client_Shoot_Day2"));
        const QString second = tree.path(QStringLiteral("Broll"));
        auto g = makeGate(tree.path(QStringLiteral("Client_Shoot_Day2/a0.mov")));
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        QList<bool> loadingSeen;
        connect(&store, &ClipStore::changed, &store, [&] {
            if (loadingSeen.isEmpty() || loadingSeen.last() != store.isLoading())
                loadingSeen.append(store.isLoading());
        });

        // The first import is in auto mode, and its worker is held at a0.mov.
        store.importURLs({first}, true);
        QTRY_VERIFY_WITH_TIMEOUT(g->reached, Waits::hangMs);
        // The running import's files are not taken a second time; its batch stays.
        store.importURLs({second, tree.path(QStringLiteral("Client_Shoot_Day2/a1.mov"))}, true);
        QCOMPARE(store.processingLabel(), QStringLiteral("Loading 1 files..."));
        // The second call adds its batch after the first one's instead of replacing it.
        QCOMPARE(store.autoModeBatches(), (QList<AutoModeBatch>{{first, "Client", "Day2"}, {second, "Broll", ""}}));

        // b0.mov shows while a0.mov is still held, the store keeps reporting loading, and no
        // loadFinished has come yet.
        QTRY_COMPARE_WITH_TIMEOUT(names(store.clips()), QStringList{"b0.mov"}, Waits::hangMs);
        QVERIFY(store.isLoading());
        QVERIFY(store.isProcessing());
        QCOMPARE(loaded.count(), 0);

        g->released.release();
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(names(store.clips()), (QStringList{"b0.mov", "a0.mov", "a1.mov"}));
        // Loading goes from true to false exactly once, so the two imports read as one load.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QVERIFY(!store.isProcessing());
        QCOMPARE(store.autoModeBatches().size(), 2);
        QTest::qWait(50);
        // Only one loadFinished is sent for both imports, even after a further wait.
        QCOMPARE(loaded.count(), 1);
    }

    void eachFilesLinesStandTogetherInImportOrder()
    {
        TempTree tree;
        // No more than a two-thread machine keeps in flight while the first is held.
        const QStringList files = {"C0.mov", "C1.mov", "C2.mov", "C3.mov"};
        for (const QString &name : files)
            tree.write(QStringLiteral("Card/") + name);
        // Every inspection logs three lines with pauses between them, so that the lines of files
        // inspected side by side would come between each other's.
        auto inspected = std::make_shared<std::atomic<int>>(0);
        // Replaces inspection with three log lines per file and 5 ms pauses, so that files
        // inspected side by side would interleave their lines.
        ClipStore::setInspectorForTesting([inspected](const QString &file, ClipFileType, bool) {
            for (int step = 1; step <= 3; ++step) {
                Log::line(FileName::lastComponent(file) + QStringLiteral(" step ") + QString::number(step));
                QThread::msleep(5);
            }
            ++*inspected;
            return ClipStore::Inspection{};
        });
        // The first file is held until all the others are inspected.
        auto g = makeGate(tree.path(QStringLiteral("Card/C0.mov")));
        LogCapture log;
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("Card"))}, false);
        // The three files after C0 are inspected while C0 is still held, so workers run ahead of
        // the held one.
        QTRY_COMPARE_WITH_TIMEOUT(inspected->load(), int(files.size()) - 1, Waits::hangMs);
        QVERIFY(g->reached);
        // Nothing is written before the first file's turn.
        QTest::qWait(50);
        // None of their lines is written yet. Lines wait until every earlier file's lines are out.
        QCOMPARE(log.lines(), QStringList());

        g->released.release();
        QVERIFY(loaded.wait(Waits::hangMs));
        QStringList want;
        for (const QString &name : files)
            for (int step = 1; step <= 3; ++step)
                want.append(name + QStringLiteral(" step ") + QString::number(step));
        // Twelve lines, each file's three together, in import order.
        QCOMPARE(log.lines(), want);
    }

    void storeGoneWhileFilesAreInFlight()
    {
        TempTree tree;
        for (int i = 0; i < 200; ++i)
            tree.write(QStringLiteral("F/f%1.mov").arg(i, 3, 10, QLatin1Char('0')));
        auto g = makeGate(tree.path(QStringLiteral("F/f000.mov")));
        {
            // The store is destroyed while f000.mov is still held.
            ClipStore store;
            store.importURLs({tree.path(QStringLiteral("F"))}, false);
            QTRY_VERIFY_WITH_TIMEOUT(g->reached, Waits::hangMs);
        }
        // The held worker finishes after its store is gone and must not reach it.
        g->released.release();
        // Gives the released worker time to finish before counting.
        QTest::qWait(100);
        // Fewer than 200 starts show that the workers stopped taking files once the store was
        // gone.
        QVERIFY(g->started < 200);
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_Import.moc"
