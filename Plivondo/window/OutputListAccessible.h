#pragma once

#include "PaintedItems.h"
#include "PaintedViewAccessible.h"

#include <QUuid>

class OutputListView;

// What assistive technology sees of the output list: besides its scroll bar, each row's
// "Restore" as a button, described by the row's old and new name. The rows are painted, so their
// buttons are offered here instead of being widgets of their own.
class OutputListAccessible : public PaintedViewAccessible
{
public:
    explicit OutputListAccessible(OutputListView *list);

    // Makes output lists answer with this interface.
    static void install();

protected:
    int paintedCount() const override;
    QAccessibleInterface *paintedChild(int index) const override;
    std::optional<int> paintedIndexOf(const QAccessibleInterface *child) const override;

private:
    OutputListView *list() const;

    mutable PaintedItems<QUuid> m_restores;
};
