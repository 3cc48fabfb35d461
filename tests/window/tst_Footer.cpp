// The footer on the real window: its counts, and the undo chip after real moves on disk (a click,
// Ctrl+Alt+Z, never Ctrl+Z, and nothing while other work runs).

#include "ClipStore.h"
#include "ContentView.h"
#include "FooterBar.h"
#include "OutlinedChip.h"
#include "support/PanelFixture.h"
#include "support/RenameGate.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QLabel>
#include <QLineEdit>

namespace {

OutlinedChip *chip(PanelFixture &fx)
{
    return fx.view.footerBarView()->undoChip();
}

bool chipShown(PanelFixture &fx)
{
    return WidgetHelpers::isShownIn(chip(fx), &fx.view);
}

QSet<QUuid> idsOf(const QList<ClipFile> &clips)
{
    QSet<QUuid> ids;
    for (const ClipFile &clip : clips)
        ids.insert(clip.id);
    return ids;
}

// Makes the target folder in the fixture's tree, starts the move through the store, then polls
// until the store stops processing, so later checks see the finished move and not one still under
// way.
void moveAndWait(PanelFixture &fx, const QList<ClipFile> &clips, const QString &folder)
{
    fx.store().moveClips(idsOf(clips), fx.tree.mkdir(folder));
    QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isProcessing(), Waits::hangMs);
}

// Ctrl+Alt+Z is the undo chord these tests press; plain Ctrl+Z is left to text fields, as
// ctrlZInAFieldUndoesOnlyTyping checks.
void pressUndoChord(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

class FooterTest : public QObject
{
    Q_OBJECT

private slots:
    // The count label reads "N selected · M total": three clips with none selected give "0
    // selected · 3 total", Select All gives "3 selected · 3 total", and renaming one clip out of
    // the list gives "3 selected · 2 total".
    void countsAndNoChipBeforeAMove()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        FooterBar *footer = fx.view.footerBarView();
        QCOMPARE(footer->countLabel()->text(), QStringLiteral("0 selected \u00B7 3 total"));
        QVERIFY(!chipShown(fx));
        QVERIFY(WidgetHelpers::isShownIn(footer->dropHint(), &fx.view));

        QVERIFY(fx.click(QStringLiteral("selectAllButton")));
        QCOMPARE(footer->countLabel()->text(), QStringLiteral("3 selected \u00B7 3 total"));
        // Ids of clips that left the list by a rename still count as selected.
        fx.store().setPrefixes({{clips[0].id, QStringLiteral("P")}});
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        QTRY_COMPARE_WITH_TIMEOUT(fx.store().clips().size(), 2, Waits::hangMs);
        QCOMPARE(footer->countLabel()->text(), QStringLiteral("3 selected \u00B7 2 total"));
    }

    // Each row runs the same undo check, reached by a chip click, by the chord on the window, or
    // by the chord while the prefix field has focus and holds typed text.
    void undoBringsTheClipsBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("chip clicked") << "click";
        QTest::newRow("Ctrl+Alt+Z") << "chord";
        QTest::newRow("Ctrl+Alt+Z while typing a prefix") << "chord in field";
    }

    void undoBringsTheClipsBack()
    {
        QFETCH(QString, how);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"),
                                                   QStringLiteral("Card/A003.mov"), QStringLiteral("Card/A001.xml")});
        moveAndWait(fx, clips.mid(0, 3), QStringLiteral("Day2"));
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), (QStringList{"A001.mov", "A001.xml", "A002.mov", "A003.mov"}));
        QVERIFY(chipShown(fx));
        QVERIFY(chip(fx)->isEnabled());
        QCOMPARE(chip(fx)->label(), QStringLiteral("Undo move \u00B7 3 to Day2"));
        QCOMPARE(chip(fx)->accessibleName(), chip(fx)->label());
        QVERIFY(chip(fx)->toolTip().startsWith(QStringLiteral("Move the last dragged clip(s) back to where they were (")));
        // The tooltip must end with the chord as the platform names it (NativeText), followed by
        // the closing parenthesis.
        QVERIFY(chip(fx)->toolTip().endsWith(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z).toString(QKeySequence::NativeText) + QLatin1Char(')')));

        if (how == QLatin1String("click")) {
            QVERIFY(fx.click(QStringLiteral("undoMoveChip")));
        } else {
            QWidget *target = &fx.view;
            // The chord is pressed after typing into the prefix field, so it must undo the move
            // even while a text field has focus.
            if (how == QLatin1String("chord in field")) {
                target = fx.find(QStringLiteral("prefixField"));
                target->setFocus();
                QTest::keyClicks(target, QStringLiteral("DAY"));
            }
            pressUndoChord(target);
        }
        // All four files, the sidecar included, must be back in Card.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "A001.xml", "A002.mov", "A003.mov"}), Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isProcessing(), Waits::hangMs);
        QVERIFY(fx.filesIn(QStringLiteral("Day2")).isEmpty());
        QVERIFY(!chipShown(fx));
        // After the only move is undone, the chip is hidden and the undo stack is empty.
        QVERIFY(fx.store().moveUndoStack().isEmpty());
    }

    // With a move on the stack, other chords, and the chord without a chip to press, move nothing.
    void chordsThatMoveNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Z on the window") << "chip shown" << int(Qt::ControlModifier);
        QTest::newRow("Alt+Z on the window") << "chip shown" << int(Qt::AltModifier);
        // The chord row removes every clip, so there is no footer to press, although the move
        // stays on the stack.
        QTest::newRow("Ctrl+Alt+Z with every clip removed, so no footer")
            << "no clips" << int(Qt::ControlModifier | Qt::AltModifier);
    }
    void chordsThatMoveNothing()
    {
        QFETCH(QString, when);
        // The data column holds an int, so it is turned back into KeyboardModifiers when the key
        // is sent.
        QFETCH(int, modifiers);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        moveAndWait(fx, {clips[0]}, QStringLiteral("Day2"));
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), QStringList{"A001.mov"});
        if (when == QLatin1String("no clips")) {
            QVERIFY(fx.click(QStringLiteral("selectAllButton")));
            QVERIFY(fx.click(QStringLiteral("removeSelectedButton")));
            QTRY_VERIFY_WITH_TIMEOUT(fx.store().clips().isEmpty(), Waits::hangMs);
            QVERIFY(!chipShown(fx));
        } else {
            QVERIFY(chipShown(fx) && chip(fx)->isEnabled());
        }
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        QTest::keyClick(&fx.view, Qt::Key_Z, Qt::KeyboardModifiers(modifiers));
        // A fixed wait, because these checks are for something that must not happen, which a QTRY
        // poll cannot wait for.
        QTest::qWait(150);
        QVERIFY(!fx.store().isProcessing());
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), QStringList{"A001.mov"});
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), QStringList{"A002.mov"});
    }

    // Two moves are stacked. Each undo takes the latest one, and the chip then names the one
    // before.
    void twoMovesAreUndoneOneAtATime()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        moveAndWait(fx, {clips[0]}, QStringLiteral("Day2"));
        moveAndWait(fx, {clips[1], clips[2]}, QStringLiteral("Day3"));
        QCOMPARE(chip(fx)->label(), QStringLiteral("Undo move \u00B7 2 to Day3"));

        // Right after the click, the undo is still running: the label already names the earlier
        // move, and the chip stays disabled until the undo ends.
        QVERIFY(fx.click(QStringLiteral("undoMoveChip")));
        // During the undo the chip already names the move before, and cannot be pressed.
        QCOMPARE(chip(fx)->label(), QStringLiteral("Undo move \u00B7 1 to Day2"));
        QVERIFY(!chip(fx)->isEnabled());
        // The chip becoming enabled again marks the end of the first undo, so the file checks
        // below see it finished.
        QTRY_VERIFY_WITH_TIMEOUT(chip(fx)->isEnabled(), Waits::hangMs);
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), (QStringList{"A002.mov", "A003.mov"}));
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), QStringList{"A001.mov"});

        QVERIFY(fx.click(QStringLiteral("undoMoveChip")));
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "A002.mov", "A003.mov"}), Waits::hangMs);
        // Polled, because the chip hides only when the second undo ends and the stack is empty.
        QTRY_VERIFY_WITH_TIMEOUT(!chipShown(fx), Waits::hangMs);
    }

    // Ctrl+Z belongs to the text field: it takes back typing and moves no file.
    void ctrlZInAFieldUndoesOnlyTyping()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov")});
        moveAndWait(fx, clips, QStringLiteral("Day2"));
        auto *field = fx.find<QLineEdit>(QStringLiteral("prefixField"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("DAY2"));
        // Ctrl+Z inside the field has to stay with the field. Fewer than the four typed characters
        // must remain, and the view's prefix text must follow the field.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(field->text().size() < 4);
        QCOMPARE(fx.view.prefixText(), field->text());
        // A short wait gives any wrongly started move time to show before the files and the stack
        // are checked.
        QTest::qWait(100);
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), QStringList{"A001.mov"});
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        QVERIFY(chipShown(fx) && chip(fx)->isEnabled());
    }

    // While a rename runs the chip stays but is disabled, and so is its chord.
    void chordDoesNothingWhileOtherWorkRuns()
    {
        // The test waits until the rename reaches the gate, checks the chip and its chord while
        // the rename is held there, then opens the gate and expects the chip enabled once
        // processing ends.
        RenameGate gate(0);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/B001.mov")});
        moveAndWait(fx, {clips[0]}, QStringLiteral("Day2"));
        // B001 gets a prefix so the rename has work to hold at the gate. A001 is already in Day2
        // and on the undo stack.
        fx.store().setPrefixes({{clips[1].id, QStringLiteral("P")}});
        QVERIFY(fx.click(QStringLiteral("renameButton")));
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
        QVERIFY(chipShown(fx));
        QVERIFY(!chip(fx)->isEnabled());
        pressUndoChord(&fx.view);
        QTest::qWait(150);
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        // Clicking the disabled chip must leave the stack at one move, just as the chord did.
        QVERIFY(fx.click(QStringLiteral("undoMoveChip")));
        QTest::qWait(150);
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        QCOMPARE(fx.filesIn(QStringLiteral("Day2")), QStringList{"A001.mov"});
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isProcessing(), Waits::hangMs);
        QVERIFY(chip(fx)->isEnabled());
    }

    // A folder name is shown as it is: no markup, and an "&" in it is no keyboard mnemonic.
    void folderNameIsPlainText()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov")});
        // The folder name holds markup-like text and an ampersand. The label must show it
        // unchanged, and Alt+X must not act as a mnemonic that presses the chip.
        moveAndWait(fx, clips, QStringLiteral("<b>Day2<b>&x"));
        QCOMPARE(chip(fx)->label(), QStringLiteral("Undo move \u00B7 1 to <b>Day2<b>&x"));
        QTest::keyClick(&fx.view, Qt::Key_X, Qt::AltModifier);
        QTest::qWait(100);
        QCOMPARE(fx.store().moveUndoStack().size(), 1);
        QCOMPARE(fx.filesIn(QStringLiteral("<b>Day2<b>&x")), QStringList{"A001.mov"});
    }
};

PLIVONDO_WINDOW_TEST_MAIN(FooterTest)
#include "tst_Footer.moc"
