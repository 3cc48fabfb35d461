/*
 * Checks how the window takes imports. The drop panel accepts only local file URLs and only as a
 * copy. A dropped folder imports while the loading view shows. In Auto-Mode a drop either records
 * naming batches or raises an alert and imports nothing, and the open panel is reached through a
 * runner or a click on the empty hint. dropOn plays a file-manager drag on the panel and reports
 * whether it was taken as a copy; dropRule sends enter and drop directly to check acceptance for
 * each action set and URL host. Runners set on the view replace the alert and open dialogs, so
 * tests count calls and supply paths. Imports finish asynchronously, so results are polled with
 * timeouts.
 */
#include "ClipStore.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "EmptyDropHintView.h"
#include "LoadingStateView.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"

#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

namespace {

// Local file URLs come first and any extra URLs, such as a web address, are appended after them.
QMimeData *filesMime(const QStringList &paths, const QList<QUrl> &extra = {})
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls + extra);
    return mime;
}

// Hovers and drops the data on the panel as a file manager would; true when the panel took it.
bool dropOn(DropPanel *panel, const QMimeData *mime, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
            bool *targetedWhileHovering = nullptr, ContentView *view = nullptr)
{
    const QPoint at = panel->rect().center();
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    // If the panel refuses the enter event, no move or drop is sent and the drop counts as not
    // taken.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    // Targeting is sampled between move and drop, because after the drop the view is no longer
    // targeted.
    if (targetedWhileHovering && view)
        *targetedWhileHovering = view->isTargeted();
    QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    // Taken means accepted and not carried out as a move; a move would let the source delete the
    // files.
    return drop.isAccepted() && drop.dropAction() != Qt::MoveAction;
}

} // namespace

class ImportControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void droppedFolderImportsWithTheLoadingView()
    {
        ContentView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        TempTree tree;
        // DCIM holds a.mov, sub/b.wav and notes.txt. Two clips are expected, so the text file is
        // skipped and the file in the subfolder is found.
        tree.write(QStringLiteral("DCIM/a.mov"), "x");
        tree.write(QStringLiteral("DCIM/sub/b.wav"), "x");
        tree.write(QStringLiteral("DCIM/notes.txt"), "x");
        // The loading state is brief, so it is caught inside the changed signal: set once the
        // store is loading, the loading view is shown and the empty hint is not.
        bool loadingShown = false;
        connect(view.store(), &ClipStore::changed, &view, [&] {
            if (view.store()->isLoading() && WidgetHelpers::isShownIn(view.loadingState(), &view)
                && !WidgetHelpers::isShownIn(view.emptyDropHint(), &view))
                loadingShown = true;
        });

        std::unique_ptr<QMimeData> mime(filesMime({tree.path(QStringLiteral("DCIM"))}));
        bool targeted = false;
        QVERIFY(dropOn(view.dropPanel(), mime.get(), Qt::CopyAction | Qt::MoveAction, &targeted, &view));
        QVERIFY(targeted);
        QVERIFY(!view.isTargeted());
        // The drop returns before anything is imported.
        QVERIFY(!view.store()->isLoading());
        QVERIFY(view.store()->clips().isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 2, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isLoading(), Waits::hangMs);
        QVERIFY(loadingShown);
        for (const ClipFile &clip : view.store()->clips())
            QCOMPARE(clip.displayFolder, tree.path(QStringLiteral("DCIM")));
        QVERIFY(WidgetHelpers::isShownIn(view.browser(), &view));
    }

    void dropInAutoMode_data()
    {
        QTest::addColumn<QStringList>("dropped");  // relative to the tree; "gone/" does not exist
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("clips");
        QTest::addColumn<QStringList>("batches");  // prefix/suffix
        // Two folders import with their batches, recorded as prefix/suffix: "Client/Day2" for
        // Client_Shoot_Day2 and "Broll/" with an empty suffix.
        QTest::newRow("two folders") << QStringList{"Client_Shoot_Day2", "Broll"} << false << 2
                                     << QStringList{"Client/Day2", "Broll/"};
        // A loose file or a missing path among the dropped items raises the alert, and nothing is
        // imported from the whole drop.
        QTest::newRow("folder and a file") << QStringList{"Broll", "loose.mov"} << true << 0 << QStringList{};
        QTest::newRow("a single file") << QStringList{"loose.mov"} << true << 0 << QStringList{};
        QTest::newRow("a path that is gone") << QStringList{"Broll", "gone"} << true << 0 << QStringList{};
    }

    void dropInAutoMode()
    {
        QFETCH(QStringList, dropped);
        QFETCH(bool, alert);
        QFETCH(int, clips);
        QFETCH(QStringList, batches);
        ContentView view;
        QList<WindowAlert> alerts;
        // Records each alert instead of showing a dialog and returns 0 as the dialog's result.
        view.setAlertRunner([&](QWidget *, const WindowAlert &a) {
            alerts.append(a);
            return 0;
        });
        view.setAutoModeEnabled(true);
        TempTree tree;
        tree.write(QStringLiteral("Client_Shoot_Day2/A001.mov"), "x");
        tree.write(QStringLiteral("Broll/B001.mov"), "x");
        tree.write(QStringLiteral("loose.mov"), "x");
        QStringList paths;
        for (const QString &name : dropped)
            paths.append(tree.path(name));
        // The batches wait in the store while the import runs; the end of the load consumes them.
        QStringList recorded;
        // The batches are consumed when loading ends, so they are read at the first change seen
        // while loading; the empty check keeps that first snapshot.
        connect(view.store(), &ClipStore::changed, &view, [&] {
            if (view.store()->isLoading() && recorded.isEmpty()) {
                for (const AutoModeBatch &batch : view.store()->autoModeBatches())
                    recorded.append(batch.prefix + QLatin1Char('/') + batch.suffix);
            }
        });
        std::unique_ptr<QMimeData> mime(filesMime(paths));
        QVERIFY(dropOn(view.dropPanel(), mime.get()));

        if (alert) {
            QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, Waits::hangMs);
            QCOMPARE(alerts[0].title, QStringLiteral("Auto-Mode Active"));
            QVERIFY(!view.showAutoModeWarning());
            QTest::qWait(50);
            // After the alert, no import may have started.
            QVERIFY(!view.store()->isLoading());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), clips, Waits::hangMs);
            QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isLoading(), Waits::hangMs);
            QVERIFY(alerts.isEmpty());
        }
        QCOMPARE(view.store()->clips().size(), clips);
        QCOMPARE(recorded, batches);
    }

    void dropKeepsOnlyLocalFiles()
    {
        ContentView view;
        TempTree tree;
        const QString file = tree.write(QStringLiteral("a.mov"), "x");
        // A web URL rides beside the local file; only the local file becomes a clip.
        std::unique_ptr<QMimeData> mime(filesMime({file}, {QUrl(QStringLiteral("https://example.com/b.mov"))}));
        QVERIFY(dropOn(view.dropPanel(), mime.get()));
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 1, Waits::hangMs);
        QCOMPARE(view.store()->clips().first().url, file);

        // Text without file URLs is not taken, and a drag that could only move the files
        // (the source would delete them) is refused.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QVERIFY(!dropOn(view.dropPanel(), &text));
        std::unique_ptr<QMimeData> moveOnly(filesMime({tree.write(QStringLiteral("c.mov"), "x")}));
        // A move-only drag is refused, and the wait then checks that nothing from either refused
        // drag was added.
        QVERIFY(!dropOn(view.dropPanel(), moveOnly.get(), Qt::MoveAction));
        QTest::qWait(50);
        QCOMPARE(view.store()->clips().size(), 1);
    }

    // The one rule of the panel and the grid: files of this machine, taken as a copy only.
    void dropRule_data()
    {
        QTest::addColumn<QStringList>("urls"); // "%1" is the file a.mov of the test's tree
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy or move offered") << QStringList{"file://%1"} << int(Qt::CopyAction | Qt::MoveAction) << true;
        QTest::newRow("move only") << QStringList{"file://%1"} << int(Qt::MoveAction) << false;
        QTest::newRow("link only") << QStringList{"file://%1"} << int(Qt::LinkAction) << false;
        // A file URL naming localhost as the host is taken like a plain local path, while one
        // naming another host is refused.
        QTest::newRow("this machine by name") << QStringList{"file://localhost%1"} << int(Qt::CopyAction) << true;
        QTest::newRow("another machine") << QStringList{"file://fileserver%1"} << int(Qt::CopyAction) << false;
        QTest::newRow("web address beside the file")
            << QStringList{"https://example.com/b.mov", "file://%1"} << int(Qt::CopyAction) << true;
    }
    void dropRule()
    {
        QFETCH(QStringList, urls);
        QFETCH(int, actions);
        QFETCH(bool, taken);
        ContentView view;
        TempTree tree;
        const QString file = tree.write(QStringLiteral("a.mov"), "x");
        QMimeData mime;
        QList<QUrl> list;
        for (const QString &url : urls)
            list.append(QUrl(url.arg(file)));
        mime.setUrls(list);
        const QPoint at = view.dropPanel()->rect().center();
        // Only enter and drop are sent, so acceptance is checked on each event separately.
        QDragEnterEvent enter(at, Qt::DropActions(actions), &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.dropPanel(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(QPointF(at), Qt::DropActions(actions), &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.dropPanel(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (taken) {
            // Even when move is offered too, the drop is carried out as a copy.
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
            QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 1, Waits::hangMs);
            QCOMPARE(view.store()->clips().first().url, file);
        } else {
            QTest::qWait(50);
            QVERIFY(view.store()->clips().isEmpty());
            QVERIFY(!view.store()->isLoading());
        }
    }

    void openPanelImportsOutsideAutoMode()
    {
        ContentView view;
        view.setAutoModeEnabled(true);
        TempTree tree;
        const QString file = tree.write(QStringLiteral("loose.mov"), "x");
        tree.write(QStringLiteral("Client_Day1/A001.mov"), "x");
        int runs = 0;
        // The runner returns a file and a folder only when the view is the dialog's parent, so a
        // wrong parent would import nothing.
        view.setOpenPanelRunner([&](QWidget *parent) {
            ++runs;
            return parent == &view ? QStringList{file, tree.path(QStringLiteral("Client_Day1"))} : QStringList{};
        });
        view.showOpenPanel();
        QCOMPARE(runs, 1);
        // loose.mov and Client_Day1/A001.mov make two clips.
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 2, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isLoading(), Waits::hangMs);
        // An Auto-Mode import would have recorded the folder's tags.
        QVERIFY(view.store()->autoModeBatches().isEmpty());
        QVERIFY(!view.showAutoModeWarning());

        // A cancelled panel imports nothing.
        view.setOpenPanelRunner([&](QWidget *) { return QStringList{}; });
        view.showOpenPanel();
        QTest::qWait(20);
        QVERIFY(!view.store()->isLoading());
    }

    void tapOnEmptyPanelOpensThePanel()
    {
        ContentView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        TempTree tree;
        const QString file = tree.write(QStringLiteral("a.mov"), "x");
        int runs = 0;
        view.setOpenPanelRunner([&](QWidget *) {
            ++runs;
            return QStringList{file};
        });
        // A click on the hint reaches the panel beneath it.
        QLabel *hint = view.emptyDropHint()->label();
        QTest::mouseClick(hint, Qt::LeftButton, Qt::NoModifier, hint->rect().center());
        QCOMPARE(runs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->clips().size(), 1, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isLoading(), Waits::hangMs);

        // With clips shown a tap does nothing.
        QTest::mouseClick(view.dropPanel(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(runs, 1);
    }
};

PLIVONDO_WINDOW_TEST_MAIN(ImportControlsTest)
#include "tst_ImportControls.moc"
