#include "AutoModeGridView.h"
#include "QuickLookPreviewCoordinator.h"
#include "support/GridFixture.h"
#include "support/PostedWork.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// An item's name; a missing item fails the comparison instead of crashing the test.
QString nameOf(const QAccessibleInterface *item)
{
    return item ? item->text(QAccessible::Name) : QStringLiteral("(no item)");
}

// The grid's children that the grid paints (headers and cards), in order, as "name|role".
QStringList paintedChildren(QAccessibleInterface *grid)
{
    QStringList shown;
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface *child = grid->child(i);
        if (!child)
            shown.append(QStringLiteral("(no item)"));
        else if (child->role() == QAccessible::Button || child->role() == QAccessible::ListItem)
            shown.append(child->text(QAccessible::Name) + (child->role() == QAccessible::Button ? "|header" : "|card"));
    }
    return shown;
}

QAccessibleInterface *cardOf(QAccessibleInterface *grid, const QString &name)
{
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface *child = grid->child(i);
        if (child && child->role() == QAccessible::ListItem && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

class GridAccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // Every card a sighted user sees is an item of the grid, after its folder's header, named by
    // its file and described by the folder line it shows; a collapsed folder keeps only its header.
    void cardsAreItemsAfterTheirHeader()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:3 B:2"), QStringLiteral("/Volumes/CARD/DCIM")));
        f.select({1});
        QVERIFY(f.show());
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&f.grid);
        QVERIFY(grid);
        QVERIFY(grid->state().multiSelectable);
        QCOMPARE(paintedChildren(grid), (QStringList{"DCIM/A|header", "A1.mov|card", "A2.mov|card", "A3.mov|card",
                                                     "DCIM/B|header", "B4.mov|card", "B5.mov|card"}));
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface *child = grid->child(i);
            QVERIFY(child);
            QCOMPARE(grid->indexOfChild(child), i);
            QCOMPARE(child->parent(), grid);
        }
        QAccessibleInterface *a2 = cardOf(grid, QStringLiteral("A2.mov"));
        QVERIFY(a2);
        // The folder line as the card paints it: the folder the files were dropped from.
        QCOMPARE(a2->text(QAccessible::Description), QStringLiteral("DCIM"));
        QCOMPARE(a2->text(QAccessible::Help), f.clips[1].url);
        QVERIFY(a2->state().selectable);
        QVERIFY(a2->state().selected);
        const QAccessibleInterface *a3 = cardOf(grid, QStringLiteral("A3.mov"));
        QVERIFY(a3);
        QVERIFY(!a3->state().selected);
        QVERIFY(!a2->state().offscreen);
        const QRect shown = f.grid.toViewport(*f.grid.cardRect(f.clips[1].id));
        QCOMPARE(a2->rect(), QRect(f.viewport()->mapToGlobal(shown.topLeft()), shown.size()));
        QCOMPARE(grid->childAt(a2->rect().center().x(), a2->rect().center().y()), a2);

        // Collapsing A takes its cards out; the item of a card comes back the same once it opens.
        QAccessibleInterface *b4 = cardOf(grid, QStringLiteral("B4.mov"));
        QVERIFY(b4);
        f.grid.toggleCollapsed(QStringLiteral("/Volumes/CARD/DCIM/A"));
        QCOMPARE(paintedChildren(grid), (QStringList{"DCIM/A|header", "DCIM/B|header", "B4.mov|card", "B5.mov|card"}));
        QVERIFY(!a2->isValid());
        QVERIFY(a2->state().invalid);
        QCOMPARE(grid->indexOfChild(a2), -1);
        QCOMPARE(grid->indexOfChild(b4), 2);
        f.grid.toggleCollapsed(QStringLiteral("/Volumes/CARD/DCIM/A"));
        QCOMPARE(cardOf(grid, QStringLiteral("A2.mov")), a2);
        QCOMPARE(grid->indexOfChild(a2), 2);
    }

    // Each action of a card does what its gesture does: the toggle is a click, "Quick Look" the
    // double click on the picture, "Reveal in Finder" the menu's entry. As with Qt's own buttons,
    // the call returns first and the work follows from the event loop.
    void cardActionsDoWhatTheGesturesDo()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:2")));
        QStringList revealed;
        f.grid.onReveal = [&](const QString &path) { revealed.append(path); };
        QVERIFY(f.show());
        QAccessibleInterface *card = cardOf(QAccessible::queryAccessibleInterface(&f.grid), QStringLiteral("A2.mov"));
        QVERIFY(card);
        QAccessibleActionInterface *actions = card->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(),
                                                      QStringLiteral("Quick Look"), QStringLiteral("Reveal in Finder")}));

        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(f.taps.isEmpty());
        QVERIFY(PostedWork::deliver());
        QCOMPARE(f.taps, QList<QUuid>{f.clips[1].id});
        QVERIFY(card->state().selected);
        // As after a click, a Shift-click ranges from this card.
        QCOMPARE(f.grid.lastSelectedID(), f.clips[1].id);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(PostedWork::deliver());
        QVERIFY(!card->state().selected);

        actions->doAction(QStringLiteral("Reveal in Finder"));
        QVERIFY(revealed.isEmpty());
        QVERIFY(PostedWork::deliver());
        QCOMPARE(revealed, QStringList{f.clips[1].url});
        actions->doAction(QStringLiteral("Quick Look"));
        QVERIFY(QuickLookPreviewCoordinator::shared().previewURLs().isEmpty());
        QVERIFY(PostedWork::deliver());
        QCOMPARE(QuickLookPreviewCoordinator::shared().previewURLs(), QStringList{f.clips[1].url});
        QuickLookPreviewCoordinator::shared().panel()->close();

        // A card that is gone does nothing, whatever it is asked.
        f.setClips(f.clips.mid(0, 1));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        actions->doAction(QStringLiteral("Reveal in Finder"));
        QVERIFY(PostedWork::deliver());
        QCOMPARE(f.taps.size(), 2);
        QCOMPARE(revealed.size(), 1);
    }

    void actionOfACardGoneBeforeItsTurnDoesNothing_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("clip left") << QStringLiteral("left");
        QTest::newRow("folder collapsed") << QStringLiteral("collapsed");
        QTest::newRow("grid closed") << QStringLiteral("closed");
    }

    // Between the call and the work the card may stop being shown, or the grid be deleted: the
    // work is then not done, as a click on a card no longer there does nothing.
    void actionOfACardGoneBeforeItsTurnDoesNothing()
    {
        QFETCH(QString, gone);
        QStringList revealed;
        auto f = std::make_unique<GridFixture>(GridFixture::makeClips(QStringLiteral("A:2 B:1")));
        f->grid.onReveal = [&revealed](const QString &path) { revealed.append(path); };
        QVERIFY(f->show());
        QAccessibleInterface *card = cardOf(QAccessible::queryAccessibleInterface(&f->grid), QStringLiteral("A2.mov"));
        QVERIFY(card);
        QAccessibleActionInterface *actions = card->actionInterface();
        QVERIFY(actions);
        actions->doAction(QStringLiteral("Reveal in Finder"));
        if (gone == QLatin1String("left"))
            f->setClips(f->clips.mid(0, 1) + f->clips.mid(2));
        else if (gone == QLatin1String("collapsed"))
            f->grid.toggleCollapsed(QStringLiteral("/card/A"));
        else
            f.reset();
        QVERIFY(PostedWork::deliver());
        QCOMPARE(revealed, QStringList{});
    }

    // The grid is a one-column table of the cards shown: its selection is the one the window
    // keeps, and selecting a row through it is a click on the card.
    void tableSelectionIsTheWindowsSelection()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:2 B:3")));
        f.select({0, 3});
        QVERIFY(f.show());
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&f.grid);
        QVERIFY(grid);
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->columnCount(), 1);
        QAccessibleInterface *b4 = table->cellAt(3, 0);
        QCOMPARE(nameOf(b4), QStringLiteral("B4.mov"));
        QVERIFY(b4->tableCellInterface());
        QCOMPARE(b4->tableCellInterface()->rowIndex(), 3);
        QCOMPARE(b4, cardOf(grid, QStringLiteral("B4.mov")));
        QVERIFY(!table->cellAt(5, 0));
        QVERIFY(!table->cellAt(0, 1));
        QCOMPARE(table->selectedRows(), (QList<int>{0, 3}));
        QCOMPARE(table->selectedCellCount(), 2);
        QVERIFY(table->isRowSelected(3));
        QVERIFY(!table->isRowSelected(4));

        QVERIFY(table->selectRow(4));
        QVERIFY(table->unselectRow(0));
        QCOMPARE(f.selected, f.ids({3, 4}));
        QCOMPARE(f.taps, (QList<QUuid>{f.clips[4].id, f.clips[0].id}));
        // Asking for what already is clicks nothing; a row outside the table is refused.
        QVERIFY(table->selectRow(4));
        QVERIFY(!table->selectRow(5));
        QCOMPARE(f.taps.size(), 2);

        // A collapsed folder's cards are no rows; its selected clips stay selected but unseen.
        f.grid.toggleCollapsed(QStringLiteral("/card/A"));
        f.select({1, 3});
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(nameOf(table->cellAt(0, 0)), QStringLiteral("B3.mov"));
        QCOMPARE(table->selectedRows(), QList<int>{1});
    }

    // Ten thousand cards cost nothing until a client reads them: the count and the places are
    // right at once, and the items of clips that left are deleted, not kept.
    void manyCardsAreCountedWithoutItems()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:4000 B:5999 C:1")));
        QVERIFY(f.show());
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&f.grid);
        QVERIFY(grid);
        const int painted = 3 + 10000;
        // After the headers and cards come only the scroll area's own parts.
        const int others = grid->childCount() - painted;
        QVERIFY2(others >= 0 && others <= 4, qPrintable(QString::number(others)));
        QAccessibleInterface *last = grid->child(painted - 1);
        QCOMPARE(nameOf(last), QStringLiteral("C10000.mov"));
        const QAccessibleInterface *headerB = grid->child(4001);
        QVERIFY(headerB);
        QCOMPARE(headerB->role(), QAccessible::Button);
        QCOMPARE(nameOf(grid->child(4002)), QStringLiteral("B4001.mov"));
        QCOMPARE(grid->indexOfChild(last), painted - 1);
        QVERIFY(last->state().offscreen);
        const QAccessible::Id lastID = QAccessible::uniqueId(last);
        QAccessibleInterface *first = grid->child(1);
        QVERIFY(first);
        const QAccessible::Id firstID = QAccessible::uniqueId(first);

        f.setClips(f.clips.mid(0, 9999));
        QAccessibleInterface *firstAfter = grid->child(1);
        QCOMPARE(nameOf(firstAfter), QStringLiteral("A1.mov"));
        QVERIFY(!QAccessible::accessibleInterface(lastID));
        QCOMPARE(QAccessible::uniqueId(firstAfter), firstID);
    }

    // Offsets along the cards shown skip collapsed folders wherever they stand.
    void shownPlacesSkipCollapsedFolders_data()
    {
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << QStringList{} << QStringList{"A1", "A2", "B3", "B4", "B5", "C6"};
        QTest::newRow("first") << QStringList{"A"} << QStringList{"B3", "B4", "B5", "C6"};
        QTest::newRow("middle") << QStringList{"B"} << QStringList{"A1", "A2", "C6"};
        QTest::newRow("last") << QStringList{"C"} << QStringList{"A1", "A2", "B3", "B4", "B5"};
        QTest::newRow("both ends") << QStringList{"A", "C"} << QStringList{"B3", "B4", "B5"};
        QTest::newRow("all") << QStringList{"A", "B", "C"} << QStringList{};
    }
    void shownPlacesSkipCollapsedFolders()
    {
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, shown);
        const QList<ClipFile> clips = GridFixture::makeClips(QStringLiteral("A:2 B:3 C:1"));
        QSet<QString> folders;
        for (const QString &name : collapsed)
            folders.insert(QStringLiteral("/card/") + name);
        GridLayout layout;
        layout.build(clips, folders);
        QCOMPARE(layout.shownCardCount(), shown.size());
        for (int place = -1; place <= shown.size(); ++place) {
            const int clip = layout.clipAtShown(place);
            if (place < 0 || place == shown.size()) {
                QCOMPARE(clip, -1);
                continue;
            }
            QCOMPARE(clips[clip].originalName, shown[place] + QStringLiteral(".mov"));
            QCOMPARE(layout.shownIndexOf(clip), place);
        }
        for (int clip = 0; clip < clips.size(); ++clip)
            QCOMPARE(layout.shownIndexOf(clip) < 0, folders.contains(clips[clip].sourceFolder));
    }

    // Each Auto-Mode tile is an item named after its folder and described by its clip count.
    void autoModeTilesAreNamedWithTheirCounts()
    {
        AutoModeGridView grid;
        grid.resize(1200, 300);
        grid.setFolders({"/card/Day1", "/card/Day2", "/card/Day3"}, {12, 1, 0});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid, Waits::hangMs));
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&grid);
        QVERIFY(view);
        QCOMPARE(view->role(), QAccessible::List);
        QStringList tiles;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface *child = view->child(i);
            QVERIFY(child);
            QCOMPARE(view->indexOfChild(child), i);
            if (child->role() == QAccessible::ListItem)
                tiles.append(child->text(QAccessible::Name) + ": " + child->text(QAccessible::Description));
        }
        QCOMPARE(tiles, (QStringList{"Day1: 12 clips", "Day2: 1 clip", "Day3: 0 clips"}));
        QAccessibleInterface *first = view->child(0);
        QAccessibleInterface *second = view->child(1);
        QVERIFY(first && second);
        const QRect frame = grid.tileFrame(1).toAlignedRect();
        QCOMPARE(second->rect(), QRect(grid.viewport()->mapToGlobal(frame.topLeft()), frame.size()));
        QVERIFY(!second->actionInterface());

        // A new list of folders: the tile of a folder that left is invalid, the others follow.
        grid.setFolders({"/card/Day2", "/card/Day3"}, {1, 4});
        QVERIFY(!first->isValid());
        QCOMPARE(view->indexOfChild(second), 0);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Day2"));
        const QAccessibleInterface *day3 = view->child(1);
        QVERIFY(day3);
        QCOMPARE(day3->text(QAccessible::Description), QStringLiteral("4 clips"));
    }
};

QTEST_MAIN(GridAccessibilityTest)
#include "tst_GridAccessibility.moc"
