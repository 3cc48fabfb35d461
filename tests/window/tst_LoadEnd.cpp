/*
 * Tests what happens in the content window when a load of clips ends. It checks the height the
 * preview panel grows to, the column refit, the window width in list mode, and how the panel
 * animation gives way to a height the user sets. It also checks Auto-Mode tagging and the rename
 * countdown, and that a ten-thousand-clip load does not stall the window. Each test shows a real
 * ContentView over a TempTree of files, then starts a load, either directly through the store or
 * by sending drag events to the drop panel. It then waits for ClipStore::loadFinished before
 * checking the results.
 */
#include "AutoModeGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "ListColumnWidths.h"
#include "ListViewToggle.h"
#include "SplitterHandle.h"
#include "SwitchToggle.h"
#include "support/PlaceholderInspection.h"
#include "support/StallWatchdog.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariantAnimation>

namespace {

// Drops local folders or files on the clip panel as a file manager does.
bool drop(ContentView &view, const QStringList &paths)
{
    // The mime data lives on the stack, which is enough because sendEvent delivers both events
    // synchronously before the function returns.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPoint at = view.dropPanel()->rect().center();
    // The enter event goes first so the panel sees the same order as a real drag: enter, then
    // drop, both at the panel's centre.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.dropPanel(), &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.dropPanel(), &event);
    // The caller gets whether the panel accepted the drop, not whether the load finished; it must
    // wait for loadFinished itself.
    return event.isAccepted();
}

// Imports the paths directly through the store, skipping the drop panel, and returns false if
// loadFinished does not arrive within Waits::hangMs.
bool waitForLoad(ContentView &view, const QStringList &paths, bool autoMode = false)
{
    // The spy must exist before importURLs is called so a loadFinished emitted early is still
    // caught.
    QSignalSpy loaded(view.store(), &ClipStore::loadFinished);
    view.store()->importURLs(paths, autoMode);
    return loaded.wait(Waits::hangMs);
}

} // namespace

class LoadEndTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test function of this class.
    void initTestCase() { usePlaceholderInspection(); }

    // Content height in, panel height out: 61 % of the content, raised to at least 400 and held at
    // most 1500. For example, 500 × 0.61 = 305 is raised to 400, and 3000 × 0.61 = 1830 is held at
    // 1500.
    void panelHeightAfterAFirstLoad_data()
    {
        QTest::addColumn<std::optional<qreal>>("content");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("1000 high") << std::optional<qreal>(1000) << 610.0;
        QTest::newRow("500 high: raised to 400") << std::optional<qreal>(500) << 400.0;
        QTest::newRow("3000 high: held at 1500") << std::optional<qreal>(3000) << 1500.0;
        // With no height given, the result is computed as for 1100: 1100 × 0.61 = 671.
        QTest::newRow("no window: as if 1100") << std::optional<qreal>() << 671.0;
    }

    void panelHeightAfterAFirstLoad()
    {
        QFETCH(std::optional<qreal>, content);
        QFETCH(qreal, expected);
        QCOMPARE(ContentView::loadEndPanelHeight(content), expected);
    }

    // A first load grows the panel, animated, to 61 % of the window; a later load leaves the
    // height but still refits the columns.
    void firstLoadGrowsThePanelLaterLoadsRefit()
    {
        TempTree tree;
        const QString first = tree.write(QStringLiteral("Card/A001.mov"), "a");
        const QString second = tree.write(QStringLiteral("Card/A_much_longer_clip_name.mov"), "b");
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QVERIFY(waitForLoad(view, {first}));
        // Just after loadFinished the growth is still running, so the height has not yet reached
        // its target.
        QCOMPARE(view.panelHeightAnimation()->state(), QAbstractAnimation::Running);
        QVERIFY(view.previewHeight() < 610);
        // The height is polled until the animation lands on 61 % of the 1000-high window, that is
        // 610.
        QTRY_COMPARE_WITH_TIMEOUT(view.previewHeight(), 610.0, Waits::hangMs);
        // Each column is 8.5 per character of the shortest shown text plus 24. For "A001" and
        // "Card", both four characters, that gives 4 × 8.5 + 24 = 58.
        QCOMPARE(view.colName(), 58.0);
        QCOMPARE(view.colFolder(), 58.0);

        // Setting the height before the second load shows that a later load keeps whatever height
        // is current rather than resetting it.
        view.setPreviewHeight(450);
        QVERIFY(waitForLoad(view, {second}));
        QCOMPARE(view.panelHeightAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(view.previewHeight(), 450.0);
        // "A_much_longer_clip_name" has 23 characters without its extension, so the name column
        // refits to 23 × 8.5 + 24 = 219.5.
        QCOMPARE(view.colName(), 23 * 8.5 + 24);
    }

    // In list mode the window follows the refitted columns.
    void loadInListModeWidensTheWindow()
    {
        TempTree tree;
        const QString first = tree.write(QStringLiteral("Card/A001.mov"), "a");
        // The stem is 80 'L' characters, long enough that the refitted name column pushes the
        // window past its 1240 width.
        const QString longer = tree.write(QStringLiteral("Card/") + QString(80, QLatin1Char('L')) + QStringLiteral(".mov"));
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QVERIFY(waitForLoad(view, {first}));
        view.setIsListView(true);
        // Gives the switch to list mode time to settle before the width is read; on its own the
        // switch must leave the width unchanged.
        QTest::qWait(200);
        QCOMPARE(view.width(), 1240);
        QVERIFY(waitForLoad(view, {longer}));
        // 80 × 8.5 + 24 = 704.
        QCOMPARE(view.colName(), 80 * 8.5 + 24);
        // The window width is the list layout's width for the current column widths, rounded to
        // the nearest pixel.
        QCOMPARE(view.width(), int(std::lround(ContentView::listWindowWidth(view.listColumnWidths()))));
        QVERIFY(view.width() > 1240);
    }

    void animationYieldsToAHeightSetDirectly_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("the list switch") << "switch";
        QTest::newRow("the splitter") << "splitter";
    }

    // While the panel still grows after a load, switching to the list or dragging the splitter
    // sets the height, and the rest of the animation does not take it back.
    void animationYieldsToAHeightSetDirectly()
    {
        QFETCH(QString, by);
        TempTree tree;
        const QString file = tree.write(QStringLiteral("Card/A001.mov"), "a");
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QVERIFY(waitForLoad(view, {file}));
        QCOMPARE(view.panelHeightAnimation()->state(), QAbstractAnimation::Running);
        // The expected height is filled in by whichever branch runs, and both branches must stop
        // the animation.
        qreal expected = 0;
        if (by == QLatin1String("switch")) {
            QTest::mouseClick(view.listViewSwitch()->toggle(), Qt::LeftButton);
            // The list switch sets the panel straight to 400, which is also the lowest height a
            // first load gives.
            expected = 400;
        } else {
            SplitterHandle *handle = view.splitter();
            const QPoint press = handle->rect().center();
            const QPoint pressGlobal = handle->mapToGlobal(press);
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, press);
            QTest::mouseMove(handle, handle->mapFromGlobal(pressGlobal + QPoint(0, -40)));
            // The height is read while the button is still held after the first move; the check
            // expects it 60 lower once the release lands 60 above the press point.
            expected = view.previewHeight() - 60;
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(pressGlobal + QPoint(0, -60)));
        }
        QCOMPARE(view.previewHeight(), expected);
        QCOMPARE(view.panelHeightAnimation()->state(), QAbstractAnimation::Stopped);
        // Waits long enough that a still-running animation would have moved the height again, so
        // the height must stay where the user put it.
        QTest::qWait(400);
        QCOMPARE(view.previewHeight(), expected);
    }

    // An Auto-Mode drop of two folders: the clips under each take the folder's tags (an empty
    // tag keeps a clip's own), the fields show the last folder's tags, the folders show as
    // tiles, and five seconds later the files carry their new names on disk.
    void autoModeDropTagsCountsDownAndRenames()
    {
        TempTree tree;
        const QString client = tree.mkdir(QStringLiteral("Client_Shoot_Day2"));
        const QString broll = tree.mkdir(QStringLiteral("Broll"));
        tree.write(QStringLiteral("Client_Shoot_Day2/A001.mov"), "first clip");
        tree.write(QStringLiteral("Client_Shoot_Day2/A002.mov"), "second clip");
        tree.write(QStringLiteral("Broll/B001.mov"), "broll clip");
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        // A clip of the second folder is loaded already and has a suffix of its own.
        QVERIFY(waitForLoad(view, {broll}));
        // This clip from the Broll folder is loaded before Auto Mode is on, so its id is known
        // before the drop.
        const QUuid earlier = view.store()->clips().first().id;
        // A suffix on the earlier clip lets the test show that Broll's empty suffix leaves a
        // clip's own suffix in place.
        view.store()->setSuffixes({{earlier, QStringLiteral("KEEP")}});

        view.setAutoModeEnabled(true);
        QSignalSpy loaded(view.store(), &ClipStore::loadFinished);
        // The tags of a batch arrive together: no change shows a clip its prefix without its suffix.
        int halfTagged = 0;
        // Counts every change notice where a Client clip has exactly one of its prefix and suffix,
        // that is, a notice showing a half-applied batch.
        const QMetaObject::Connection watch = connect(view.store(), &ClipStore::changed, this, [&] {
            const ClipStore &store = *view.store();
            for (const ClipFile &clip : store.clips())
                if (clip.displayFolder == client && store.prefixes().contains(clip.id) != store.suffixes().contains(clip.id))
                    ++halfTagged;
        });
        // Both folders are dropped, and Broll is listed last.
        QVERIFY(drop(view, {client, broll}));
        QVERIFY(loaded.wait(Waits::hangMs));
        // The lambda captures locals by reference and lives under `this`, so it must be
        // disconnected before those locals go out of scope.
        disconnect(watch);
        QCOMPARE(halfTagged, 0);
        // Two Client clips plus B001, which was loaded before and is not duplicated by the second
        // import of Broll.
        QCOMPARE(view.store()->clips().size(), 3);
        for (const ClipFile &clip : view.store()->clips()) {
            const bool isBroll = clip.displayFolder == broll;
            // "Client_Shoot_Day2" gives the prefix "Client" and the suffix "Day2"; "Broll" gives
            // the prefix "Broll" and an empty suffix, so B001 keeps "KEEP".
            QCOMPARE(view.store()->prefixes().value(clip.id), isBroll ? QStringLiteral("Broll") : QStringLiteral("Client"));
            QCOMPARE(view.store()->suffixes().value(clip.id), isBroll ? QStringLiteral("KEEP") : QStringLiteral("Day2"));
        }
        // The tag fields show the tags of the last folder dropped, Broll, whose suffix is empty.
        QCOMPARE(view.prefixText(), QStringLiteral("Broll"));
        QCOMPARE(view.suffixText(), QString());
        // Once loadFinished arrives, the batches have been applied and the queue is empty, but the
        // five-second countdown to renaming has started.
        QVERIFY(view.store()->autoModeBatches().isEmpty());
        QCOMPARE(view.countdownSeconds(), 5);
        QCOMPARE(view.autoModeGridView()->folders(), (QStringList{broll, client}));

        // Waits for a renamed file to appear on disk, then for the run to finish, so the listing
        // below is not taken mid-rename.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(client).entryList(QDir::Files).contains(QStringLiteral("Client_A002_Day2.mov")), Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isRenaming(), Waits::hangMs);
        QCOMPARE(QDir(client).entryList(QDir::Files), (QStringList{"Client_A001_Day2.mov", "Client_A002_Day2.mov"}));
        QCOMPARE(QDir(broll).entryList(QDir::Files), QStringList{"Broll_B001_KEEP.mov"});
        // A rename must move the file, not rewrite it: each renamed file keeps the bytes written
        // under its old name.
        QCOMPARE(TempTree::read(client + QStringLiteral("/Client_A001_Day2.mov")), QByteArray("first clip"));
        QCOMPARE(TempTree::read(client + QStringLiteral("/Client_A002_Day2.mov")), QByteArray("second clip"));
        QCOMPARE(TempTree::read(broll + QStringLiteral("/Broll_B001_KEEP.mov")), QByteArray("broll clip"));
    }

    // The end of a ten-thousand-clip Auto-Mode load (panel, column fitting, the batch over every
    // clip) keeps the window turning.
    void noStallAtTheEndOfALargeLoad()
    {
        TempTree tree;
        const QString card = tree.mkdir(QStringLiteral("Shoot_Day1"));
        // 100 folders (Card000 to Card099) of 100 empty files each (C0000 to C0099) make the
        // 10,000 clips checked below.
        for (int folder = 0; folder < 100; ++folder) {
            const QString sub = tree.mkdir(QStringLiteral("Shoot_Day1/Card%1").arg(folder, 3, 10, QLatin1Char('0')));
            for (int i = 0; i < 100; ++i) {
                QFile file(sub + QStringLiteral("/C%1.mov").arg(i, 4, 10, QLatin1Char('0')));
                // Opening a file write-only creates it empty; the QFile closes it when it goes out
                // of scope at the end of the loop body.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        view.setIsListView(true);
        view.setAutoModeEnabled(true);
        // Lets the switch to list mode and to Auto Mode settle, so their work does not fall inside
        // the measured window.
        QTest::qWait(200);
        StallWatchdog watchdog;
        QSignalSpy loaded(view.store(), &ClipStore::loadFinished);
        // The watchdog is the connection's context object, so this connection ends when the
        // watchdog is destroyed.
        connect(view.store(), &ClipStore::changed, &watchdog, [&] {
            // From the last progress notice on: the end of the load and what follows it.
            if (view.store()->isLoading() && view.store()->processingProgress() >= 0.99 && watchdog.ticks() == 0)
                watchdog.start();
        });
        QVERIFY(drop(view, {card}));
        QVERIFY(loaded.wait(Waits::hangMs));
        // Keeps the event loop turning for 300 ms after the load, so the panel animation and
        // column fitting run while being measured.
        StallWatchdog::turnFor(300);
        watchdog.stop();
        // Stops the Auto-Mode countdown so the 10,000 files are not renamed once the test has
        // finished.
        view.stopCountdown();
        // Proves the watchdog did start; otherwise the largest busy time below would be measured
        // over nothing.
        QVERIFY(watchdog.ticks() > 0);
        QCOMPARE(view.store()->clips().size(), 10000);
        // Every clip received a prefix, so the Auto-Mode batch reached all 10,000 clips.
        QCOMPARE(view.store()->prefixes().size(), 10000);
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
    }
};

// Defines the application entry point that runs this test class.
PLIVONDO_WINDOW_TEST_MAIN(LoadEndTest)
#include "tst_LoadEnd.moc"
