/*
 * Presents a SplitterHandle to assistive technology as a separator with a value interface. Reads
 * return the handle's stored value and range. A write does not set the value; it goes through
 * requestValue, so the window decides what the value becomes.
 */
#include "SplitterHandleAccessible.h"

#include "AccessibleFactory.h"
#include "SplitterHandle.h"

#include <cmath>

SplitterHandleAccessible::SplitterHandleAccessible(SplitterHandle *handle)
    : QAccessibleWidget(handle, QAccessible::Separator)
{
}

void SplitterHandleAccessible::install()
{
    installAccessibleFactory<SplitterHandle, SplitterHandleAccessible>();
}

SplitterHandle *SplitterHandleAccessible::handle() const
{
    // The widget is the SplitterHandle passed to the constructor, which makes the downcast valid.
    return static_cast<SplitterHandle *>(widget());
}

void *SplitterHandleAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the value interface is added here; every other interface type comes from the base
    // class.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SplitterHandleAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return QString::number(handle()->value());
    return QAccessibleWidget::text(t);
}

QVariant SplitterHandleAccessible::currentValue() const
{
    return handle()->value();
}

void SplitterHandleAccessible::setCurrentValue(const QVariant &value)
{
    bool ok = false;
    const qreal asked = value.toReal(&ok);
    // A value that does not convert to a number, or that converts to NaN or infinity, is dropped
    // without a request.
    if (ok && std::isfinite(asked))
        handle()->requestValue(asked);
}

QVariant SplitterHandleAccessible::maximumValue() const
{
    return handle()->maximum();
}

QVariant SplitterHandleAccessible::minimumValue() const
{
    return handle()->minimum();
}
