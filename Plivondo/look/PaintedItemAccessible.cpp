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
    if (!m_view || !isValid() || !actionNames().contains(name))
        return;
    // The caller (a screen reader, waiting for its answer) is answered first: the work runs from
    // the event loop, as Qt's own buttons do it, since an action may open a modal window. By then
    // the item may be deleted or no longer shown, so it is found again by its id and asked anew.
    const QAccessible::Id id = QAccessible::uniqueId(this);
    QMetaObject::invokeMethod(
        m_view.data(),
        [id, name] {
            auto *item = dynamic_cast<PaintedItemAccessible *>(QAccessible::accessibleInterface(id));
            if (item && item->m_view && item->isValid())
                item->perform(name);
        },
        Qt::QueuedConnection);
}

QRect PaintedItemAccessible::onScreen(const QWidget *viewport, const QRect &shown)
{
    return QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}
