#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>

// Makes widgets of class View answer assistive technology with Interface, made from the widget.
// Install before the first widget is asked for its interface: Qt keeps the one it hands out.
template <typename View, typename Interface>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className == QLatin1String(View::staticMetaObject.className()) && object && object->isWidgetType())
                return new Interface(static_cast<View *>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
