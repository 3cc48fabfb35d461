/*
 * Drives the real window in grid mode. Drops onto a folder header move clip files and their
 * sidecars, drops elsewhere import, mouse gestures select clips in one store change each, hover
 * scrubbing fills the store's hover images, and the scroll anchor hands the position between grid
 * and list. Window shows the view, imports a tree, waits for the load, and turns header and card
 * rects into viewport points. dropAt sends enter, move and drop events to the viewport in that
 * order. Results are read on disk through TempTree, in the store's undo stack and selection, and
 * in the alerts the scripted dialogs collect. A final test adds ten thousand clips and checks with
 * a watchdog that large gestures keep the GUI thread turning.
 */
#include "ClipDragData.h"
#include "ClipGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "support/ClipStoreTestAccess.h"
#include "support/MediaFixtures.h"
#include "support/PlaceholderInspection.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/StallWatchdog.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"

#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>

namespace {

// Builds drag data as a file manager would, one local file URL per path. The caller owns the
// returned object; the tests hold it in a unique_ptr.
QMimeData *filesMime(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

// Sends the three events in the order a real drag delivers them, offering both copy and move.
// Whether the view accepted is not checked here; each test checks the outcome instead.
void dropAt(QWidget *viewport, const QPoint &at, const QMimeData *mime)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

// Turns the event loop at full speed until the store says the condition holds (QTest's waits
// sleep between turns, which paces a thousand one-file steps to seconds).
bool runUntil(ClipStore *store, const std::function<bool()> &condition, int timeoutMs)
{
    // Returns at once if the condition already holds. Otherwise the loop would wait for a changed
    // signal that might never come and run to the timeout.
    if (condition())
        return true;
    QEventLoop loop;
    // Every change of the store re-tests the condition, and the loop ends on the first success.
    QObject::connect(store, &ClipStore::changed, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The timer bounds the wait. The last call to condition() gives the result whether the loop
    // ended by success or by timeout.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// The window, shown, with the files of the tree imported and grid mode up.
struct Window
{
    ContentView view;
    ScriptedStoreDialogs dialogs;

    ClipStore *store() { return view.store(); }
    ClipGridView *grid() { return view.clipGrid(); }
    QWidget *viewport() { return view.clipGrid()->viewport(); }

    // The dialogs are set before the import so any alert goes to the script, and the window is
    // exposed before importing. Returns true only when loading has ended with at least one clip
    // and the grid is shown in the window.
    bool open(const QStringList &paths)
    {
        store()->setDialogs(&dialogs);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view, Waits::hangMs))
            return false;
        store()->importURLs(paths, false);
        if (!QTest::qWaitFor([&] { return !store()->isLoading() && !store()->clips().isEmpty(); }, Waits::hangMs))
            return false;
        return WidgetHelpers::isShownIn(grid(), &view);
    }
    // Linear search by original name that returns the first match. A missing name ends the run
    // through qFatal, so callers always get a clip.
    const ClipFile &clipNamed(const QString &name)
    {
        for (const ClipFile &clip : store()->clips())
            if (clip.originalName == name)
                return clip;
        qFatal("no clip %s", qPrintable(name));
    }
    // A point 20 px in from the right edge and 6 px above the bottom of the folder's header, in
    // viewport coordinates. headerRect is dereferenced, so the folder must have a header laid out.
    QPoint headerOf(const QString &folder)
    {
        const QRect header = grid()->toViewport(*grid()->headerRect(folder));
        return QPoint(header.right() - 20, header.bottom() - 6);
    }
    // A point at the card's horizontal centre, 8 px above its bottom edge. It is used for clicks
    // on the card and as a drop spot that is not on a header.
    QPoint labelsOf(const QString &name)
    {
        const QRect card = grid()->toViewport(*grid()->cardRect(clipNamed(name).id));
        return QPoint(card.center().x(), card.bottom() - 8);
    }
};

} // namespace

class GridModeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePlaceholderInspection(); }

    // A holds A001.mov with its A001.xml sidecar, plus A002.mov; B holds B001.mov. A001's card
    // drag data is dropped on B's header.
    void cardDroppedOnAHeaderMovesItsFileAndSidecar()
    {
        TempTree tree;
        const QString a = tree.write(QStringLiteral("Card/A/A001.mov"), "A001 picture bytes");
        tree.write(QStringLiteral("Card/A/A001.xml"), "<sidecar/>");
        tree.write(QStringLiteral("Card/A/A002.mov"), "A002 picture bytes");
        tree.write(QStringLiteral("Card/B/B001.mov"), "B001 picture bytes");
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        const QUuid id = w.clipNamed(QStringLiteral("A001.mov")).id;

        std::unique_ptr<QMimeData> card(ClipDragData::make(id, a));
        dropAt(w.viewport(), w.headerOf(tree.path(QStringLiteral("Card/B"))), card.get());
        // The batch appears on the stack first; processing must then end before the disk is
        // checked.
        QTRY_COMPARE_WITH_TIMEOUT(w.store()->moveUndoStack().size(), 1, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.store()->isProcessing(), Waits::hangMs);
        // On disk: the file and its sidecar in B, with their bytes; nothing left in A of them.
        QCOMPARE(TempTree::read(tree.path(QStringLiteral("Card/B/A001.mov"))), QByteArray("A001 picture bytes"));
        QCOMPARE(TempTree::read(tree.path(QStringLiteral("Card/B/A001.xml"))), QByteArray("<sidecar/>"));
        QVERIFY(!QFile::exists(a));
        QVERIFY(!QFile::exists(tree.path(QStringLiteral("Card/A/A001.xml"))));
        QVERIFY(QFile::exists(tree.path(QStringLiteral("Card/A/A002.mov"))));
        // One batch of one record; the clip now sits under B's header.
        QCOMPARE(w.store()->moveUndoStack().first().records.size(), 1);
        QCOMPARE(w.store()->moveUndoStack().first().toFolder, tree.path(QStringLiteral("Card/B")));
        QCOMPARE(w.clipNamed(QStringLiteral("A001.mov")).sourceFolder, tree.path(QStringLiteral("Card/B")));
        // B's header now counts two clips, B001 and the moved A001; the sidecar is not counted as
        // a clip.
        QCOMPARE(w.grid()->headerState(tree.path(QStringLiteral("Card/B")))->counts,
                 QString::fromUtf8("\xC2\xB7 2 clips"));
        QVERIFY(w.dialogs.alerts.isEmpty());
    }

    // Several selected files dropped from a file manager at once make one move: one batch, and
    // no file reported as not moved because an earlier request already moved it.
    void severalFilesDroppedAtOnceMoveOnce()
    {
        TempTree tree;
        const QString a1 = tree.write(QStringLiteral("Card/A/A001.mov"), "1");
        const QString a2 = tree.write(QStringLiteral("Card/A/A002.mov"), "2");
        tree.write(QStringLiteral("Card/A/A003.mov"), "3");
        tree.write(QStringLiteral("Card/B/B001.mov"), "b");
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        // All three A clips are selected, but only two of them are in the dropped file list.
        w.store()->setSelectedIDs({w.clipNamed(QStringLiteral("A001.mov")).id, w.clipNamed(QStringLiteral("A002.mov")).id,
                                   w.clipNamed(QStringLiteral("A003.mov")).id});
        std::unique_ptr<QMimeData> files(filesMime({a1, a2}));
        dropAt(w.viewport(), w.headerOf(tree.path(QStringLiteral("Card/B"))), files.get());
        QTRY_COMPARE_WITH_TIMEOUT(w.store()->moveUndoStack().size(), 1, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.store()->isProcessing(), Waits::hangMs);
        // A short wait and a second look at the stack make sure no second batch arrives late from
        // the same drop.
        QTest::qWait(50);
        QCOMPARE(w.store()->moveUndoStack().size(), 1);
        // The whole selection went, as a drop of a selected file asks.
        QCOMPARE(w.store()->moveUndoStack().first().records.size(), 3);
        for (const char *name : {"A001.mov", "A002.mov", "A003.mov"})
            QVERIFY(QFile::exists(tree.path(QStringLiteral("Card/B/") + QLatin1String(name))));
        QVERIFY(w.dialogs.alerts.isEmpty());
    }

    // The drop lands on a card's labels, not on a header. The file is imported as a new clip,
    // nothing goes on the undo stack, and the dropped file stays where it was.
    void filesDroppedBetweenTheHeadersAreImported()
    {
        TempTree tree;
        tree.write(QStringLiteral("Card/A/A001.mov"), "1");
        const QString more = tree.write(QStringLiteral("Later/C001.mov"), "c");
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        std::unique_ptr<QMimeData> files(filesMime({more}));
        dropAt(w.viewport(), w.labelsOf(QStringLiteral("A001.mov")), files.get());
        QTRY_COMPARE_WITH_TIMEOUT(w.store()->clips().size(), 2, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.store()->isLoading(), Waits::hangMs);
        QVERIFY(w.store()->moveUndoStack().isEmpty());
        QVERIFY(QFile::exists(more));
    }

    void selectionGesturesReachTheStoreOnce()
    {
        TempTree tree;
        for (int i = 1; i <= 12; ++i)
            tree.write(QStringLiteral("Card/A/A%1.mov").arg(i, 3, 10, QLatin1Char('0')), "x");
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        QSignalSpy changes(w.store(), &ClipStore::changed);
        // A plain click toggles in the store.
        QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, w.labelsOf(QStringLiteral("A002.mov")));
        QCOMPARE(w.store()->selectedIDs(), QSet<QUuid>{w.clipNamed(QStringLiteral("A002.mov")).id});
        changes.clear();
        // A Shift-click range of nine: one change of the store.
        QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.labelsOf(QStringLiteral("A010.mov")));
        QCOMPARE(w.store()->selectedIDs().size(), 9);
        QCOMPARE(changes.size(), 1);
        // A marquee over the first row: one change again, nothing removed.
        changes.clear();
        const QRect first = w.grid()->toViewport(*w.grid()->cardRect(w.clipNamed(QStringLiteral("A001.mov")).id));
        const QRect sixth = w.grid()->toViewport(*w.grid()->cardRect(w.clipNamed(QStringLiteral("A006.mov")).id));
        // The marquee runs from just left of A001 to inside A006, on the first row. With Shift
        // held it adds: A002–A006 are already selected and A001 is new, so nine becomes ten.
        const QPoint from(first.left() - 2, first.top() + 5), to(sixth.right() - 5, first.top() + 20);
        QTest::mousePress(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        // The move is sent directly, with the left button in its buttons state, so the viewport
        // sees a drag in progress between press and release.
        QMouseEvent move(QEvent::MouseMove, to, w.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(w.viewport(), &move);
        QTest::mouseRelease(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
        QCOMPARE(w.store()->selectedIDs().size(), 10);
        QCOMPARE(changes.size(), 1);
        // Nothing new to add: the store is left alone.
        changes.clear();
        // A004 is already selected, so the Shift-click adds nothing and the store must emit no
        // change.
        QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.labelsOf(QStringLiteral("A004.mov")));
        QCOMPARE(changes.size(), 0);
    }

    void scrubbedFramesGoToTheStore()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        TempTree tree;
        tree.mkdir(QStringLiteral("Card/A"));
        QVERIFY(MediaFixtures::videoClip(tree.path(QStringLiteral("Card/A/A001.mp4")), 4, 320, 180,
                                         {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        const ClipFile clip = w.clipNamed(QStringLiteral("A001.mp4"));
        const QRect card = w.grid()->toViewport(*w.grid()->cardRect(clip.id));
        // Sends a plain mouse move at a fraction of the card's width, 20 px below its top: 0.1
        // lands near the left edge and 0.8 near the right.
        const auto hover = [&](double across) {
            const QPoint at(card.left() + int(across * card.width()), card.top() + 20);
            QMouseEvent move(QEvent::MouseMove, at, w.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w.viewport(), &move);
        };
        hover(0.1);
        QTRY_VERIFY_WITH_TIMEOUT(w.store()->hoverImages().contains(clip.id), Waits::hangMs);
        // The image's cacheKey tells the frames apart. A different key after hovering at 0.8 shows
        // a new frame replaced the first, and the map still holds one entry for the one clip.
        const qint64 first = w.store()->hoverImages().value(clip.id).cacheKey();
        hover(0.8);
        QTRY_VERIFY_WITH_TIMEOUT(w.store()->hoverImages().value(clip.id).cacheKey() != first, Waits::hangMs);
        QCOMPARE(w.store()->hoverImages().size(), 1);
    }

    void gridAndListHandTheClipOnThroughTheAnchor()
    {
        TempTree tree;
        // 90 clips in A and 30 in B, so A alone spans many rows and there is room to scroll.
        for (int i = 1; i <= 90; ++i)
            tree.write(QStringLiteral("Card/A/A%1.mov").arg(i, 3, 10, QLatin1Char('0')), "x");
        for (int i = 1; i <= 30; ++i)
            tree.write(QStringLiteral("Card/B/B%1.mov").arg(i, 3, 10, QLatin1Char('0')), "x");
        Window w;
        QVERIFY(w.open({tree.path(QStringLiteral("Card"))}));
        ScrollAnchor *anchor = w.view.scrollAnchor();
        QTRY_VERIFY_WITH_TIMEOUT(anchor->gridReady, Waits::hangMs);
        // Scrolled in the grid, the row at the top is what the anchor keeps.
        w.grid()->scrollToRow(w.clipNamed(QStringLiteral("A037.mov")).id);
        QCOMPARE(anchor->clipID, std::optional<QUuid>(w.clipNamed(QStringLiteral("A037.mov")).id));
        // B is collapsed before list mode, to check afterwards that the collapse lasts through it.
        w.view.setCollapsedFolders({tree.path(QStringLiteral("Card/B"))});

        // List mode takes over; it scrolls on and leaves a clip from the middle of a row.
        w.view.setIsListView(true);
        QVERIFY(!w.grid()->isVisible());
        const QUuid fromList = w.clipNamed(QStringLiteral("A065.mov")).id;
        // Setting the anchor by hand stands for list mode having scrolled to A065.
        anchor->clipID = fromList;
        // Waiting past the grid's restore delay shows the hidden grid does not overwrite the
        // anchor the list set.
        QTest::qWait(ClipGridView::restoreDelayMs + 100);
        QCOMPARE(anchor->clipID, std::optional<QUuid>(fromList));

        // Back in the grid: the row of that clip comes to the top and the clip stays remembered.
        w.view.setIsListView(false);
        QVERIFY(w.grid()->isVisible());
        // Right after the switch the grid is not ready; it becomes ready only once the anchored
        // row has been restored.
        QVERIFY(!anchor->gridReady);
        // The test expects A065's row to begin with A061, and that row to come to the top while
        // the anchor keeps A065 itself.
        QTRY_COMPARE_WITH_TIMEOUT(w.grid()->topRowID(), std::optional<QUuid>(w.clipNamed(QStringLiteral("A061.mov")).id), Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(anchor->gridReady, Waits::hangMs);
        QCOMPARE(anchor->clipID, std::optional<QUuid>(fromList));
        QCOMPARE(w.grid()->topRowID(), std::optional<QUuid>(w.clipNamed(QStringLiteral("A061.mov")).id));
        // The collapse lasted through list mode.
        QVERIFY(!w.grid()->cardRect(w.clipNamed(QStringLiteral("B001.mov")).id));
        QVERIFY(w.grid()->headerState(tree.path(QStringLiteral("Card/B")))->isCollapsed);
    }

    // With ten thousand clips the GUI thread keeps turning through a large marquee and a drop of
    // a thousand files; the benchmark measures the same more closely.
    void largeGesturesDoNotStallTheWindow()
    {
        ContentView view;
        ScriptedStoreDialogs dialogs;
        view.store()->setDialogs(&dialogs);
        QList<ClipFile> clips;
        // 100 folders of 100 clips make 10,000 clips, added through test access under /nowhere, so
        // none of their files exist on disk.
        for (int f = 0; f < 100; ++f)
            for (int i = 0; i < 100; ++i)
                clips.append(ClipStoreTestAccess::add(*view.store(),
                                                      QStringLiteral("/nowhere/F%1/C%2.mov").arg(f).arg(i)));
        view.store()->setSelectedIDs({});
        // A fixed, large window so that many cards are in view for the marquee.
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        ClipGridView *grid = view.clipGrid();
        QVERIFY(WidgetHelpers::isShownIn(grid, &view));
        // The watchdog watches the GUI thread between start and stop; its largest busy gap is
        // checked against the test bound below.
        StallWatchdog watchdog;
        watchdog.start();
        // A marquee from the top over everything in view.
        const QPoint from(2, 2), to(grid->viewport()->width() - 2, grid->viewport()->height() - 2);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
        QVERIFY(!view.store()->selectedIDs().isEmpty());
        QTest::qWait(50);
        // A thousand files of the list dropped on the last folder's header.
        QStringList paths;
        // Every seventh clip, indices 0, 7, … 6993: a thousand paths spread over many folders.
        for (int i = 0; i < 1000; ++i)
            paths.append(clips[i * 7].url);
        std::unique_ptr<QMimeData> files(filesMime(paths));
        // Scrolls to the last clip so that its folder's header is laid out and its rect can be
        // dereferenced.
        grid->scrollToRow(clips.last().id);
        const QRect header = grid->toViewport(*grid->headerRect(clips.last().sourceFolder));
        dropAt(grid->viewport(), header.center(), files.get());
        // The drop only starts the move and returns, so the store is already processing when the
        // drop call comes back.
        QVERIFY(view.store()->isProcessing());
        // runUntil is used instead of QTRY because QTRY sleeps between turns and would stretch the
        // thousand one-file steps.
        QVERIFY(runUntil(view.store(), [&] { return !view.store()->isProcessing(); }, Waits::hangMs));
        watchdog.stop();
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
        // None of those files exists: one alert lists them, from one request.
        QCOMPARE(dialogs.alerts.size(), 1);
    }
};

PLIVONDO_WINDOW_TEST_MAIN(GridModeTest)
#include "tst_GridMode.moc"
