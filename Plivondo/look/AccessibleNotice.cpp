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

} // namespace AccessibleNotice
