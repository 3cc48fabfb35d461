/*
 * Keeps the program's fixed alerts and turns any alert into a message box. Each fixed alert is a
 * function-local static, built on first use and returned by reference for the life of the program.
 * makeMessageBox tags every button with its index in alert.buttons. runModal reads that tag back
 * from the clicked button and falls back to the safe index when no button was clicked.
 */
#include "WindowAlert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {
// The dynamic property that makeMessageBox sets on each button and runModal reads back.
constexpr const char *buttonIndexProperty = "plivondoAlertButton";

// A confirmation before files change: "Cancel" first and safe, then the button that acts.
WindowAlert confirmation(const QString &title, const QString &message, const QString &confirm)
{
    // A safeButton of 0 makes "Cancel" the safe answer, and the confirming button sits at index 1.
    return {title, message, {QStringLiteral("Cancel"), confirm}, 0};
}
} // namespace

const WindowAlert &WindowAlert::noClipsSelected()
{
    static const WindowAlert alert{QStringLiteral("No Clips Selected"),
                                   QStringLiteral("Please select one or more clips before applying tags."),
                                   {QStringLiteral("OK")}};
    return alert;
}

const WindowAlert &WindowAlert::autoModeActive()
{
    static const WindowAlert alert{
        QStringLiteral("Auto-Mode Active"),
        QStringLiteral("Auto-Mode accepts folders only. Turn off Auto-Mode to import individual files."),
        {QStringLiteral("OK")}};
    return alert;
}

const WindowAlert &WindowAlert::removePrefixConfirmation()
{
    static const WindowAlert alert = confirmation(
        QStringLiteral("Remove Prefix"),
        QStringLiteral("You are about to remove the prefix from the selected files on disk. If a file was not renamed "
                       "by Plivondo, this could damage the filename. Are you sure?"),
        QStringLiteral("Remove"));
    return alert;
}

const WindowAlert &WindowAlert::removeSuffixConfirmation()
{
    static const WindowAlert alert = confirmation(
        QStringLiteral("Remove Suffix"),
        QStringLiteral("You are about to remove the suffix from the selected files on disk. If a file was not renamed "
                       "by Plivondo, this could damage the filename. Are you sure?"),
        QStringLiteral("Remove"));
    return alert;
}

const WindowAlert &WindowAlert::restoreConfirmation()
{
    static const WindowAlert alert = confirmation(
        QStringLiteral("Restore Original Name"),
        QStringLiteral("You are about to change the name back to the original camera name. If this file was not "
                       "renamed by Plivondo you could damage the filename by mistake. Are you sure you want to restore "
                       "to the original name that Plivondo altered?"),
        QStringLiteral("Restore"));
    return alert;
}

QMessageBox *WindowAlert::makeHeadlinedBox(QMessageBox::Icon icon, const QString &headline,
                                           const QString &explanation, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    // With no parent there is no window to block, so the whole application is blocked instead.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(icon);
    box->setWindowTitle(headline);
    box->setTextFormat(Qt::PlainText);
    box->setText(headline);
    box->setInformativeText(explanation);
    // Explanations name files and folders from outside: shown as written, never read as markup
    // (the box's own text format does not reach this label).
    if (auto *details = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        details->setTextFormat(Qt::PlainText);
    // The headline reads as such, the explanation below it.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return box;
}

QMessageBox *WindowAlert::makeMessageBox(const WindowAlert &alert, QWidget *parent)
{
    QMessageBox *box = makeHeadlinedBox(QMessageBox::Warning, alert.title, alert.message, parent);
    QPushButton *safe = nullptr;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        // A lone button gets RejectRole, so Escape and closing the box answer with it. With
        // several buttons, all get ActionRole, and the safe one is chosen explicitly below rather
        // than by role.
        QPushButton *button = box->addButton(
            alert.buttons[i], alert.buttons.size() == 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        button->setProperty(buttonIndexProperty, int(i));
        // For a one-button alert, safeIndex is 1 - 1 = 0. With no buttons it is -1, nothing
        // matches, and the box gets no default or escape button.
        if (i == alert.safeIndex())
            safe = button;
    }
    if (safe) {
        box->setDefaultButton(safe);
        // Also what closing the box answers.
        box->setEscapeButton(safe);
    }
    return box;
}

int WindowAlert::runModal(QWidget *parent, const WindowAlert &alert)
{
    // The caller owns the box, so it is deleted when runModal returns instead of living on as a
    // child of parent.
    std::unique_ptr<QMessageBox> box(makeMessageBox(alert, parent));
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    // A closed confirmation answers 0, which is "Cancel".
    return clicked ? clicked->property(buttonIndexProperty).toInt() : alert.safeIndex();
}
