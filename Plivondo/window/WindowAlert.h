#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

// A window-level alert: a title, a message and its buttons, the last one the default and the
// one Escape picks. How it is shown is a runner so that tests can answer without a modal loop.
struct WindowAlert
{
    QString title;
    QString message;
    QStringList buttons;

    // Shows the alert modally over parent and returns the index of the button pressed.
    using Runner = std::function<int(QWidget *parent, const WindowAlert &alert)>;

    static const WindowAlert &noClipsSelected();
    static const WindowAlert &autoModeActive();

    // The message box the default runner shows; the caller owns it.
    static QMessageBox *makeMessageBox(const WindowAlert &alert, QWidget *parent);
    static int runModal(QWidget *parent, const WindowAlert &alert);
};
