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
    if (name == pressAction())
        static_cast<DropPanel *>(widget())->tap();
    else
        QAccessibleWidget::doAction(name);
}
