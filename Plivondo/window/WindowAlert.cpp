#include "WindowAlert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {
constexpr const char *buttonIndexProperty = "plivondoAlertButton";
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
    QPushButton *last = nullptr;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        last = box->addButton(alert.buttons[i],
                              alert.buttons.size() == 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        last->setProperty(buttonIndexProperty, int(i));
    }
    if (last) {
        box->setDefaultButton(last);
        box->setEscapeButton(last);
    }
    return box;
}

int WindowAlert::runModal(QWidget *parent, const WindowAlert &alert)
{
    std::unique_ptr<QMessageBox> box(makeMessageBox(alert, parent));
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    return clicked ? clicked->property(buttonIndexProperty).toInt() : int(alert.buttons.size()) - 1;
}
