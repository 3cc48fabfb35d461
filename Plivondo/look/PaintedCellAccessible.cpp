/*
 * Adds the table-cell interface to a painted item. It builds a cell's state from the item's
 * validity, its row's selection, and whether its rectangle meets the viewport.
 */
#include "PaintedCellAccessible.h"

void *PaintedCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return PaintedItemAccessible::interface_cast(type);
}

QAccessible::State PaintedCellAccessible::cellState(const QWidget *viewport, const QRect &shown) const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.selected = isSelected();
    // A cell that is only partly scrolled out still counts as on screen.
    s.offscreen = !viewport->rect().intersects(shown);
    return s;
}
