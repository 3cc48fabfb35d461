#include "AutoModeGridView.h"
#include "ClipGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "ListModeView.h"
#include "ListRowsView.h"
#include "SplitterHandle.h"
#include "support/PostedWork.h"
#include "support/SeededClips.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// A shown window whose open panel only counts its runs, in a counter that may outlive it.
struct Window
{
    ContentView view;
    std::shared_ptr<int> openPanelRuns = std::make_shared<int>(0);

    Window()
    {
        view.setOpenPanelRunner([runs = openPanelRuns](QWidget *) {
            ++*runs;
            return QStringList{};
        });
        view.resize(1240, 1100);
        view.show();
    }

    QAccessibleInterface *of(QObject *object) { return QAccessible::queryAccessibleInterface(object); }
    QSet<QUuid> ids(const QList<ClipFile> &clips, const QList<int> &indexes)
    {
        QSet<QUuid> result;
        for (int i : indexes)
            result.insert(clips[i].id);
        return result;
    }
};

} // namespace

class WindowAccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // The clip panel is named by what it invites, takes a press as a click, and says what it
    // takes when dropped on. The press returns before the open panel opens, as Qt's own buttons
    // return before their click: a screen reader waits for the answer while the panel stands.
    void dropPanelIsNamedAndPressable()
    {
        Window w;
        QAccessibleInterface *panel = w.of(w.view.dropPanel());
        QVERIFY(panel);
        QCOMPARE(panel->role(), QAccessible::Grouping);
        QCOMPARE(panel->text(QAccessible::Name),
                 QString::fromUtf8("Drop files or folder \u2014 .mov .mp4 .mxf .braw .jpg .png .raw .wav"));
        QCOMPARE(panel->text(QAccessible::Description),
                 QStringLiteral("Drop target: files and folders dropped here are imported"));
        QAccessibleActionInterface *actions = panel->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(*w.openPanelRuns, 0);
        QVERIFY(PostedWork::deliver());
        QCOMPARE(*w.openPanelRuns, 1);

        // With clips shown a click opens nothing, and so does the press.
        SeededClips::seed(*w.view.store(), 3);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Drop files"));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(PostedWork::deliver());
        QCOMPARE(*w.openPanelRuns, 1);
    }

    // A window closed between the press and its turn opens no panel over nothing.
    void dropPanelPressedAsTheWindowClosesOpensNothing()
    {
        auto w = std::make_unique<Window>();
        const std::shared_ptr<int> runs = w->openPanelRuns;
        QAccessibleInterface *panel = w->of(w->view.dropPanel());
        QVERIFY(panel && panel->actionInterface());
        panel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        w.reset();
        QVERIFY(PostedWork::deliver());
        QCOMPARE(*runs, 0);
    }

    void splitterValueIsThePanelHeight_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("height");
        QTest::newRow("within") << 620.0 << 620.0;
        QTest::newRow("above the drag's bound") << 2000.0 << 1500.0;
        QTest::newRow("below the drag's bound") << 10.0 << 150.0;
        QTest::newRow("not a number") << qQNaN() << 400.0;
    }

    // The grip's value is the clip panel's height; set through assistive technology it moves
    // the panel as a drag does, within the same bounds.
    void splitterValueIsThePanelHeight()
    {
        QFETCH(double, asked);
        QFETCH(double, height);
        Window w;
        QAccessibleInterface *grip = w.of(w.view.splitter());
        QCOMPARE(grip->role(), QAccessible::Separator);
        QCOMPARE(grip->text(QAccessible::Name), QStringLiteral("Clip panel height"));
        QAccessibleValueInterface *value = grip->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 400.0);
        QCOMPARE(value->minimumValue().toDouble(), 150.0);
        QCOMPARE(value->maximumValue().toDouble(), 1500.0);
        value->setCurrentValue(asked);
        QCOMPARE(w.view.previewHeight(), height);
        QCOMPARE(value->currentValue().toDouble(), height);
        QCOMPARE(grip->text(QAccessible::Value), QString::number(height));
        // A height set by the window itself shows as the grip's value too.
        w.view.setPreviewHeight(700);
        QCOMPARE(value->currentValue().toDouble(), 700.0);
    }

    // Both buttons keep their text; their descriptions tell them apart.
    void applyTagButtonsAreDescribed()
    {
        Window w;
        const auto *prefix = WidgetHelpers::findByName<QPushButton>(&w.view, QStringLiteral("applyPrefixButton"));
        const auto *suffix = WidgetHelpers::findByName<QPushButton>(&w.view, QStringLiteral("applySuffixButton"));
        QVERIFY(prefix && suffix);
        QCOMPARE(w.of(const_cast<QPushButton *>(prefix))->text(QAccessible::Name), QStringLiteral("Apply Tag"));
        QCOMPARE(w.of(const_cast<QPushButton *>(suffix))->text(QAccessible::Name), QStringLiteral("Apply Tag"));
        QCOMPARE(w.of(const_cast<QPushButton *>(prefix))->text(QAccessible::Description),
                 QStringLiteral("Apply the prefix to the selected clips"));
        QCOMPARE(w.of(const_cast<QPushButton *>(suffix))->text(QAccessible::Description),
                 QStringLiteral("Apply the suffix to the selected clips"));
    }

    // List mode is one table: the titles as painted head its columns, each row's cells hold
    // the texts the row paints, and a row is selected as a click selects it.
    void listModeIsATable()
    {
        Window w;
        const QList<ClipFile> clips = SeededClips::seed(*w.view.store(), 30);
        w.view.setIsListView(true);
        QTRY_VERIFY_WITH_TIMEOUT(w.view.listMode()->rows()->viewport()->height() > 200, Waits::hangMs);
        QAccessibleInterface *list = w.of(w.view.listMode());
        QCOMPARE(list->role(), QAccessible::Table);
        QAccessibleTableInterface *table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 12);
        QCOMPARE(table->rowCount(), 30);
        QCOMPARE(list->childCount(), 12 * 31);
        QStringList titles;
        for (int column = 0; column < 12; ++column) {
            QCOMPARE(list->child(column)->role(), QAccessible::ColumnHeader);
            titles.append(list->child(column)->text(QAccessible::Name));
        }
        QCOMPARE(titles, (QStringList{"NAME", "FOLDER", "SIZE", "RES", "FPS", "DUR", "TC", "COLOR", "PRIMARIES",
                                      "CAMERA", "LENS", "EXT"}));
        QStringList row2;
        for (int column = 0; column < 12; ++column) {
            QAccessibleInterface *cell = table->cellAt(2, column);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(list->indexOfChild(cell), 12 * 3 + column);
            QCOMPARE(list->child(12 * 3 + column), cell);
            QCOMPARE(cell->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface *>{list->child(column)});
            row2.append(cell->text(QAccessible::Name));
        }
        QCOMPARE(row2, (QStringList{"A0002", "100CANON", "21.0 MB", "3840x2160", "25", "00:01:12", "10:00:00:00",
                                    "Rec.709", "ITU-R BT.709", "Canon EOS R5", "RF24-70mm F2.8 L IS USM", "MOV"}));

        // Where a client points, it finds what is painted there.
        QAccessibleInterface *size2 = table->cellAt(2, 2);
        QCOMPARE(list->childAt(size2->rect().center().x(), size2->rect().center().y()), size2);
        QAccessibleInterface *lens = list->child(10);
        QCOMPARE(list->childAt(lens->rect().center().x(), lens->rect().center().y()), lens);
        QVERIFY(!size2->state().offscreen);
        QVERIFY(table->cellAt(29, 0)->state().offscreen);

        // The selection is the store's, both ways.
        w.view.store()->setSelectedIDs(w.ids(clips, {1, 4}));
        QCOMPARE(table->selectedRows(), (QList<int>{1, 4}));
        QCOMPARE(table->selectedCellCount(), 24);
        QVERIFY(table->cellAt(4, 7)->state().selectable);
        QVERIFY(table->cellAt(4, 7)->state().selected);
        QVERIFY(!table->cellAt(5, 7)->state().selected);
        table->cellAt(2, 5)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(PostedWork::deliver());
        QVERIFY(table->selectRow(7));
        QVERIFY(table->unselectRow(1));
        QCOMPARE(w.view.store()->selectedIDs(), w.ids(clips, {2, 4, 7}));
        QVERIFY(table->cellAt(2, 0)->state().selected);
    }

    // The grid's selection, read and changed through assistive technology, is the store's.
    void gridSelectionIsTheStores()
    {
        Window w;
        const QList<ClipFile> clips = SeededClips::seed(*w.view.store(), 8);
        w.view.store()->setSelectedIDs(w.ids(clips, {6}));
        QAccessibleTableInterface *table = w.of(w.view.clipGrid())->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 8);
        QCOMPARE(table->selectedRows(), QList<int>{6});
        QVERIFY(table->selectRow(2));
        table->cellAt(6, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(w.view.store()->selectedIDs(), w.ids(clips, {2, 6}));
        QVERIFY(PostedWork::deliver());
        QCOMPARE(w.view.store()->selectedIDs(), w.ids(clips, {2}));
    }

    // Each Auto-Mode tile tells its folder and how many clips the window holds from it.
    void autoModeTilesCountTheirClips()
    {
        Window w;
        SeededClips::seed(*w.view.store(), 3, QStringLiteral("/media/card/DayA"));
        SeededClips::seed(*w.view.store(), 1, QStringLiteral("/media/card/DayB"));
        w.view.setAutoModeEnabled(true);
        QAccessibleInterface *grid = w.of(w.view.autoModeGridView());
        QStringList tiles;
        for (int i = 0; i < grid->childCount(); ++i) {
            if (grid->child(i)->role() == QAccessible::ListItem)
                tiles.append(grid->child(i)->text(QAccessible::Name) + ": " + grid->child(i)->text(QAccessible::Description));
        }
        QCOMPARE(tiles, (QStringList{"DayA: 3 clips", "DayB: 1 clip"}));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(WindowAccessibilityTest)
#include "tst_WindowAccessibility.moc"
