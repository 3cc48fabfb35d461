/*
 * Gives a painted button its window and parent from the view, and exposes only the action
 * interface. It maps a press action straight to press(), as long as the view still exists and the
 * item is valid.
 */
#include "PaintedButtonAccessible.h"

#include <QWindow>

QWindow *PaintedButtonAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PaintedButtonAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_view.data());
}

void *PaintedButtonAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

void PaintedButtonAccessible::doAction(const QString &name)
{
    if (name == pressAction() && m_view && isValid())
        press();
}

// Only the top-left corner needs mapping; the size carries over unchanged.
QRect PaintedButtonAccessible::onScreen(const QWidget *viewport, const QRect &shown)
{
    return QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}
