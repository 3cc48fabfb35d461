#include "PaintedItemAccessible.h"

#include <QWindow>

QWindow *PaintedItemAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PaintedItemAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_view.data());
}

void *PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface && !actionNames().isEmpty())
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

void PaintedItemAccessible::doAction(const QString &name)
{
    if (m_view && isValid() && actionNames().contains(name))
        perform(name);
}

QRect PaintedItemAccessible::onScreen(const QWidget *viewport, const QRect &shown)
{
    return QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}
