#pragma once

#include <QAccessibleWidget>

class SplitterHandle;

// What assistive technology sees of the grip under the clip panel: a separator whose value is the
// panel's height, which a client may set within the same bounds a drag keeps to.
class SplitterHandleAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SplitterHandleAccessible(SplitterHandle *handle);

    // Makes splitter grips answer with this interface.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1.0; }

private:
    SplitterHandle *handle() const;
};
