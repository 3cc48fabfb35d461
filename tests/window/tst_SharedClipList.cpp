#include "ClipGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "ListModeView.h"
#include "ListRowsView.h"

#include "support/SeededClips.h"
#include "support/WindowTestMain.h"
#include "support/Waits.h"

#include <QTest>

// The views hold the store's clip list and rebuild from it only when the store hands on another
// list: painting, clicking and selecting read the list without copying it, so that it stays the
// very list the store holds.
class SharedClipListTest : public QObject
{
    Q_OBJECT

private slots:
    void viewsKeepTheStoresListThroughPaintsAndClicks_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void viewsKeepTheStoresListThroughPaintsAndClicks()
    {
        QFETCH(bool, list);
        ContentView view;
        view.resize(1240, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        view.setIsListView(list);
        SeededClips::seed(*view.store(), 40);
        QWidget *viewport = list ? view.listMode()->rows()->viewport() : view.clipGrid()->viewport();
        auto viewsList = [&]() -> const QList<ClipFile> & {
            return list ? view.listMode()->rows()->clips() : view.clipGrid()->clips();
        };
        QTRY_COMPARE_WITH_TIMEOUT(viewsList().size(), 40, Waits::hangMs);

        viewport->repaint();
        QVERIFY(viewsList().isSharedWith(view.store()->clips()));
        // A click on the first clip selects it: the store's selection changes, its list does not.
        const QPoint first = list ? QPoint(200, 30) : QPoint(80, 80);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, first);
        QTRY_COMPARE_WITH_TIMEOUT(view.store()->selectedIDs().size(), 1, Waits::hangMs);
        viewport->repaint();
        QVERIFY(viewsList().isSharedWith(view.store()->clips()));
        view.store()->selectAll();
        viewport->repaint();
        QCOMPARE(view.store()->selectedIDs().size(), 40);
        QVERIFY(viewsList().isSharedWith(view.store()->clips()));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(SharedClipListTest)
#include "tst_SharedClipList.moc"
