// The tag panel on the real window: typing, applying to the selection, the name pattern, the
// switches and the countdown that ends in a rename of every pending clip on disk.

#include "ClipStore.h"
#include "ContentView.h"
#include "OutputPanel.h"
#include "PVTextFieldStyle.h"
#include "SwitchToggle.h"
#include "TagPanel.h"
#include "support/PanelFixture.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Finds the countdown's QTimer by its object name under the view. The result is null if no child
// has that name, and the callers dereference it without checking.
QTimer *countdownClock(ContentView &view)
{
    return view.findChild<QTimer *>(QStringLiteral("countdownClock"));
}

// Reads the count label as the user sees it: "5s" down to "1s" while counting, "--" when idle.
QString countShown(PanelFixture &fx)
{
    return fx.view.tagPanelView()->countLabel()->text();
}

// The countdown moves only when the test ticks it.
void tickByHand(PanelFixture &fx)
{
    // The timer keeps running, but with a one-hour interval it never fires during a test, so only
    // explicit tickCountdown calls advance the count.
    countdownClock(fx.view)->setInterval(3600 * 1000);
}

void typeInto(PanelFixture &fx, const QString &fieldName, const QString &text)
{
    auto *field = fx.find<QLineEdit>(fieldName);
    QVERIFY(field);
    field->setFocus();
    // Select all plus Backspace clears the field through key events, so the edit signals fire as
    // they would for a user. With an empty text, keyClicks types nothing and the field stays
    // empty.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Queue on, "P" typed, the clip alone selected, "Apply Tag" of the prefix: the countdown runs.
void applyQueued(PanelFixture &fx, const ClipFile &clip)
{
    QVERIFY(fx.click(QStringLiteral("queueSwitch")));
    typeInto(fx, QStringLiteral("prefixField"), QStringLiteral("P"));
    fx.store().setSelectedIDs({clip.id});
    // A queued apply starts the count at 5. Callers count ticks from that 5: two ticks show "3s",
    // five end the count.
    QVERIFY(fx.click(QStringLiteral("applyPrefixButton")));
    QCOMPARE(fx.view.countdownSeconds(), 5);
}

QStringList previewTexts(PanelFixture &fx)
{
    // Pieces in display order, per the expectations below: prefix, "_OriginalName_", suffix,
    // extension.
    QStringList texts;
    for (const QLabel *piece : fx.view.tagPanelView()->previewPieces())
        texts.append(piece->text());
    return texts;
}

} // namespace

class TagPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // Each of the three apply buttons is run on its own, with both fields filled, so only the
    // missing selection can block the apply.
    void applyWithoutSelectionWarnsAndChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("prefix") << "applyPrefixButton";
        QTest::newRow("suffix") << "applySuffixButton";
        QTest::newRow("both") << "applyBothButton";
    }

    void applyWithoutSelectionWarnsAndChangesNothing()
    {
        QFETCH(QString, button);
        PanelFixture fx;
        fx.addClips({QStringLiteral("Card/A001.mov")});
        // Queue is on, so a successful apply would start a countdown; the checks after the click
        // prove that none started.
        QVERIFY(fx.click(QStringLiteral("queueSwitch")));
        QVERIFY(fx.view.queueEnabled());
        typeInto(fx, QStringLiteral("prefixField"), QStringLiteral("DAY2"));
        typeInto(fx, QStringLiteral("suffixField"), QStringLiteral("CAMB"));

        QVERIFY(fx.click(button));
        // The warning arrives through the fixture's captured alerts, and the view's
        // showNoSelectionWarning flag is false afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(fx.alerts.size(), 1, Waits::hangMs);
        QCOMPARE(fx.alerts[0].title, QStringLiteral("No Clips Selected"));
        QVERIFY(!fx.view.showNoSelectionWarning());
        QTest::qWait(120); // past the store's delayed assignment
        QVERIFY(fx.store().prefixes().isEmpty());
        QVERIFY(fx.store().suffixes().isEmpty());
        QCOMPARE(fx.view.countdownSeconds(), 0);
        QVERIFY(!countdownClock(fx.view)->isActive());
        // The count label stays at its idle "--".
        QCOMPARE(countShown(fx), QStringLiteral("--"));
    }

    void applyTagsTheSelectionAsTyped_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("prefixEntry");  // empty list: no entry
        QTest::addColumn<QStringList>("suffixEntry");
        // Tags are stored exactly as typed: surrounding spaces are kept. With Apply Both and an
        // empty prefix field, the store still gets a prefix entry holding "", which is why that
        // row expects {""} rather than {}.
        QTest::newRow("prefix, untrimmed") << "applyPrefixButton" << " DAY 2 " << "CAMB" << QStringList{" DAY 2 "}
                                           << QStringList{};
        QTest::newRow("suffix") << "applySuffixButton" << "DAY2" << "CAMB" << QStringList{} << QStringList{"CAMB"};
        QTest::newRow("both, prefix field empty") << "applyBothButton" << "" << "CAMB" << QStringList{""}
                                                  << QStringList{"CAMB"};
    }

    void applyTagsTheSelectionAsTyped()
    {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QStringList, prefixEntry);
        QFETCH(QStringList, suffixEntry);
        PanelFixture fx;
        // Two clips with only the first selected: the second must end up with no entry in either
        // table.
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        fx.store().setSelectedIDs({clips[0].id});
        typeInto(fx, QStringLiteral("prefixField"), prefix);
        typeInto(fx, QStringLiteral("suffixField"), suffix);
        QCOMPARE(fx.view.prefixText(), prefix);
        QCOMPARE(fx.view.suffixText(), suffix);

        QVERIFY(fx.click(button));
        // The store assigns after a short delay, so the test waits until either table gets an
        // entry before checking both.
        QTRY_VERIFY_WITH_TIMEOUT(!fx.store().prefixes().isEmpty() || !fx.store().suffixes().isEmpty(), Waits::hangMs);
        QTest::qWait(60); // both tables of "Apply Both" land in one go
        const QUuid a = clips[0].id;
        // Presence is turned into a list: no entry gives an empty list, an entry gives one
        // element. This tells a missing tag apart from a tag that is an empty string.
        QCOMPARE(fx.store().prefixes().contains(a) ? QStringList{fx.store().prefixes().value(a)} : QStringList{},
                 prefixEntry);
        QCOMPARE(fx.store().suffixes().contains(a) ? QStringList{fx.store().suffixes().value(a)} : QStringList{},
                 suffixEntry);
        QVERIFY(!fx.store().prefixes().contains(clips[1].id) && !fx.store().suffixes().contains(clips[1].id));
        // Queue is off: no countdown.
        QVERIFY(fx.alerts.isEmpty());
        QCOMPARE(fx.view.countdownSeconds(), 0);
        QVERIFY(!countdownClock(fx.view)->isActive());
    }

    void previewShowsThePatternAndClearingKeepsTags()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov")});
        // With both fields empty, the preview shows the placeholders "Prefix" and "Suffix". Typing
        // into a field replaces only its own placeholder.
        QCOMPARE(previewTexts(fx), (QStringList{"Prefix", "_OriginalName_", "Suffix", ".mov"}));
        typeInto(fx, QStringLiteral("suffixField"), QStringLiteral("CAMB"));
        QCOMPARE(previewTexts(fx), (QStringList{"Prefix", "_OriginalName_", "CAMB", ".mov"}));
        typeInto(fx, QStringLiteral("prefixField"), QStringLiteral("DAY2"));
        QCOMPARE(previewTexts(fx), (QStringList{"DAY2", "_OriginalName_", "CAMB", ".mov"}));

        fx.store().setSelectedIDs({clips[0].id});
        QVERIFY(fx.click(QStringLiteral("applyBothButton")));
        QTRY_COMPARE_WITH_TIMEOUT(fx.store().suffixes().value(clips[0].id), QStringLiteral("CAMB"), Waits::hangMs);

        // Clearing empties the field and the view's text and brings the placeholder back. The tags
        // already applied to the clip are untouched, as the final checks show.
        QVERIFY(fx.click(QStringLiteral("clearPrefixButton")));
        QCOMPARE(fx.find<QLineEdit>(QStringLiteral("prefixField"))->text(), QString());
        QCOMPARE(fx.view.prefixText(), QString());
        QCOMPARE(fx.view.suffixText(), QStringLiteral("CAMB"));
        QCOMPARE(previewTexts(fx), (QStringList{"Prefix", "_OriginalName_", "CAMB", ".mov"}));
        QVERIFY(fx.click(QStringLiteral("clearSuffixButton")));
        QCOMPARE(previewTexts(fx), (QStringList{"Prefix", "_OriginalName_", "Suffix", ".mov"}));
        typeInto(fx, QStringLiteral("prefixField"), QStringLiteral("X"));
        typeInto(fx, QStringLiteral("suffixField"), QStringLiteral("Y"));
        QVERIFY(fx.click(QStringLiteral("clearBothButton")));
        QCOMPARE(fx.view.prefixText() + fx.view.suffixText(), QString());
        QCOMPARE(fx.find<QLineEdit>(QStringLiteral("suffixField"))->text(), QString());

        // The clip keeps its tags and stays listed.
        QCOMPARE(fx.store().prefixes().value(clips[0].id), QStringLiteral("DAY2"));
        // The output title still counts one file after all the clears.
        QCOMPARE(fx.view.outputPanelView()->title()->text(), QStringLiteral("Output \u2014 1 files"));
    }

    void typedMarkupShowsAsTyped()
    {
        PanelFixture fx;
        // Both a tag and an entity, so a rendered label would show "X&" in bold instead of the
        // typed characters.
        const QString typed = QStringLiteral("<b>X</b>&amp;");
        typeInto(fx, QStringLiteral("prefixField"), typed);
        // The first preview piece is the prefix piece.
        QLabel *piece = fx.view.tagPanelView()->previewPieces().first();
        QCOMPARE(piece->text(), typed);
        // Rendered as markup, the label would be as wide as "X&" only.
        QVERIFY(piece->sizeHint().width() >= piece->fontMetrics().horizontalAdvance(typed));
    }

    void switchesSetAutoModeAndQueue()
    {
        PanelFixture fx;
        fx.addClips({QStringLiteral("Card/A001.mov")});
        QVERIFY(fx.click(QStringLiteral("autoModeSwitch")));
        QVERIFY(fx.view.autoModeEnabled());
        // Turning auto mode on switches the browser stack to the auto-mode grid.
        QCOMPARE(fx.view.browser()->currentWidget(), fx.view.autoModeGrid());
        auto *queue = fx.find<SwitchToggle>(QStringLiteral("queueSwitch"));
        queue->setFocus();
        // The Space key toggles the switch from the keyboard, not only by mouse click.
        QTest::keyClick(queue, Qt::Key_Space);
        QVERIFY(fx.view.queueEnabled());
        QVERIFY(fx.click(QStringLiteral("autoModeSwitch")));
        QVERIFY(!fx.view.autoModeEnabled());
        // Turning auto mode off leaves Queue on: the two switches do not affect each other.
        QVERIFY(fx.view.queueEnabled());
    }

    // The one test on the real clock: whole seconds, and the rename five seconds after the apply.
    void countdownCountsDownThenRenamesEveryPendingClip()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        // The clock ticks every 1000 ms with a precise timer, so five ticks land close to whole
        // seconds.
        QCOMPARE(countdownClock(fx.view)->interval(), 1000);
        QCOMPARE(countdownClock(fx.view)->timerType(), Qt::PreciseTimer);
        // A001 is tagged first with Queue off and is no longer selected when the count ends.
        fx.store().setSelectedIDs({clips[0].id});
        typeInto(fx, QStringLiteral("prefixField"), QStringLiteral("P1"));
        // Queue is still off, so the prefix lands directly and no countdown starts.
        QVERIFY(fx.click(QStringLiteral("applyPrefixButton")));
        QTRY_VERIFY_WITH_TIMEOUT(fx.store().prefixes().contains(clips[0].id), Waits::hangMs);
        QCOMPARE(fx.view.countdownSeconds(), 0);

        QVERIFY(fx.click(QStringLiteral("queueSwitch")));
        fx.store().setSelectedIDs({clips[1].id});
        typeInto(fx, QStringLiteral("suffixField"), QStringLiteral("S2"));
        QStringList seen;
        // Records the label at each tick. After "5s" the expected sequence is "4s" to "1s", then
        // "--" at the fifth tick, when the rename starts.
        connect(countdownClock(fx.view), &QTimer::timeout, &fx.view, [&] { seen.append(countShown(fx)); });
        qint64 renameStartedAt = -1;
        QElapsedTimer clock;
        // Records the elapsed milliseconds, counted from just before the apply click, at the first
        // change where the store reports renaming.
        connect(fx.view.store(), &ClipStore::changed, &fx.view, [&] {
            if (renameStartedAt < 0 && fx.store().isRenaming())
                renameStartedAt = clock.elapsed();
        });
        clock.start();
        QVERIFY(fx.click(QStringLiteral("applySuffixButton")));
        QCOMPARE(countShown(fx), QStringLiteral("5s"));
        QVERIFY(fx.view.tagPanelView()->countdownCancelButton()->isEnabled());

        // The rename covers every pending clip. A001, tagged earlier with Queue off and no longer
        // selected, is renamed too; A003 has no tag and keeps its name. The names are listed
        // sorted.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")),
                                  (QStringList{"A002_S2.mov", "A003.mov", "P1_A001.mov"}), Waits::hangMs);
        QCOMPARE(seen, (QStringList{"4s", "3s", "2s", "1s", "--"}));
        // Five 1-second ticks put the rename at about 5000 ms; 4900 allows 100 ms of early slack,
        // and 8000 leaves room for a loaded machine.
        QVERIFY2(renameStartedAt >= 4900 && renameStartedAt < 8000, qPrintable(QString::number(renameStartedAt)));
        QVERIFY(!fx.view.tagPanelView()->countdownCancelButton()->isEnabled());
        // The file's contents still read as its original path, showing the renamed file is the
        // same file rather than a newly written one.
        QCOMPARE(TempTree::read(fx.tree.path(QStringLiteral("Card/A002_S2.mov"))), QByteArray("Card/A002.mov"));
    }

    void secondApplyRestartsTheCount()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov")});
        tickByHand(fx);
        applyQueued(fx, clips[0]);
        QCOMPARE(countShown(fx), QStringLiteral("5s"));
        // Two ticks take the count from 5 to 3 before the second apply.
        fx.view.tickCountdown();
        fx.view.tickCountdown();
        QCOMPARE(countShown(fx), QStringLiteral("3s"));

        fx.store().setSelectedIDs({clips[1].id});
        QVERIFY(fx.click(QStringLiteral("applyPrefixButton")));
        // The second apply restarts the count at 5 rather than continuing from 3.
        QCOMPARE(countShown(fx), QStringLiteral("5s"));
        for (int i = 0; i < 4; ++i)
            fx.view.tickCountdown();
        QCOMPARE(countShown(fx), QStringLiteral("1s"));
        // Six ticks have now passed since the first apply, yet nothing is renamed: the restart
        // fully replaced the earlier count.
        QTest::qWait(100);
        QVERIFY(!fx.store().isRenaming());
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "A002.mov"}));

        // The fifth tick after the restart ends the count and renames both clips with the prefix
        // "P".
        fx.view.tickCountdown();
        QCOMPARE(countShown(fx), QStringLiteral("--"));
        QVERIFY(!countdownClock(fx.view)->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"P_A001.mov", "P_A002.mov"}), Waits::hangMs);
    }

    void cancelAndQueueOffStopTheCountdown_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Cancel") << "countdownCancelButton";
        QTest::newRow("Queue switched off") << "queueSwitch";
    }

    void cancelAndQueueOffStopTheCountdown()
    {
        QFETCH(QString, control);
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov")});
        tickByHand(fx);
        applyQueued(fx, clips[0]);
        for (int i = 0; i < 3; ++i)
            fx.view.tickCountdown();
        QCOMPARE(countShown(fx), QStringLiteral("2s"));

        // Cancel and switching Queue off have the same effect: the label shows "--", the seconds
        // are 0, the view's countdownTimer is null, the clock stops and Cancel is disabled.
        QVERIFY(fx.click(control));
        QCOMPARE(countShown(fx), QStringLiteral("--"));
        QCOMPARE(fx.view.countdownSeconds(), 0);
        QVERIFY(fx.view.countdownTimer() == nullptr);
        QVERIFY(!countdownClock(fx.view)->isActive());
        QVERIFY(!fx.view.tagPanelView()->countdownCancelButton()->isEnabled());
        // The wait goes past the point where a rename could start. The file keeps its name, but
        // the tag stays in the store: stopping the count drops the rename, not the tag.
        QTest::qWait(150);
        QVERIFY(!fx.store().isRenaming());
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), QStringList{"A001.mov"});
        QVERIFY(fx.store().prefixes().contains(clips[0].id));
    }

    // Closing the window writes the last reports; no countdown may rename anything after them.
    void closingDuringTheCountdownRenamesNothing()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A001.mov")});
        // Slow until the tag has landed, however loaded the machine; then quick enough that a
        // countdown left running would rename within the wait below.
        countdownClock(fx.view)->setInterval(10000);
        applyQueued(fx, clips[0]);
        QTRY_VERIFY_WITH_TIMEOUT(fx.store().prefixes().contains(clips[0].id), Waits::hangMs);
        QVERIFY(fx.view.countdownSeconds() > 0);
        // At 20 ms per tick, the at most five remaining ticks of a countdown left running would
        // take about 100 ms, well inside the 300 ms wait below.
        countdownClock(fx.view)->setInterval(20);
        // close() must return true, accepting the close, and by then the clock must already be
        // stopped.
        QVERIFY(fx.view.close());
        QVERIFY(!countdownClock(fx.view)->isActive());
        QTest::qWait(300);
        QVERIFY(!fx.store().isRenaming());
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), QStringList{"A001.mov"});
    }

    // A failed move's alert is up while the count runs out: the rename waits until it is closed.
    void countdownEndingUnderADialogWaitsForIt()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/B001.mov"), QStringLiteral("Day2/A001.mov")});
        // The count waits for the alert, however slow the move is on a loaded machine, and then
        // runs out while the alert is up.
        countdownClock(fx.view)->setInterval(10000);
        // Only B001 is tagged and queued; A001 in Card is the clip the failing move targets.
        applyQueued(fx, clips[1]);

        bool countRunningWhenOpened = false;
        bool countEndedWhileOpen = false;
        // Starts as true so the test fails unless the delayed check below actually runs and clears
        // it.
        bool renamedWhileOpen = true;
        QString alertText;
        // The handler runs when the next modal opens, which is the alert raised by the failed move
        // below.
        WidgetHelpers::onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            alertText = box->text();
            countRunningWhenOpened = fx.view.countdownSeconds() > 0;
            // The interval is shortened while the alert is up, so the count runs out within the
            // alert's lifetime.
            countdownClock(fx.view)->setInterval(40);
            auto *wait = new QTimer(box);
            wait->setInterval(10);
            // Polls every 10 ms until the view's countdownTimer becomes null, which marks the end
            // of the count.
            connect(wait, &QTimer::timeout, box, [&, box, wait] {
                if (fx.view.countdownTimer())
                    return;
                wait->stop();
                countEndedWhileOpen = true;
                // Waits 200 ms after the count ends, records whether any rename happened while the
                // alert was still open, then closes it with OK.
                QTimer::singleShot(200, box, [&, box] {
                    renamedWhileOpen = fx.store().isRenaming()
                        || fx.filesIn(QStringLiteral("Card")) != QStringList{"A001.mov", "B001.mov"};
                    box->button(QMessageBox::Ok)->click();
                });
            });
            wait->start();
        });
        // The file of that name in Day2 makes the move fail.
        fx.store().moveClips({clips[0].id}, fx.tree.path(QStringLiteral("Day2")));

        // Once the alert is closed, the waiting rename runs: B001 becomes P_B001, and A001 stays
        // in Card because its move failed.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "P_B001.mov"}), Waits::hangMs);
        QCOMPARE(alertText, QStringLiteral("Some files couldn't be moved"));
        QVERIFY(countRunningWhenOpened);
        QVERIFY(countEndedWhileOpen);
        QVERIFY(!renamedWhileOpen);
    }
};

PLIVONDO_WINDOW_TEST_MAIN(TagPanelTest)
#include "tst_TagPanel.moc"
