#include "WindowAlert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {
constexpr const char *buttonIndexProperty = "plivondoAlertButton";

// A confirmation before files change: "Cancel" first and safe, then the button that acts.
WindowAlert confirmation(const QString &title, const QString &message, const QString &confirm)
{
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

QMessageBox *WindowAlert::makeMessageBox(const WindowAlert &alert, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(alert.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // The title reads as the alert's headline, the message below it as the explanation.
    if (auto *headline = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = headline->font();
        font.setBold(true);
        headline->setFont(font);
    }
    QPushButton *safe = nullptr;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QPushButton *button = box->addButton(
            alert.buttons[i], alert.buttons.size() == 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        button->setProperty(buttonIndexProperty, int(i));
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
    std::unique_ptr<QMessageBox> box(makeMessageBox(alert, parent));
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    return clicked ? clicked->property(buttonIndexProperty).toInt() : alert.safeIndex();
}
