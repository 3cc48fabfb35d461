#pragma once

#include "PaintedItemAccessible.h"

// A button that a view paints: its one action is a press, which does what a click does.
class PaintedButtonAccessible : public PaintedItemAccessible
{
public:
    using PaintedItemAccessible::PaintedItemAccessible;

    QAccessible::Role role() const override { return QAccessible::Button; }
    QStringList actionNames() const override { return {pressAction()}; }

protected:
    virtual void press() = 0;
    void perform(const QString &) override { press(); }
};
