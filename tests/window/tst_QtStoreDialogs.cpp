/*
 * Checks the Qt report and alert dialogs. Each factory builds a box or save dialog with no parent,
 * and the tests read its icon, texts, buttons, filters and, once shown, the button layout and
 * accessible text. The answers test runs the blocking askReportLocation for real. It calls
 * pressInNextBox first, which queues a zero-delay timer; that timer fires inside the box's own
 * event loop, finds the active modal box and clicks a button by its visible text. buttonWithText
 * is shared by both paths.
 */
#include "QtStoreDialogs.h"
#include "support/WindowTestMain.h"

#include "support/Waits.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Finds a button by its visible text rather than its role, so the tests check the wording the user
// sees. Returns null when no button has that text, or when the matching button is not a
// QPushButton.
QPushButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// Presses the button with `text` in the message box that opens next.
void pressInNextBox(const QString &text)
{
    // A zero-delay timer fires only when an event loop runs again. Here that is the loop of the
    // blocking call that opens the box, so this must be called before that call, never after it.
    QTimer::singleShot(0, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // QVERIFY inside a lambda returns only from the lambda: the failure is recorded, but the
        // blocking call is left waiting for a click.
        QVERIFY(box);
        QPushButton *button = buttonWithText(box, text);
        QVERIFY(button);
        button->click();
    });
}

} // namespace

class TestQtStoreDialogs : public QObject
{
    Q_OBJECT

private slots:
    void reportLocationBox()
    {
        std::unique_ptr<QMessageBox> box(QtStoreDialogs::makeReportLocationBox(QStringLiteral("/media/Card/Day2"), nullptr));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->text(), QStringLiteral("Could not write report"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Plivondo couldn't write the rename report to /media/Card/Day2. Please choose a "
                                "different location."));
        // Exactly two buttons, so no extra standard button slipped in beside Choose and Cancel.
        QCOMPARE(box->buttons().size(), 2);
        QPushButton *choose = buttonWithText(box.get(), QStringLiteral("Choose Location..."));
        QPushButton *cancel = buttonWithText(box.get(), QStringLiteral("Cancel"));
        QVERIFY(choose && cancel);
        QCOMPARE(box->defaultButton(), choose);
        QCOMPARE(box->escapeButton(), cancel);
        box->show();
        // Button positions are valid only once the box is shown and laid out, hence the wait
        // before comparing them.
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), Waits::hangMs));
        // Choose must sit left of Cancel: both points are mapped into the box's coordinates and
        // their x values compared.
        QVERIFY(choose->mapTo(box.get(), QPoint()).x() < cancel->mapTo(box.get(), QPoint()).x());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("answer");
        // The enum is stored as an int, so the data column needs no metatype for it; the test
        // compares both sides as int.
        QTest::newRow("choose") << "Choose Location..." << int(StoreDialogs::ReportAnswer::chooseLocation);
        QTest::newRow("cancel") << "Cancel" << int(StoreDialogs::ReportAnswer::cancel);
    }
    void answers()
    {
        QFETCH(QString, pressed);
        QFETCH(int, answer);
        QtStoreDialogs dialogs(nullptr);
        pressInNextBox(pressed);
        QCOMPARE(int(dialogs.askReportLocation(QStringLiteral("/x"))), answer);
    }

    void saveFailedIsCritical()
    {
        std::unique_ptr<QMessageBox> box(QtStoreDialogs::makeAlertBox(
            QStringLiteral("Save failed"), QStringLiteral("Could not save the report: Permission denied"), nullptr));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), QStringLiteral("Save failed"));
        QCOMPARE(box->informativeText(), QStringLiteral("Could not save the report: Permission denied"));
        // Only OK, with no Cancel or other standard button.
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // File and folder names come from outside: the boxes show them as written, one failure a
    // line, as a screen reader reads them too.
    void namesAreShownAsWritten_data()
    {
        QTest::addColumn<bool>("reportLocation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("report folder") << true << QStringLiteral("/media/<b>Day2</b>")
                                       << QStringLiteral("Plivondo couldn't write the rename report to "
                                                         "/media/<b>Day2</b>. Please choose a different location.");
        QTest::newRow("move failures") << false
                                       << QStringLiteral("<i>A001</i>.mov: File exists\nA&amp;002.mov: Permission denied")
                                       << QStringLiteral("<i>A001</i>.mov: File exists\nA&amp;002.mov: Permission denied");
    }

    void namesAreShownAsWritten()
    {
        QFETCH(bool, reportLocation);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        std::unique_ptr<QMessageBox> box(
            reportLocation ? QtStoreDialogs::makeReportLocationBox(name, nullptr)
                           : QtStoreDialogs::makeAlertBox(QStringLiteral("Some files couldn't be moved"), name, nullptr));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), Waits::hangMs));
        // The informative text's label is found by the object name Qt gives it inside QMessageBox.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(label);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        QVERIFY(read);
        // The accessible name must equal the raw string, so tags and entities stay literal. If
        // rendered as rich text, the name would read "Day2" without the <b> tags, and "A&002"
        // instead of "A&amp;002".
        QCOMPARE(read->text(QAccessible::Name), shown);
    }

    void savePanelForCommaSeparatedText()
    {
        std::unique_ptr<QFileDialog> dialog(
            QtStoreDialogs::makeReportSaveDialog(QStringLiteral("Day2_2024-05-01.csv"), nullptr));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // A single filter, so the save panel offers no other file types.
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Comma-separated text (*.csv)")});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("csv"));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(TestQtStoreDialogs)
#include "tst_QtStoreDialogs.moc"
