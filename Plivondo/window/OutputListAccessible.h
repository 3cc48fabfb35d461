#pragma once

#include "PaintedButtonAccessible.h"
#include "PaintedItems.h"

#include <QAccessibleWidget>
#include <QUuid>

class OutputListView;

// What assistive technology sees of the output list: besides its scroll bar, each row's
// "Restore" as a button, described by the row's old and new name. The rows are painted, so their
// buttons are offered here instead of being widgets of their own.
class OutputListAccessible : public QAccessibleWidget
{
public:
    explicit OutputListAccessible(OutputListView *list);

    // Makes output lists answer with this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    OutputListView *list() const;

    mutable PaintedItems<QUuid> m_restores;
};
