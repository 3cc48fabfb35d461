#include "ClipStore.h"
#include "ContentView.h"
#include "ListModeView.h"
#include "ListRowsView.h"
#include "ListViewToggle.h"
#include "SwitchToggle.h"
#include "support/SeededClips.h"
#include "support/StallWatchdog.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

namespace {

// A shown window in list mode over seeded clips.
struct ListWindow
{
    ContentView view;
    QList<ClipFile> clips;
    ListRowsView *rows = nullptr;

    explicit ListWindow(int count)
    {
        view.resize(1240, 1100);
        view.show();
        clips = SeededClips::seed(*view.store(), count);
        view.setIsListView(true);
        rows = view.listMode()->rows();
    }

    QWidget *viewport() const { return rows->viewport(); }
    // A point on a row as the viewport shows it now.
    QPoint on(int row, qreal x = 300, qreal dy = 0) const
    {
        return QPointF(x, rows->rowFrame(row).center().y() + dy - rows->scrollOffset()).toPoint();
    }
    QList<int> selectedRows() const
    {
        QList<int> rowsSelected;
        for (int i = 0; i < clips.size(); ++i) {
            if (view.store()->selectedIDs().contains(clips[i].id))
                rowsSelected.append(i);
        }
        return rowsSelected;
    }
    void select(const QList<int> &indexes)
    {
        QSet<QUuid> ids;
        for (int i : indexes)
            ids.insert(clips[i].id);
        view.store()->setSelectedIDs(ids);
    }
    // A plain drag on the rows from one point to another in steps, without letting go.
    void drag(QPoint from, QPoint to, int steps = 8, bool press = true)
    {
        if (press)
            QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / steps);
    }
    void wheel(int notches)
    {
        const QPointF at = viewport()->rect().center();
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
};

} // namespace

class ListModeTest : public QObject
{
    Q_OBJECT

private slots:
    void clickTogglesTheRow_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("plain click") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("shift-click") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("control-click") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    void clickTogglesTheRow()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        ListWindow list(10);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        list.select({7});
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.on(2));
        QCOMPARE(list.selectedRows(), (QList<int>{2, 7}));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.on(4));
        QCOMPARE(list.selectedRows(), (QList<int>{2, 4, 7}));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.on(2));
        QCOMPARE(list.selectedRows(), (QList<int>{4, 7}));
        // Between two rows there is no row to toggle.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.on(4, 300, ListRowsView::rowPitch() / 2));
        QCOMPARE(list.selectedRows(), (QList<int>{4, 7}));
    }

    // Two quick clicks on one row reach the window as a double click: the second is a click too.
    void doubleClickTogglesTwice()
    {
        ListWindow list(10);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        list.select({7});
        QWindow *window = list.view.windowHandle();
        QVERIFY(window);
        const QPoint at = list.viewport()->mapTo(&list.view, list.on(2));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(list.selectedRows(), (QList<int>{7}));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at, 1000);
        QCOMPARE(list.selectedRows(), (QList<int>{7}));
    }

    void shortMoveIsATap_data()
    {
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<QList<int>>("expected");
        // Row 2 starts selected: a tap takes it out, a band never does.
        QTest::newRow("3 across is a tap") << QPoint(3, 0) << QList<int>{};
        QTest::newRow("3 down is a tap") << QPoint(0, 3) << QList<int>{};
        QTest::newRow("4 across is a band") << QPoint(4, 0) << QList<int>{2};
        QTest::newRow("4 down is a band") << QPoint(0, 4) << QList<int>{2};
    }

    void shortMoveIsATap()
    {
        QFETCH(QPoint, travel);
        QFETCH(QList<int>, expected);
        ListWindow list(10);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        list.select({2});
        const QPoint start = list.on(2);
        list.drag(start, start + travel, 1);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, start + travel);
        QCOMPARE(list.selectedRows(), expected);
    }

    // The list may change while the button is held (a rename flush, a removal): a click toggles
    // the clip that was pressed, never the one that moved up into its place.
    void clipsChangingUnderAHeldButton_data()
    {
        QTest::addColumn<QList<int>>("leaving");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("a row above leaves") << QList<int>{0} << QList<int>{};
        QTest::newRow("the pressed row leaves") << QList<int>{3} << QList<int>{};
        QTest::newRow("a row below leaves") << QList<int>{5} << QList<int>{3};
    }

    void clipsChangingUnderAHeldButton()
    {
        QFETCH(QList<int>, leaving);
        QFETCH(QList<int>, expected);
        ListWindow list(10);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        const QPoint at = list.on(3);
        QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QSet<QUuid> ids;
        for (int i : leaving)
            ids.insert(list.clips[i].id);
        list.view.store()->removeClips(ids);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(list.selectedRows(), expected);
    }

    // The band adds exactly the rows it crosses, keeps them when it shrinks, keeps earlier
    // selections, and tells the store only when it grew.
    void bandSelectsTheRowsItCrosses()
    {
        ListWindow list(20);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        list.select({6});
        QSignalSpy changes(list.view.store(), &ClipStore::changed);
        list.drag(list.on(1, 300), list.on(3, 340), 24);
        QCOMPARE(list.selectedRows(), (QList<int>{1, 2, 3, 6}));
        QCOMPARE(changes.count(), 3);
        list.drag(list.on(3, 340), list.on(1, 320), 24, false);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.on(1, 320));
        QCOMPARE(list.selectedRows(), (QList<int>{1, 2, 3, 6}));
        QCOMPARE(changes.count(), 3);
        QVERIFY(!list.view.isListDragging());

        // A straight drag down, a band of no width, still crosses its rows.
        list.drag(list.on(4, 500), list.on(5, 500), 8);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.on(5, 500));
        QCOMPARE(list.selectedRows(), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(list.view.listSelectionRect().width(), 0.0);
    }

    // Dragging past the edge of the view reaches only the rows in view.
    void bandNeverReachesRowsOutOfView()
    {
        ListWindow list(100);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        QTRY_VERIFY_WITH_TIMEOUT(list.view.scrollAnchor()->listReady, Waits::hangMs);
        list.rows->verticalScrollBar()->setValue(int(list.rows->rowFrame(30).top()));
        const QHash<QUuid, QRectF> inView = list.rows->rowFramesInView();
        QVERIFY(inView.size() > 3 && inView.size() < 60);
        const QPoint below(300, list.viewport()->height() + 400);
        list.drag(list.on(30), below, 10);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, below);
        list.drag(list.on(32), QPoint(300, -400), 10);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, -400));
        QSet<QUuid> expected;
        for (auto it = inView.cbegin(); it != inView.cend(); ++it)
            expected.insert(it.key());
        QCOMPARE(list.view.store()->selectedIDs(), expected);
        QCOMPARE(list.view.listRowFrames(), inView);
    }

    // Rows that leave the list while the band is out (a rename flush, say) move the rows below
    // them up: the band selects what lies under it now, never a row by where it used to be.
    void bandFollowsRowsThatMoveMidDrag()
    {
        ListWindow list(20);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        const QPoint start = list.on(5, 300, -10);
        list.drag(start, list.on(5, 320, -5), 4);
        QCOMPARE(list.selectedRows(), (QList<int>{5}));
        QSet<QUuid> leaving;
        for (int i = 0; i < 5; ++i)
            leaving.insert(list.clips[i].id);
        list.view.store()->removeClips(leaving);
        // The band now also reaches the place of row 6: clips 10 and 11 sit at rows 5 and 6.
        list.drag(list.on(5, 320, -5), list.on(6, 330), 4, false);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.on(6, 330));
        QCOMPARE(list.selectedRows(), (QList<int>{5, 10, 11}));
        for (const QUuid &id : list.view.store()->selectedIDs())
            QVERIFY(!leaving.contains(id));
    }

    void listWithoutAClipToReturnToIsReadyAtOnce()
    {
        ListWindow list(10);
        QVERIFY(list.view.scrollAnchor()->listReady);
        QCOMPARE(list.rows->scrollOffset(), 0.0);
    }

    // The clip the grid left at its top comes to the top of the list; once the list has settled,
    // scrolling it makes its top clip the one the grid returns to, and the list to it in turn.
    void scrollPositionIsHandedOver()
    {
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        const QList<ClipFile> clips = SeededClips::seed(*view.store(), 100);
        ScrollAnchor *anchor = view.scrollAnchor();
        anchor->clipID = clips[40].id;
        view.setIsListView(true);
        ListRowsView *rows = view.listMode()->rows();
        QVERIFY(!anchor->listReady);
        QTRY_COMPARE_WITH_TIMEOUT(rows->topClipID(), std::optional<QUuid>(clips[40].id), Waits::hangMs);
        QCOMPARE(anchor->listTopID, std::optional<QUuid>(clips[40].id));

        // Scrolling before the list has settled moves it but leaves the clip to return to.
        rows->verticalScrollBar()->setValue(int(rows->rowFrame(50).top()));
        QCOMPARE(anchor->listTopID, std::optional<QUuid>(clips[50].id));
        QCOMPARE(anchor->clipID, std::optional<QUuid>(clips[40].id));
        QTRY_VERIFY_WITH_TIMEOUT(anchor->listReady, Waits::hangMs);
        QCOMPARE(rows->topClipID(), std::optional<QUuid>(clips[40].id));

        // Settled: the user scrolls with the wheel and the top clip becomes the anchor.
        const QPointF at = rows->viewport()->rect().center();
        QWheelEvent wheel(at, rows->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 5), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->viewport(), &wheel);
        const std::optional<QUuid> top = rows->topClipID();
        QVERIFY(top && *top != clips[40].id);
        QCOMPARE(anchor->clipID, top);

        // Away to the grid and back: the list returns to that clip. The list out of sight
        // moving (its clips changing, say) hands nothing over.
        view.setIsListView(false);
        rows->verticalScrollBar()->setValue(0);
        QCOMPARE(anchor->clipID, top);
        view.setIsListView(true);
        QTRY_COMPARE_WITH_TIMEOUT(rows->topClipID(), top, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(anchor->listReady, Waits::hangMs);
        QCOMPARE(anchor->clipID, top);
    }

    // The clip to return to left while the grid was shown: back in the list there is nothing to
    // return to, and the list opens at the top, not where the user had been among the clips.
    void shownAgainWithNothingToReturnToStartsAtTheTop()
    {
        ListWindow list(100);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        QTRY_VERIFY_WITH_TIMEOUT(list.view.scrollAnchor()->listReady, Waits::hangMs);
        list.wheel(10);
        QVERIFY(list.rows->scrollOffset() > 0);

        list.view.setIsListView(false);
        list.view.scrollAnchor()->clipID = QUuid::createUuid();
        list.view.setIsListView(true);
        QTRY_VERIFY_WITH_TIMEOUT(list.view.scrollAnchor()->listReady, Waits::hangMs);
        QCOMPARE(list.rows->scrollOffset(), 0.0);
    }

    // Shown, hidden and shown again within 0.4 s: the first showing's late scroll neither settles
    // the second one early nor moves the list.
    void aRestorationBelongsToItsOwnShowing()
    {
        ListWindow list(100);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view, Waits::hangMs));
        ScrollAnchor *anchor = list.view.scrollAnchor();
        list.view.setIsListView(false);
        anchor->clipID = list.clips[40].id;
        list.view.setIsListView(true);
        QTRY_COMPARE_WITH_TIMEOUT(list.rows->topClipID(), std::optional<QUuid>(list.clips[40].id), Waits::hangMs);
        QTest::qWait(200);
        list.view.setIsListView(false);
        anchor->clipID = list.clips[70].id;
        list.view.setIsListView(true);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(anchor->listReady, Waits::hangMs);
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(list.rows->topClipID(), std::optional<QUuid>(list.clips[70].id));
    }

    // A clip that is no longer loaded cannot be scrolled to; the list settles after 0.4 s.
    void unknownClipLeavesThePositionAlone()
    {
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        const QList<ClipFile> clips = SeededClips::seed(*view.store(), 50);
        view.scrollAnchor()->clipID = QUuid::createUuid();
        QElapsedTimer clock;
        clock.start();
        view.setIsListView(true);
        QTRY_VERIFY_WITH_TIMEOUT(view.scrollAnchor()->listReady, Waits::hangMs);
        QVERIFY(clock.elapsed() >= 390);
        QCOMPARE(view.listMode()->rows()->scrollOffset(), 0.0);
    }

    // Neither switching to the list nor a band across it stalls the window with a card of
    // ten thousand clips.
    void noStallWithTenThousandClips()
    {
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        const QList<ClipFile> clips = SeededClips::seed(*view.store(), 10000);
        QTest::qWait(50);
        StallWatchdog watchdog;
        watchdog.start();
        QTest::mouseClick(view.listViewSwitch()->toggle(), Qt::LeftButton);
        QVERIFY(view.isListView());
        StallWatchdog::turnFor(300);
        watchdog.stop();
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
        QCOMPARE(view.previewHeight(), 1360.0);

        ListRowsView *rows = view.listMode()->rows();
        QWidget *viewport = rows->viewport();
        watchdog.start();
        const QPoint from(200, 10);
        const QPoint to(900, viewport->height() - 10);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 40; ++i) {
            QTest::mouseMove(viewport, from + (to - from) * i / 40);
            StallWatchdog::turnFor(5);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        StallWatchdog::turnFor(20);
        watchdog.stop();
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
        QCOMPARE(view.store()->selectedIDs().size(), rows->rowFramesInView().size());
    }
};

PLIVONDO_WINDOW_TEST_MAIN(ListModeTest)
#include "tst_ListMode.moc"
