#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A window-level alert: a title, a message and its buttons. One button is the safe one: the
// default, the one Escape picks and the answer when the box is closed without a click. It is
// the last button of an ordinary alert and "Cancel" (the first) of a confirmation that changes
// files, so that Return or Escape never changes a name on disk. How it is shown is a runner so
// that tests can answer without a modal loop.
struct WindowAlert
{
    QString title;
    QString message;
    QStringList buttons;
    // The index of the safe button; -1 means the last.
    int safeButton = -1;

    int safeIndex() const { return safeButton >= 0 ? safeButton : int(buttons.size()) - 1; }

    // Shows the alert modally over parent and returns the index of the button pressed.
    using Runner = std::function<int(QWidget *parent, const WindowAlert &alert)>;

    static const WindowAlert &noClipsSelected();
    static const WindowAlert &autoModeActive();
    // The clip toolbar's confirmations: "Cancel" and then the button that changes files.
    static const WindowAlert &removePrefixConfirmation();
    static const WindowAlert &removeSuffixConfirmation();
    static const WindowAlert &restoreConfirmation();

    // The message box the default runner shows; the caller owns it.
    static QMessageBox *makeMessageBox(const WindowAlert &alert, QWidget *parent);
    // A box whose headline is bold and whose explanation below it is plain text, whatever names
    // it holds; modal to parent's window, or to the application without one. No buttons yet.
    static QMessageBox *makeHeadlinedBox(QMessageBox::Icon icon, const QString &headline, const QString &explanation,
                                         QWidget *parent);
    static int runModal(QWidget *parent, const WindowAlert &alert);
};
