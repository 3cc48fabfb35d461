// The output panel and the rename bar on the real window: the pending rows and their new names,
// "Restore" and "Restore all", and the rename on disk with its progress and "Cancel".

#include "AmberButtonStyle.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "OutputListView.h"
#include "OutputPanel.h"
#include "Palette.h"
#include "RedButtonStyle.h"
#include "RenameBar.h"
#include "support/PanelFixture.h"
#include "support/PlaceholderInspection.h"
#include "support/PostedWork.h"
#include "support/RenameGate.h"
#include "support/StallWatchdog.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QThread>

namespace {

// The output panel's list of pending rows in the fixture's window.
OutputListView *outputList(PanelFixture &fx)
{
    return fx.view.outputPanelView()->list();
}

// Each listed row as "original -> piece|piece|...".
QStringList shownRows(PanelFixture &fx)
{
    // Example: a clip "A001.mov" with prefix P shows as "A001.mov -> P_|A001|.mov".
    QStringList rows;
    for (const OutputRowView &row : outputList(fx)->rows()) {
        QStringList pieces;
        for (const OutputRowView::Piece &piece : row.namePreview())
            pieces.append(piece.text);
        rows.append(row.clip.originalName + QStringLiteral(" -> ") + pieces.join(QLatin1Char('|')));
    }
    return rows;
}

// A real click (press and release) on the "Restore" of a listed row.
void clickRestore(PanelFixture &fx, qsizetype row)
{
    // restoreRect is worked out from the row's rectangle in viewport coordinates, so the click is
    // sent to the viewport, not the list.
    OutputListView *list = outputList(fx);
    const QPoint at = OutputRowView::restoreRect(list->rowRect(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Gives every clip passed in the same prefix, in a single setPrefixes call.
void tagAll(PanelFixture &fx, const QList<ClipFile> &clips, const QString &prefix)
{
    QHash<QUuid, QString> prefixes;
    for (const ClipFile &clip : clips)
        prefixes.insert(clip.id, prefix);
    fx.store().setPrefixes(prefixes);
}

// Paths are numbered from 1 and zero-padded to four digits, for example C0001.mov to C0010.mov for
// a count of 10.
QStringList numberedFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(folder + QStringLiteral("/C%1.mov").arg(i, 4, 10, QLatin1Char('0')));
    return paths;
}

} // namespace

class OutputPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test function of this class.
    void initTestCase() { usePlaceholderInspection(); }

    void nothingPendingShowsTheHint()
    {
        // One clip with no tags: nothing is pending, so only the hint shows and the rename button
        // is disabled.
        PanelFixture fx;
        fx.addClips({QStringLiteral("Card/A001.mov")});
        OutputPanel *panel = fx.view.outputPanelView();
        QCOMPARE(panel->title()->text(), QStringLiteral("Output"));
        QVERIFY(WidgetHelpers::isShownIn(panel->hint(), &fx.view));
        QCOMPARE(panel->hint()->text(), QStringLiteral("Select clips then apply a prefix, suffix, or both"));
        QVERIFY(!WidgetHelpers::isShownIn(panel->list(), &fx.view));
        QVERIFY(!fx.view.renameBarView()->renameButton()->isEnabled());
        QVERIFY(fx.view.pendingClips().isEmpty());
    }

    // Clips added later are listed higher. A clip whose tags are both empty is still listed, with
    // only its stem and extension.
    void rowsAreNewestFirstAndSpellTheNewNames()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001C003.MOV"), QStringLiteral("Card/a.b.c.MOV"),
                                                   QStringLiteral("Card/B001.wav"), QStringLiteral("Card/C001.mov")});
        fx.store().setPrefixes({{clips[0].id, QStringLiteral("DAY2")}, {clips[1].id, QStringLiteral("X")},
                                {clips[3].id, QString()}});
        fx.store().setSuffixes({{clips[0].id, QStringLiteral("CAMB")}, {clips[2].id, QStringLiteral("S")},
                                {clips[3].id, QString()}});
        // The prefix piece carries its "_" after it and the suffix piece its "_" before it. The
        // extension is split at the last dot, so "a.b.c.MOV" keeps "a.b.c" as its stem.
        QCOMPARE(shownRows(fx), (QStringList{
                                    "C001.mov -> C001|.mov",
                                    "B001.wav -> B001|_S|.wav",
                                    "a.b.c.MOV -> X_|a.b.c|.MOV",
                                    "A001C003.MOV -> DAY2_|A001C003|_CAMB|.MOV",
                                }));
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output \u2014 4 files"));
        QCOMPARE(fx.view.pendingClips().size(), 4);
        // The first pending clip is clips[3], the last one added.
        QCOMPARE(fx.view.pendingClips().first().id, clips[3].id);
        QVERIFY(fx.view.renameBarView()->renameButton()->isEnabled());
        // The suffix-only row has no piece in the prefix's blue.
        const QList<OutputRowView::Piece> suffixOnly = outputList(fx)->rows().at(1).namePreview();
        QVERIFY(std::none_of(suffixOnly.cbegin(), suffixOnly.cend(),
                             [](const OutputRowView::Piece &piece) { return piece.colour == Palette::accentBlue(); }));
        // The pieces spell the name the rename on disk gives.
        const OutputRowView &first = outputList(fx)->rows().last();
        QString spelled;
        for (const OutputRowView::Piece &piece : first.namePreview())
            spelled += piece.text;
        // makeNewFileName's value is the name the rename on disk uses, so the preview and the
        // rename must agree piece for piece.
        QCOMPARE(spelled, fx.store().makeNewFileName(clips[0]).value());
    }

    void restoreDropsOnlyThatRow()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        // Every clip gets the prefix P, and only A002 also gets a suffix.
        tagAll(fx, clips, QStringLiteral("P"));
        fx.store().setSuffixes({{clips[1].id, QStringLiteral("S")}});
        QCOMPARE(outputList(fx)->rows().size(), 3);

        // Pressed on "Restore" but let go elsewhere: nothing, as with any button.
        OutputListView *list = outputList(fx);
        // Each row's restore target is found from its rectangle, so row 1 is the middle of the
        // three rows.
        const QPoint restoreOfMiddle = OutputRowView::restoreRect(list->rowRect(1)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, restoreOfMiddle);
        // Moving to x = 5 on the same row leaves the restore area before the release.
        QTest::mouseMove(list->viewport(), QPoint(5, restoreOfMiddle.y()));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, restoreOfMiddle.y()));
        QCOMPARE(fx.store().prefixes().size(), 3);

        clickRestore(fx, 1); // the middle row is A002, which had both tags
        QVERIFY(!fx.store().prefixes().contains(clips[1].id));
        QVERIFY(!fx.store().suffixes().contains(clips[1].id));
        QCOMPARE(fx.store().prefixes().size(), 2);
        // A003 and A001 remain, listed newest first.
        QCOMPARE(shownRows(fx), (QStringList{"A003.mov -> P_|A003|.mov", "A001.mov -> P_|A001|.mov"}));
        QCOMPARE(fx.store().clips().size(), 3);

        // From the keyboard: the first row, then Space on it.
        list->setFocus();
        // Home moves to the first row, A003, and Space restores it, leaving only A001.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(shownRows(fx), QStringList{"A001.mov -> P_|A001|.mov"});
        // The title text uses "files" for a count of one as well.
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output \u2014 1 files"));
        // Restoring only drops tags: no file is touched.
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "A002.mov", "A003.mov"}));
    }

    // The painted "Restore" of each row reaches assistive technology as a button it can press.
    void restoreButtonsAreAccessible()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        tagAll(fx, clips, QStringLiteral("P"));
        OutputListView *list = outputList(fx);
        QAccessibleInterface *output = QAccessible::queryAccessibleInterface(list);
        QVERIFY(output);
        QCOMPARE(output->text(QAccessible::Name), QStringLiteral("Output"));
        QList<QAccessibleInterface *> buttons;
        // Walks every accessible child, checking each index round-trips through indexOfChild, and
        // keeps the buttons.
        for (int i = 0; i < output->childCount(); ++i) {
            QAccessibleInterface *child = output->child(i);
            QVERIFY(child);
            QCOMPARE(output->indexOfChild(child), i);
            if (child->role() == QAccessible::Button)
                buttons.append(child);
        }
        // One restore button for each of the three rows.
        QCOMPARE(buttons.size(), 3);
        for (QAccessibleInterface *button : std::as_const(buttons))
            QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Restore"));
        // buttons[0] belongs to row 0, the newest clip A003, and describes it as old name → new
        // name.
        QCOMPARE(buttons[0]->text(QAccessible::Description), QString::fromUtf8("A003.mov \u2192 P_A003.mov"));
        // The accessible rectangle is the painted restore rectangle moved from viewport to global
        // coordinates.
        QCOMPARE(buttons[1]->rect(), QRect(list->viewport()->mapToGlobal(
                                               OutputRowView::restoreRect(list->rowRect(1)).topLeft()),
                                           OutputRowView::restoreRect(list->rowRect(1)).size()));

        // Pressed, the middle row's button restores A002, as a click would.
        QAccessibleActionInterface *press = buttons[1]->actionInterface();
        QVERIFY(press);
        QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        press->doAction(QAccessibleActionInterface::pressAction());
        // The press does not take effect at once; the store changes only when the posted work is
        // delivered.
        QVERIFY(fx.store().prefixes().contains(clips[1].id));
        QVERIFY(PostedWork::deliver());
        QVERIFY(!fx.store().prefixes().contains(clips[1].id));
        QCOMPARE(fx.store().prefixes().size(), 2);
        // Its row is gone: the button is left behind invalid, the others follow their rows.
        QVERIFY(!buttons[1]->isValid());
        QCOMPARE(buttons[2]->text(QAccessible::Description), QString::fromUtf8("A001.mov \u2192 P_A001.mov"));
        // After A002's row is gone, A001's button moves up to the index A002's button had.
        QCOMPARE(output->indexOfChild(buttons[2]), 1);
        // Pressing the orphaned button again removes nothing: two prefixes remain.
        press->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(PostedWork::deliver());
        QCOMPARE(fx.store().prefixes().size(), 2);
    }

    void clipWithEmptyTagsIsListedButNotRenamed()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        // A001's prefix and suffix are both empty, so it is listed but its name would not change.
        fx.store().setPrefixes({{clips[0].id, QString()}, {clips[1].id, QStringLiteral("P")}});
        fx.store().setSuffixes({{clips[0].id, QString()}});
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        // Only A002 is renamed; A001 keeps its name on disk.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "P_A002.mov"}), Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isRenaming(), Waits::hangMs);
        // A001 stays pending after the run, so the rename button is enabled again.
        QCOMPARE(shownRows(fx), QStringList{"A001.mov -> A001|.mov"});
        QVERIFY(fx.view.renameBarView()->renameButton()->isEnabled());
    }

    void cancelStopsTheRunBeforeTheNextFile()
    {
        // The gate allows three files before holding the run, so Cancel arrives with three files
        // already renamed.
        RenameGate gate(3);
        PanelFixture fx;
        QStringList relative;
        for (const QString &path : numberedFiles(QStringLiteral("Card"), 10))
            relative.append(path);
        const QList<ClipFile> clips = fx.addClips(relative);
        tagAll(fx, clips, QStringLiteral("P"));
        // An Auto-Mode batch is queued so the test can show that Cancel clears it as well.
        fx.store().setAutoModeBatches({{fx.tree.path(QStringLiteral("Card")), QStringLiteral("A"), QStringLiteral("B")}});
        RenameBar *bar = fx.view.renameBarView();

        QVERIFY(fx.click(QStringLiteral("renameButton")));
        QVERIFY(fx.store().isRenaming());
        // While a run is going, the bar shows Cancel and the progress line in place of the rename
        // button.
        QVERIFY(WidgetHelpers::isShownIn(bar->cancelButton(), &fx.view));
        QVERIFY(WidgetHelpers::isShownIn(bar->progressLine(), &fx.view));
        QVERIFY(!WidgetHelpers::isShownIn(bar->renameButton(), &fx.view));
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);

        QVERIFY(fx.click(QStringLiteral("renameCancelButton")));
        // Cancel empties the batch queue at once, before the run itself has stopped.
        QVERIFY(fx.store().autoModeBatches().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isRenaming(), Waits::hangMs);
        QStringList expected = {"P_C0001.mov", "P_C0002.mov", "P_C0003.mov"};
        for (int i = 4; i <= 10; ++i)
            expected.append(QStringLiteral("C%1.mov").arg(i, 4, 10, QLatin1Char('0')));
        expected.sort();
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), expected);
        // The untouched files keep their bytes and stay listed with their tags.
        QCOMPARE(TempTree::read(fx.tree.path(QStringLiteral("Card/C0004.mov"))), QByteArray("Card/C0004.mov"));
        // Seven files were not renamed, so seven rows remain pending.
        QCOMPARE(outputList(fx)->rows().size(), 7);
        QVERIFY(WidgetHelpers::isShownIn(bar->renameButton(), &fx.view));
        QVERIFY(!WidgetHelpers::isShownIn(bar->cancelButton(), &fx.view));
    }

    // "Cancel" belongs to the rename: an import started while it runs goes on to its end.
    void cancelStopsTheRenameNotAnImportStartedAfterIt()
    {
        // The run is held after its first file, so only A001 is renamed.
        RenameGate gate(1);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        tagAll(fx, clips, QStringLiteral("P"));
        const QStringList dropped = {fx.tree.write(QStringLiteral("More/B001.mov"), "b1"),
                                     fx.tree.write(QStringLiteral("More/B002.mov"), "b2"),
                                     fx.tree.write(QStringLiteral("More/B003.mov"), "b3")};
        // Slows each imported file by 30 ms so the import is still running when Cancel is clicked.
        ClipStore::setImportFileHookForTesting([](const QString &, bool) { QThread::msleep(30); });
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
        // The import is started while the rename is held at the gate.
        fx.store().importURLs(dropped, false);
        QVERIFY(fx.store().isLoading());

        QVERIFY(fx.click(QStringLiteral("renameCancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isRenaming(), Waits::hangMs);
        // The import must still reach its end after the rename was cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isLoading(), Waits::hangMs);
        // Clears the hook so it does not slow later imports.
        ClipStore::setImportFileHookForTesting({});
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), (QStringList{"A002.mov", "P_A001.mov"}));
        QStringList names;
        for (const ClipFile &clip : fx.store().clips())
            names.append(clip.originalName);
        // The renamed A001 has left the list, and all three dropped clips are present.
        QCOMPARE(names, (QStringList{"A002.mov", "B001.mov", "B002.mov", "B003.mov"}));
    }

    // The run planned its names when it started: emptying the tables does not stop it.
    void restoreAllDuringARunLeavesTheRunAlone()
    {
        RenameGate gate(1);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        tagAll(fx, clips, QStringLiteral("P"));
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
        // Restore all empties both tag tables and the output panel while the run is held.
        QVERIFY(fx.click(QStringLiteral("restoreAllButton")));
        QVERIFY(fx.store().prefixes().isEmpty() && fx.store().suffixes().isEmpty());
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output"));
        QVERIFY(fx.store().isRenaming());
        // Once the gate opens, the run renames both files with the names it planned when it
        // started.
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isRenaming(), Waits::hangMs);
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), (QStringList{"P_A001.mov", "P_A002.mov"}));
        // Both files were renamed, so both clips leave the list, even though their tags were
        // already gone.
        QVERIFY(fx.store().clips().isEmpty());
    }

    void progressLineFollowsTheRun()
    {
        // Holds the run at file 70, after the first batch of 50 has been published but before the
        // second.
        RenameGate gate(70);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(numberedFiles(QStringLiteral("Card"), 120));
        tagAll(fx, clips, QStringLiteral("P"));
        RenameBar *bar = fx.view.renameBarView();
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        // Right after the click the fill has no width, because no progress has been published yet.
        QCOMPARE(bar->progressFillRect().width(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
        // The first batch of fifty has been published: the line eases to 50/120 of its width.
        const auto offBy = [bar] { return qAbs(bar->progressFillRect().width() - bar->progressLine()->width() * 50.0 / 120.0); };
        QTRY_VERIFY2_WITH_TIMEOUT(offBy() < 0.5, qPrintable(QString::number(offBy())), Waits::hangMs);
        QCOMPARE(bar->progressFillRect().left(), 0.0);
        QCOMPARE(bar->progressLine()->height(), RenameBar::progressHeight);
        // The line spans more than half of the bar's width.
        QVERIFY(bar->progressLine()->width() > bar->width() / 2);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isRenaming(), Waits::hangMs);
        QCOMPARE(fx.filesIn(QStringLiteral("Card")).first(), QStringLiteral("P_C0001.mov"));
    }

    void restoreAllOfTenThousandDoesNotStall()
    {
        PanelFixture fx;
        // Ten thousand clips, each given both tags below, so every one of them is pending.
        const QList<ClipFile> clips = fx.addSyntheticClips(10000);
        QHash<QUuid, QString> prefixes;
        QHash<QUuid, QString> suffixes;
        for (const ClipFile &clip : clips) {
            prefixes.insert(clip.id, QStringLiteral("DAY2"));
            suffixes.insert(clip.id, QStringLiteral("CAMB"));
        }
        fx.store().setPrefixes(prefixes);
        fx.store().setSuffixes(suffixes);
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output \u2014 10000 files"));
        // Scrolls to the middle so Restore all runs while rows deep in the list are on screen.
        outputList(fx)->verticalScrollBar()->setValue(outputList(fx)->verticalScrollBar()->maximum() / 2);
        QTest::qWait(50);

        StallWatchdog watchdog;
        watchdog.start();
        QVERIFY(fx.click(QStringLiteral("restoreAllButton")));
        // Keeps the event loop turning for 200 ms after the click, so the work that follows
        // Restore all is measured too.
        StallWatchdog::turnFor(200);
        watchdog.stop();
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output"));
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
    }

    void renameOfAThousandFilesDoesNotStall()
    {
        PanelFixture fx;
        // A thousand real files, all tagged P, so the run renames every one on disk.
        const QList<ClipFile> clips = fx.addClips(numberedFiles(QStringLiteral("Card"), 1000));
        tagAll(fx, clips, QStringLiteral("P"));
        QVERIFY(WidgetHelpers::isShownIn(outputList(fx), &fx.view));
        QTest::qWait(50);

        StallWatchdog watchdog;
        watchdog.start();
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        // Turns the event loop, measured by the watchdog, until the run has ended.
        QVERIFY(StallWatchdog::turnUntil([&] { return !fx.store().isRenaming(); }, Waits::hangMs));
        // A further 50 ms after the run catches the work that follows its end.
        StallWatchdog::turnFor(50);
        watchdog.stop();
        QCOMPARE(fx.filesIn(QStringLiteral("Card")).size(), 1000);
        QVERIFY(fx.filesIn(QStringLiteral("Card")).last().startsWith(QStringLiteral("P_")));
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output"));
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
    }
};

// Defines the application entry point that runs this test class.
PLIVONDO_WINDOW_TEST_MAIN(OutputPanelTest)
#include "tst_OutputPanel.moc"
