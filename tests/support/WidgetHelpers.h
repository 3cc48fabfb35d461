#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// Finding and pressing widgets the way a user sees them, for window tests.
namespace WidgetHelpers {

// The descendant with that object name, or null.
QWidget *findByName(QWidget *root, const QString &objectName);

template <typename T>
T *findByName(QWidget *root, const QString &objectName)
{
    return qobject_cast<T *>(findByName(root, objectName));
}

// The first button under root whose text (mnemonic "&" removed) reads text, visible or not.
QAbstractButton *findButtonByText(QWidget *root, const QString &text);

// Clicks the button that reads text with the mouse; false when there is none or it is hidden.
bool clickButtonByText(QWidget *root, const QString &text);

// Whether widget would be on screen with root shown: it and every ancestor up to root are shown.
bool isShownIn(const QWidget *widget, const QWidget *root);

// Calls answer with the next modal widget that opens (a message box, a dialog), from the event
// loop; for answering a modal box that the code under test runs with exec().
void onNextModal(std::function<void(QWidget *modal)> answer);

// The widget painted on its own over a solid background, at one pixel per point.
QImage render(QWidget *widget, const QColor &background = Qt::black);

} // namespace WidgetHelpers
