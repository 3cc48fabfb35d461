/*
 * Implements StoreDialogs with modal Qt dialogs over the window passed in at construction. Each
 * make* factory builds a configured dialog without running it and hands ownership to the caller.
 * The ask, choose and show methods wrap one of these in a unique_ptr, run it with exec, and turn
 * the outcome into the store's answer. The "Choose Location..." text lives in a single constant
 * because the answer is read by comparing the clicked button's text with it.
 */
#include "QtStoreDialogs.h"

#include "WindowAlert.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

constexpr const char *chooseLocationText = "Choose Location...";

} // namespace

QMessageBox *QtStoreDialogs::makeReportLocationBox(const QString &folderPath, QWidget *parent)
{
    QMessageBox *box = WindowAlert::makeHeadlinedBox(
        QMessageBox::Warning, QStringLiteral("Could not write report"),
        QStringLiteral("Plivondo couldn't write the rename report to ") + folderPath
            + QStringLiteral(". Please choose a different location."),
        parent);
    // One role for both, so that every platform layout keeps them in this order.
    QPushButton *choose = box->addButton(QString::fromLatin1(chooseLocationText), QMessageBox::ActionRole);
    // Making Cancel the escape button turns Escape into a click on Cancel.
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    box->setDefaultButton(choose);
    box->setEscapeButton(cancel);
    return box;
}

QFileDialog *QtStoreDialogs::makeReportSaveDialog(const QString &suggestedName, QWidget *parent)
{
    auto *dialog = new QFileDialog(parent);
    // The dialog is window-modal when it has a parent and application-modal when it has none.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Comma-separated text (*.csv)"));
    // A name typed without an extension gets ".csv" appended.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(suggestedName);
    return dialog;
}

QMessageBox *QtStoreDialogs::makeAlertBox(const QString &message, const QString &informativeText, QWidget *parent)
{
    // A report that could not be saved anywhere is lost: that one reads as critical.
    const QMessageBox::Icon icon =
        message == QLatin1String("Save failed") ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox *box = WindowAlert::makeHeadlinedBox(icon, message, informativeText, parent);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

StoreDialogs::ReportAnswer QtStoreDialogs::askReportLocation(const QString &folderPath)
{
    std::unique_ptr<QMessageBox> box(makeReportLocationBox(folderPath, m_window));
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    // Any outcome other than a click on the choose button is read as cancel, including the case
    // where no button was clicked.
    return clicked && clicked->text() == QLatin1String(chooseLocationText) ? ReportAnswer::chooseLocation
                                                                             : ReportAnswer::cancel;
}

QString QtStoreDialogs::chooseReportSavePath(const QString &suggestedName)
{
    std::unique_ptr<QFileDialog> dialog(makeReportSaveDialog(suggestedName, m_window));
    // A rejected dialog gives an empty path.
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string when nothing was selected.
    return dialog->selectedFiles().value(0);
}

void QtStoreDialogs::showAlert(const QString &message, const QString &informativeText)
{
    std::unique_ptr<QMessageBox> box(makeAlertBox(message, informativeText, m_window));
    box->exec();
}
