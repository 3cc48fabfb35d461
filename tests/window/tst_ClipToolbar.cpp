// The clip toolbar on the real window: its title, the selection and list buttons, and the three
// confirmations in front of renames on disk (the real message box: Cancel, Escape, Return or
// closing it changes nothing).

#include "ClipStore.h"
#include "ClipToolbar.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "ElidedLabel.h"
#include "FooterBar.h"
#include "GhostButtonStyle.h"
#include "support/LogCapture.h"
#include "support/PanelFixture.h"
#include "support/StallWatchdog.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>


// Each slot builds its own PanelFixture, so no clip, selection or file carries over from one test
// to the next. Qt runs every private slot as a test, and a slot ending in _data feeds rows to the
// slot of the same name.
class ClipToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAndButtonsFollowTheClipCount()
    {
        PanelFixture fx;
        ClipToolbar *toolbar = fx.view.clipToolbarView();
        QCOMPARE(toolbar->title()->text(), QStringLiteral("Import"));
        // With no clips the whole button group is hidden, not only disabled, so the toolbar shows
        // the title alone.
        QVERIFY(!WidgetHelpers::isShownIn(toolbar->buttonGroup(), &fx.view));

        fx.addClips({QStringLiteral("Card/A001.mov")});
        QCOMPARE(toolbar->title()->text(), QStringLiteral("Preview \u2014 1 clips loaded"));
        QStringList shown;
        // The texts are gathered in findChildren order, which is the order the buttons were
        // created. The comparison below checks that order, and the loop after it checks the
        // on-screen order.
        for (QAbstractButton *button : toolbar->buttonGroup()->findChildren<QAbstractButton *>()) {
            QVERIFY(WidgetHelpers::isShownIn(button, &fx.view));
            shown.append(button->text());
        }
        QCOMPARE(shown, (QStringList{"Select all", "Deselect all", "Remove selected", "Clear all", "Remove Prefix",
                                     "Remove Suffix", "Restore Original Name"}));
        // Left to right in that order.
        const QList<QAbstractButton *> buttons = toolbar->buttonGroup()->findChildren<QAbstractButton *>();
        // The loop starts at 1 so each button is compared with its left neighbour: seven buttons
        // give six comparisons.
        for (qsizetype i = 1; i < buttons.size(); ++i)
            QVERIFY(buttons[i - 1]->x() < buttons[i]->x());
    }

    void selectionAndListButtons()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips(
            {QStringLiteral("Card/A001.mov"), QStringLiteral("Card/A002.mov"), QStringLiteral("Card/A003.mov")});
        // Nothing selected: removes nothing.
        QVERIFY(fx.click(QStringLiteral("removeSelectedButton")));
        // With an empty selection the removal is a no-op, so all three clips stay listed.
        QCOMPARE(fx.store().clips().size(), 3);

        QVERIFY(fx.click(QStringLiteral("selectAllButton")));
        // selectedIDs is a set, so the comparison does not depend on the order in which the clips
        // were selected.
        QCOMPARE(fx.store().selectedIDs(), (QSet<QUuid>{clips[0].id, clips[1].id, clips[2].id}));
        QVERIFY(fx.click(QStringLiteral("deselectAllButton")));
        QVERIFY(fx.store().selectedIDs().isEmpty());

        // The selection is set on the store directly, not through the UI. The button must then
        // remove exactly that clip, so the count goes from 3 to 2 and the title follows.
        fx.store().setSelectedIDs({clips[1].id});
        QVERIFY(fx.click(QStringLiteral("removeSelectedButton")));
        QCOMPARE(fx.store().clips().size(), 2);
        QCOMPARE(fx.view.clipToolbarView()->title()->text(), QStringLiteral("Preview \u2014 2 clips loaded"));

        QVERIFY(fx.click(QStringLiteral("clearAllButton")));
        QVERIFY(fx.store().clips().isEmpty());
        QCOMPARE(fx.view.clipToolbarView()->title()->text(), QStringLiteral("Import"));
        // No alert was raised, so neither list action asks for confirmation, unlike the three
        // renames below.
        QVERIFY(fx.alerts.isEmpty());
        // Lists only: every file is still on disk.
        QCOMPARE(fx.filesIn(QStringLiteral("Card")).size(), 3);
    }

    // Three confirmations times four answers give twelve rows, each named by title and answer, for
    // example "Remove Prefix, Escape".
    void safeAnswersChangeNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        // Pairs each button's object name with the text its dialog must show.
        const struct
        {
            const char *button;
            const char *title;
        } confirmations[] = {{"removePrefixButton", "Remove Prefix"},
                             {"removeSuffixButton", "Remove Suffix"},
                             {"restoreOriginalNameButton", "Restore Original Name"}};
        for (const auto &confirmation : confirmations) {
            for (const char *answer : {"Cancel", "Escape", "Return", "closed"})
                QTest::addRow("%s, %s", confirmation.title, answer)
                    << confirmation.button << confirmation.title << QString::fromLatin1(answer);
        }
    }

    void safeAnswersChangeNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        PanelFixture fx;
        // With runModal the view opens a real QMessageBox instead of the fixture's scripted
        // answers, so keys and clicks reach a real dialog.
        fx.view.setAlertRunner(&WindowAlert::runModal);
        // The name carries both a P_ prefix and an _S suffix, so any of the three actions would
        // change it. Selecting the clip gives the action a target.
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/P_A001_S.mov")});
        fx.store().setSelectedIDs({clips[0].id});

        QString shownTitle;
        QString defaultText;
        QString escapeText;
        // The handler is registered before the click because the dialog is modal. It reads the
        // box's state first and only then answers.
        WidgetHelpers::onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            shownTitle = box->text();
            // A missing default or escape button leaves the text empty, so the checks on Cancel
            // below fail.
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
            // Return triggers the default button, which must be Cancel, so it is tested as a safe
            // answer alongside the others.
            if (answer == QLatin1String("Cancel"))
                QTest::mouseClick(WidgetHelpers::findButtonByText(box, QStringLiteral("Cancel")), Qt::LeftButton);
            else if (answer == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == QLatin1String("Return"))
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->close();
        });
        QVERIFY(fx.click(button));
        // A non-empty shownTitle proves the handler ran. Without this wait, the checks would run
        // before the dialog had appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!shownTitle.isEmpty(), Waits::hangMs);
        // Every warning flag must be cleared again, so the view is not left waiting on a dialog
        // that was dismissed.
        QTRY_VERIFY_WITH_TIMEOUT(!fx.view.showRemovePrefixWarning() && !fx.view.showRemoveSuffixWarning()
                    && !fx.view.showRestoreWarning(), Waits::hangMs);
        // The dialog's main text is the action's title. The long explanation sits in the
        // informative text checked in the next test.
        QCOMPARE(shownTitle, title);
        QCOMPARE(defaultText, QStringLiteral("Cancel"));
        QCOMPARE(escapeText, QStringLiteral("Cancel"));
        // This gives any rename triggered by the answer time to reach the disk, so that a late
        // rename is not missed by the checks below.
        QTest::qWait(150);
        QCOMPARE(fx.filesIn(QStringLiteral("Card")), QStringList{"P_A001_S.mov"});
        // The clip keeps its id and stays selected, so a safe answer leaves both the list and the
        // selection untouched.
        QCOMPARE(fx.store().clips().first().id, clips[0].id);
        QCOMPARE(fx.store().selectedIDs(), QSet<QUuid>{clips[0].id});
    }

    // The expected names follow from P_A001_S.mov: Remove Prefix drops P_ to give A001_S.mov,
    // Remove Suffix drops _S to give P_A001.mov, and Restore drops both to give A001.mov.
    void confirmedActionsRenameOnDisk_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("Remove Prefix")
            << "removePrefixButton" << "Remove"
            << "You are about to remove the prefix from the selected files on disk. If a file was not renamed by "
               "Plivondo, this could damage the filename. Are you sure?"
            << "A001_S.mov";
        QTest::newRow("Remove Suffix")
            << "removeSuffixButton" << "Remove"
            << "You are about to remove the suffix from the selected files on disk. If a file was not renamed by "
               "Plivondo, this could damage the filename. Are you sure?"
            << "P_A001.mov";
        QTest::newRow("Restore Original Name")
            << "restoreOriginalNameButton" << "Restore"
            << "You are about to change the name back to the original camera name. If this file was not renamed by "
               "Plivondo you could damage the filename by mistake. Are you sure you want to restore to the original "
               "name that Plivondo altered?"
            << "A001.mov";
    }

    void confirmedActionsRenameOnDisk()
    {
        QFETCH(QString, button);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, renamed);
        PanelFixture fx;
        fx.view.setAlertRunner(&WindowAlert::runModal);
        // The second clip is left unselected and must keep its name, so only selected clips are
        // renamed.
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/P_A001_S.mov"), QStringLiteral("Card/P_B001_S.mov")});
        fx.store().setSelectedIDs({clips[0].id});
        QString shownMessage;
        QStringList buttons;
        WidgetHelpers::onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            shownMessage = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            QTest::mouseClick(WidgetHelpers::findButtonByText(box, confirm), Qt::LeftButton);
        });
        QVERIFY(fx.click(button));
        // The rename may finish some event-loop turns after the click, so the listing is polled
        // until it matches or hangMs passes.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{renamed, "P_B001_S.mov"}), Waits::hangMs);
        QCOMPARE(shownMessage, message);
        // The dialog has exactly two buttons, with Cancel before the confirming one.
        QCOMPARE(buttons, (QStringList{"Cancel", confirm}));
        // The renamed file still holds the bytes "Card/P_A001_S.mov", so it is the original file
        // moved under a new name, not a new file.
        QCOMPARE(TempTree::read(fx.tree.path(QStringLiteral("Card/") + renamed)), QByteArray("Card/P_A001_S.mov"));
    }

    // The selection is taken when the user confirms, not when the toolbar button was pressed.
    void selectionIsReadWhenConfirmed()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/P_A001.mov"), QStringLiteral("Card/P_B001.mov")});
        fx.store().setSelectedIDs({clips[0].id});
        // The runner switches the selection to the second clip while the alert is up, and returns
        // 1 to confirm.
        fx.view.setAlertRunner([&](QWidget *, const WindowAlert &) {
            fx.store().setSelectedIDs({clips[1].id});
            return 1;
        });
        QVERIFY(fx.click(QStringLiteral("removePrefixButton")));
        // B001.mov was renamed and P_A001.mov was not, so the action used the selection as it
        // stood after the alert.
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"B001.mov", "P_A001.mov"}), Waits::hangMs);
    }

    // Every selected clip that is listed is restored; an id of no listed clip is passed over.
    void restoreTakesEachListedSelectedClip()
    {
        PanelFixture fx;
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/P_A001_S.mov"), QStringLiteral("Card/P_A002_S.mov"),
                                                   QStringLiteral("Card/P_A003_S.mov"), QStringLiteral("Card/P_A004_S.mov")});
        // The fresh random id matches no listed clip, and the third clip is left out. So
        // P_A003_S.mov must keep its name.
        fx.store().setSelectedIDs({clips[0].id, clips[1].id, clips[3].id, QUuid::createUuid()});
        fx.answers = {1};
        // Captures log output so the test can show that the unknown id is skipped without a
        // warning.
        LogCapture log;
        QVERIFY(fx.click(QStringLiteral("restoreOriginalNameButton")));
        QTRY_COMPARE_WITH_TIMEOUT(fx.filesIn(QStringLiteral("Card")), (QStringList{"A001.mov", "A002.mov", "A004.mov", "P_A003_S.mov"}), Waits::hangMs);
        // A single confirmation covers the whole batch of three clips.
        QCOMPARE(fx.alerts.size(), 1);
        QCOMPARE(fx.alerts[0].title, QStringLiteral("Restore Original Name"));
        QVERIFY(log.lines().isEmpty());
    }

    // Where the panel is too narrow for the whole row, the title gives way, never a button.
    void buttonsStayWholeInTheSmallestWindow()
    {
        PanelFixture fx;
        fx.view.resize(ContentView::minimumWidth, ContentView::minimumHeight);
        // Ten thousand clips give the title its longest count, so it cannot fit beside the buttons
        // at the minimum width.
        fx.addSyntheticClips(10000);
        ClipToolbar *toolbar = fx.view.clipToolbarView();
        // Elision shows as shownText differing from the full text.
        QTRY_VERIFY_WITH_TIMEOUT(toolbar->title()->shownText() != toolbar->title()->text(), Waits::hangMs);
        QVERIFY(toolbar->title()->shownText().startsWith(QStringLiteral("Preview — 10000")));
        // The accessible name keeps the full, unelided title.
        QCOMPARE(toolbar->title()->accessibleName(), QStringLiteral("Preview — 10000 clips loaded"));
        // The 6-pixel inset on each side means every button must sit clear of the panel's edges.
        const QRect panel = fx.view.dropPanel()->contentsRect().marginsRemoved(QMargins(6, 6, 6, 6));
        for (QAbstractButton *button : toolbar->buttonGroup()->findChildren<QAbstractButton *>()) {
            const QRect at(button->mapTo(fx.view.dropPanel(), QPoint(0, 0)), button->size());
            QVERIFY2(panel.contains(at), qPrintable(button->text()));
            // A button narrower than its size hint would have been squeezed to fit.
            QCOMPARE(button->width(), button->sizeHint().width());
        }
        // With room, the title is whole again.
        fx.view.resize(1600, ContentView::minimumHeight);
        QTRY_COMPARE_WITH_TIMEOUT(toolbar->title()->shownText(), toolbar->title()->text(), Waits::hangMs);
    }

    void selectAllOfTenThousandDoesNotStall()
    {
        PanelFixture fx;
        fx.addSyntheticClips(10000);
        // Lets the work from adding the clips settle before the watchdog starts, so that work is
        // not counted against the click.
        QTest::qWait(50);
        StallWatchdog watchdog;
        watchdog.start();
        QVERIFY(fx.click(QStringLiteral("selectAllButton")));
        StallWatchdog::turnFor(200);
        watchdog.stop();
        // Every one of the 10000 synthetic clips ends up selected.
        QCOMPARE(fx.store().selectedIDs().size(), 10000);
        QCOMPARE(fx.view.footerBarView()->countLabel()->text(), QStringLiteral("10000 selected \u00B7 10000 total"));
        // On failure, the busiest gap the watchdog recorded becomes the message.
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(ClipToolbarTest)
#include "tst_ClipToolbar.moc"
