/*
 * Each notice builds its event on the stack and passes it to QAccessible only for a non-null
 * object while a client is active.
 */
#include "AccessibleNotice.h"

#include <QAccessible>

namespace AccessibleNotice {

void childrenChanged(QObject *view)
{
    if (!view || !QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void rowsReplaced(QObject *table)
{
    if (!table || !QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(table, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

} // namespace AccessibleNotice
