#include "DropPanelAccessible.h"

#include "AccessibleFactory.h"
#include "DropPanel.h"

DropPanelAccessible::DropPanelAccessible(DropPanel *panel) : QAccessibleWidget(panel, QAccessible::Grouping) {}

void DropPanelAccessible::install()
{
    installAccessibleFactory<DropPanel, DropPanelAccessible>();
}

QStringList DropPanelAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void DropPanelAccessible::doAction(const QString &name)
{
    // The tap may run the open panel modally: the caller is answered first, and a panel that
    // is gone by then is not tapped.
    if (name == pressAction())
        QMetaObject::invokeMethod(static_cast<DropPanel *>(widget()), &DropPanel::tap, Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(name);
}
