/*
 * Checks the main content window through Qt Test: its shipped style, its size limits, the starting
 * value of every field, the drop panel's height rules, which clip-area view is shown in each
 * state, its alert texts, and the rename reports written when it closes. Most tests build a fresh
 * ContentView, write tiny files with TempTree and import them through the view's own ClipStore.
 * Imports, renames and alerts finish later on the event loop, so results are awaited with QTRY
 * macros or signal waits bounded by Waits::hangMs rather than read right away. The height tests
 * call the two static sizing functions directly with table rows, then confirm the live layout
 * agrees.
 */
#include "ClipStore.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "EmptyDropHintView.h"
#include "LoadingStateView.h"
#include "Palette.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using WidgetHelpers::isShownIn;

class ContentViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    // These tests, like every window test, see the window in the look it ships with.
    void theWindowWearsItsShippedLook()
    {
        // The application style must be a proxy whose base is Fusion; a plain style would fail the
        // cast and stop the test here.
        auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), Palette::backdrop());
        ContentView view;
        auto *cancel = WidgetHelpers::findByName<QPushButton>(&view, QStringLiteral("countdownCancelButton"));
        QVERIFY(cancel);
        // The cancel button keeps the application's button colour instead of a palette of its own,
        // and lightness below 0.3 makes that colour dark.
        QCOMPARE(cancel->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
        QVERIFY(cancel->palette().color(QPalette::Button).lightnessF() < 0.3);
    }

    void windowOpensAtItsWidthWithItsMinimum()
    {
        ContentView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        // The width opens at exactly 1240, while the height may fall anywhere from the 700 minimum
        // to 1100, depending on the screen.
        QCOMPARE(view.width(), 1240);
        QCOMPARE(view.minimumSize(), QSize(1240, 700));
        QVERIFY(view.height() >= 700 && view.height() <= 1100);
        view.resize(900, 400);
        // Asking for 900 by 400 must not shrink the window below its minimum, so bounding the size
        // by 1240 by 700 has to give back 1240 by 700.
        QCOMPARE(view.size().boundedTo(QSize(1240, 700)), QSize(1240, 700));
    }

    void everyFieldStartsAtItsValue()
    {
        ContentView view;
        QVERIFY(view.store() != nullptr);
        QVERIFY(view.store()->clips().isEmpty());
        // Each value is wrapped in a QVariant so that one table can hold strings, booleans, points
        // and numbers. Optionals, sizes and pointers are first reduced to a flag or a count.
        const struct
        {
            const char *name;
            QVariant actual;
            QVariant expected;
        } fields[] = {
            {"prefixText", view.prefixText(), QString()},
            {"suffixText", view.suffixText(), QString()},
            {"isTargeted", view.isTargeted(), false},
            {"showRestoreWarning", view.showRestoreWarning(), false},
            {"showRemovePrefixWarning", view.showRemovePrefixWarning(), false},
            {"showRemoveSuffixWarning", view.showRemoveSuffixWarning(), false},
            {"queueEnabled", view.queueEnabled(), false},
            {"autoModeEnabled", view.autoModeEnabled(), false},
            {"showAutoModeWarning", view.showAutoModeWarning(), false},
            {"showNoSelectionWarning", view.showNoSelectionWarning(), false},
            {"isListView", view.isListView(), false},
            {"preListViewWidth", view.preListViewWidth().has_value(), false},
            {"collapsedFolders", view.collapsedFolders().size(), 0},
            {"listRowFrames", view.listRowFrames().size(), 0},
            {"listDragStart", view.listDragStart(), QPointF(0, 0)},
            {"listDragCurrent", view.listDragCurrent(), QPointF(0, 0)},
            {"isListDragging", view.isListDragging(), false},
            {"colThumb", view.colThumb(), 96.0},
            {"colName", view.colName(), 200.0},
            {"colFolder", view.colFolder(), 150.0},
            {"colSize", view.colSize(), 80.0},
            {"colRes", view.colRes(), 100.0},
            {"colFps", view.colFps(), 60.0},
            {"colDur", view.colDur(), 80.0},
            {"colTc", view.colTc(), 110.0},
            {"colColor", view.colColor(), 120.0},
            {"colPrimaries", view.colPrimaries(), 120.0},
            {"colCamera", view.colCamera(), 120.0},
            {"colLens", view.colLens(), 150.0},
            {"colExt", view.colExt(), 50.0},
            {"countdownSeconds", view.countdownSeconds(), 0},
            {"countdownTimer", view.countdownTimer() == nullptr, true},
            {"previewHeight", view.previewHeight(), 400.0},
            {"loadStartedEmpty", view.loadStartedEmpty(), false},
            {"dragOffset", view.dragOffset(), 0.0},
        };
        for (const auto &field : fields)
            QVERIFY2(field.actual == field.expected, field.name);
        const ScrollAnchor *anchor = view.scrollAnchor();
        // The scroll anchor starts with no clip, no grid top row and no list top row, and neither
        // view is ready.
        QVERIFY(!anchor->clipID && !anchor->gridTopRow && !anchor->listTopID);
        QVERIFY(!anchor->gridReady && !anchor->listReady);
    }

    void stateSurvivesStoreChanges()
    {
        ContentView view;
        ClipStore *store = view.store();
        ScrollAnchor *anchor = view.scrollAnchor();
        TempTree tree;
        tree.write(QStringLiteral("a.wav"), "x");
        tree.write(QStringLiteral("b.wav"), "x");
        // The end of a first load sizes the panel; the state under test is set after it.
        store->importURLs({tree.path(QStringLiteral("a.wav"))}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isLoading(), Waits::hangMs);
        view.setPrefixText(QStringLiteral("A001"));
        view.setPreviewHeight(436);
        store->importURLs({tree.path(QStringLiteral("b.wav"))}, false);
        QTRY_COMPARE_WITH_TIMEOUT(store->clips().size(), 2, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isLoading(), Waits::hangMs);
        // A second import must keep the same store and anchor objects and must not reset text or
        // heights that the user set after the first load.
        QCOMPARE(view.store(), store);
        QCOMPARE(view.scrollAnchor(), anchor);
        QCOMPARE(view.prefixText(), QStringLiteral("A001"));
        QCOMPARE(view.previewHeight(), 436.0);
    }

    void panelFrameHeight_data()
    {
        QTest::addColumn<qreal>("previewHeight");
        QTest::addColumn<qreal>("dragOffset");
        QTest::addColumn<qreal>("expected");
        // These rows expect the preview height plus the drag offset, held between 150 and 1500.
        // For example, 400 - 300 = 100 rises to 150, and 1400 + 300 = 1700 falls to 1500.
        QTest::newRow("at rest") << 400.0 << 0.0 << 400.0;
        QTest::newRow("dragged far up stops at 150") << 400.0 << -300.0 << 150.0;
        QTest::newRow("dragged far down stops at 1500") << 1400.0 << 300.0 << 1500.0;
        QTest::newRow("list of twenty") << 1360.0 << 0.0 << 1360.0;
    }

    void panelFrameHeight()
    {
        QFETCH(qreal, previewHeight);
        QFETCH(qreal, dragOffset);
        QFETCH(qreal, expected);
        QCOMPARE(ContentView::dropPanelFrameHeight(previewHeight, dragOffset), expected);
    }

    void panelLayoutHeight_data()
    {
        QTest::addColumn<qreal>("frame");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("expected");
        // These rows expect the frame, capped at the window height minus the other sections, but
        // never below 150. For example, 700 - 400 leaves 300 for a 1360 frame, 500 - 400 = 100
        // rises to 150, and a 150 frame needs no cap.
        QTest::newRow("fits") << 400.0 << 1100 << 400 << 400;
        QTest::newRow("too tall for the window") << 1360.0 << 700 << 400 << 300;
        QTest::newRow("never below 150") << 1360.0 << 500 << 400 << 150;
        QTest::newRow("a small frame stays small") << 150.0 << 1100 << 400 << 150;
    }

    void panelLayoutHeight()
    {
        QFETCH(qreal, frame);
        QFETCH(int, window);
        QFETCH(int, others);
        QFETCH(int, expected);
        QCOMPARE(ContentView::dropPanelLayoutHeight(frame, window, others), expected);
    }

    void tallPanelKeepsTheRenameBarInTheWindow()
    {
        ContentView view;
        view.resize(1240, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        view.setPreviewHeight(1360);
        // The section shrinks only after a layout pass, so the test waits for it, while the stored
        // preview height stays at the asked 1360.
        QTRY_VERIFY_WITH_TIMEOUT(view.dropPanelSection()->height() < 1360, Waits::hangMs);
        QCOMPARE(view.previewHeight(), 1360.0);
        QWidget *renameBar = view.renameBar();
        const QRect bar(renameBar->mapTo(&view, QPoint(0, 0)), renameBar->size());
        // The bar's bottom edge is printed on failure, so an overflow shows by how much.
        QVERIFY2(bar.bottom() < view.height(), qPrintable(QString::number(bar.bottom())));
        QVERIFY(bar.height() >= renameBar->minimumHeight());
        // When the panel is too tall, it takes exactly the height the other sections leave at
        // their minimums.
        QCOMPARE(view.dropPanelSection()->height(), view.height() - view.otherSectionsMinimumHeight());

        // With room to spare the panel is exactly its nominal height.
        view.resize(1240, 1100);
        view.setPreviewHeight(400);
        QTRY_COMPARE_WITH_TIMEOUT(view.dropPanelSection()->height(), 400, Waits::hangMs);
        // The panel inside the section is 24 pixels shorter than the section around it.
        QCOMPARE(view.dropPanel()->height(), 400 - 24);
    }

    void clipAreaShowsOneThingAtATime()
    {
        ContentView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QVERIFY(isShownIn(view.emptyDropHint(), &view));
        QVERIFY(!isShownIn(view.loadingState(), &view));
        QVERIFY(!isShownIn(view.browser(), &view));
        // With no clips, only the empty-drop hint is visible and the panel is unlit.
        QVERIFY(!view.dropPanel()->isLit());
        // Auto-Mode without clips still shows the hint.
        view.setAutoModeEnabled(true);
        QVERIFY(isShownIn(view.emptyDropHint(), &view));
        QVERIFY(!isShownIn(view.browser(), &view));
        view.setAutoModeEnabled(false);

        view.setIsTargeted(true);
        // Targeting lights the panel on its own, and clearing it turns the light off again while
        // there are still no clips.
        QVERIFY(view.dropPanel()->isLit());
        view.setIsTargeted(false);
        QVERIFY(!view.dropPanel()->isLit());

        TempTree tree;
        tree.write(QStringLiteral("a.wav"), "x");
        view.store()->importURLs({tree.path(QStringLiteral("a.wav"))}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isLoading(), Waits::hangMs);
        // Once a clip is loaded, the panel stays lit with no drag over it.
        QVERIFY(view.dropPanel()->isLit());
        QVERIFY(isShownIn(view.browser(), &view));
        QVERIFY(isShownIn(view.footerBar(), &view));
        QVERIFY(!isShownIn(view.emptyDropHint(), &view));
        QVERIFY(isShownIn(view.clipToolbar(), &view));

        // The browser stack prefers the auto-mode grid over the list, and the list over the grid.
        // Turning auto mode on after list view still switches the page.
        QCOMPARE(view.browser()->currentWidget(), view.gridModeView());
        view.setIsListView(true);
        QCOMPARE(view.browser()->currentWidget(), view.listModeView());
        view.setAutoModeEnabled(true);
        QCOMPARE(view.browser()->currentWidget(), view.autoModeGrid());
    }

    void loadingHidesBrowserAndFooterButNotToolbar()
    {
        ContentView view;
        view.show();
        TempTree tree;
        tree.write(QStringLiteral("a.wav"), "x");
        tree.write(QStringLiteral("b.wav"), "x");
        view.store()->importURLs({tree.path(QStringLiteral("a.wav"))}, false);
        // The first load must finish so that the browser and footer have been shown before the
        // second load is watched.
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 1, Waits::hangMs);

        struct Seen
        {
            bool loading, browser, footer, toolbar;
        };
        QList<Seen> seen;
        // A snapshot is taken on each store change made while a load runs. The view's own handlers
        // are connected first, so by then they have updated what is visible.
        connect(view.store(), &ClipStore::changed, &view, [&] {
            if (view.store()->isLoading())
                seen.append({isShownIn(view.loadingState(), &view), isShownIn(view.browser(), &view),
                             isShownIn(view.footerBar(), &view), isShownIn(view.clipToolbar(), &view)});
        });
        view.store()->importURLs({tree.path(QStringLiteral("b.wav"))}, false);
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 2, Waits::hangMs);
        // An empty list would mean no loading state was seen, and the loop below would then pass
        // without checking anything.
        QVERIFY(!seen.isEmpty());
        for (const Seen &s : seen)
            QVERIFY(s.loading && !s.browser && !s.footer && s.toolbar);
        // When loading ends, the browser comes back.
        QVERIFY(isShownIn(view.browser(), &view));
    }

    void loadingBarFollowsProgress()
    {
        LoadingStateView loading;
        loading.resize(800, 42);
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading, Waits::hangMs));
        QCOMPARE(loading.label()->text(), QStringLiteral("Loading thumbnails..."));
        const QRectF track = loading.barTrackRect();
        // With an 800-wide view, the track is inset 40 on each side, giving 720 wide and 4 high.
        QCOMPARE(track.left(), 40.0);
        QCOMPARE(track.width(), 800.0 - 80);
        QCOMPARE(track.height(), 4.0);
        QCOMPARE(loading.barFillRect().width(), 0.0);
        loading.setProgress(0.5);
        // The fill is awaited rather than read once, since it may reach half the track only after
        // setProgress returns; it grows from the track's left edge.
        QTRY_COMPARE_WITH_TIMEOUT(loading.barFillRect().width(), track.width() / 2, Waits::hangMs);
        QCOMPARE(loading.barFillRect().left(), track.left());
        // A new load starts from an empty bar.
        loading.setProgress(0);
        QTRY_COMPARE_WITH_TIMEOUT(loading.barFillRect().width(), 0.0, Waits::hangMs);
    }

    void autoModeFoldersInFirstSeenOrder()
    {
        ContentView view;
        QVERIFY(view.autoModeFolders().isEmpty());
        TempTree tree;
        const QString a1 = tree.write(QStringLiteral("A/a1.wav"), "x");
        const QString b1 = tree.write(QStringLiteral("B/b1.wav"), "x");
        const QString a2 = tree.write(QStringLiteral("A/a2.wav"), "x");
        view.store()->importURLs({a1, b1, a2}, false);
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 3, Waits::hangMs);
        // Each folder appears once, in the order its first clip was imported, so A's second file,
        // a2, adds nothing after B.
        QCOMPARE(view.autoModeFolders(), (QStringList{tree.path(QStringLiteral("A")), tree.path(QStringLiteral("B"))}));
    }

    void alertsHaveTheirTextsAndOneOK_data()
    {
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("no selection") << false << "No Clips Selected"
                                      << "Please select one or more clips before applying tags.";
        QTest::newRow("auto-mode") << true << "Auto-Mode Active"
                                   << "Auto-Mode accepts folders only. Turn off Auto-Mode to import individual files.";
    }

    void alertsHaveTheirTextsAndOneOK()
    {
        QFETCH(bool, autoMode);
        QFETCH(QString, title);
        QFETCH(QString, message);
        ContentView view;
        QList<WindowAlert> shown;
        bool flagWhileShown = false;
        // The runner stands in for the message box. It records each alert and the warning flag at
        // the moment it runs, and reports the first button chosen only when the alert's parent is
        // the view.
        view.setAlertRunner([&](QWidget *parent, const WindowAlert &alert) {
            shown.append(alert);
            flagWhileShown = autoMode ? view.showAutoModeWarning() : view.showNoSelectionWarning();
            return parent == &view ? 0 : -1;
        });
        if (autoMode)
            view.setShowAutoModeWarning(true);
        else
            view.setShowNoSelectionWarning(true);
        // The alert is shown after the setter returns, so the test waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, Waits::hangMs);
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].message, message);
        QCOMPARE(shown[0].buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(flagWhileShown);
        // Dismissing clears the flag.
        QVERIFY(!view.showAutoModeWarning() && !view.showNoSelectionWarning());
        // A short wait confirms that clearing the flag does not bring the alert up a second time.
        QTest::qWait(20);
        QCOMPARE(shown.size(), 1);

        // The box the real runner shows says the same.
        std::unique_ptr<QMessageBox> box(WindowAlert::makeMessageBox(shown[0], &view));
        QCOMPARE(box->windowTitle(), title);
        // The real box repeats the title as its main text, puts the message in the informative
        // text, and makes its single OK button the escape button as well.
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), message);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        QCOMPARE(box->escapeButton(), box->buttons().first());
    }

    void findAppWindowIsAlwaysThisWindow()
    {
        ContentView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, Waits::hangMs));
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Alert"), QStringLiteral("text"));
        alert.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alert, Waits::hangMs));
        alert.activateWindow();
        // Another top-level window is made active, so the result below cannot come merely from
        // asking which window is active.
        QApplication::setActiveWindow(&alert);
        QCOMPARE(QApplication::activeWindow(), &alert);
        QCOMPARE(view.findAppWindow(), &view);
    }

    // A folder whose other clips are still pending never comes due by itself; the renames that
    // did happen must still leave their record when the window goes.
    void closingTheWindowWritesTheRemainingReports()
    {
        TempTree tree;
        tree.write(QStringLiteral("Card/A001.mov"), "a");
        tree.write(QStringLiteral("Card/A002.mov"), "b");
        ContentView view;
        view.show();
        QSignalSpy loaded(view.store(), &ClipStore::loadFinished);
        view.store()->importURLs({tree.path(QStringLiteral("Card"))}, false);
        // Importing the folder brings in both of its files; waiting for loadFinished makes the
        // count below final.
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(view.store()->clips().size(), 2);
        // Only the first clip gets a prefix, so one of the folder's two clips is renamed and the
        // other stays untouched.
        view.store()->setPrefixes({{view.store()->clips().first().id, QStringLiteral("DAY2")}});
        view.store()->renameFilesOnDisk();
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isRenaming(), Waits::hangMs);
        QTest::qWait(1700); // past the report pass that follows a run
        const QString folder = tree.path(QStringLiteral("Card"));
        // The exact listing shows the rename on disk and also shows that no report file exists yet
        // before the close.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"A002.mov", "DAY2_A001.mov"}));

        QVERIFY(view.close());
        const QStringList reports = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        // The single report row lists the new name first and then the old one.
        QVERIFY(TempTree::read(folder + QLatin1Char('/') + reports.first()).contains("DAY2_A001.mov,A001.mov,"));
    }
};

// The macro supplies main for the window tests. The moc include after it is required because the
// Q_OBJECT class is declared in this .cpp file.
PLIVONDO_WINDOW_TEST_MAIN(ContentViewTest)
#include "tst_ContentView.moc"
