#pragma once

#include "PaintedItemAccessible.h"

// A painted item that is a cell of its view's table: its row stands for one selectable thing
// (a clip), so the cell is selected exactly when its row is. The view's interface is the table.
class PaintedCellAccessible : public PaintedItemAccessible, public QAccessibleTableCellInterface
{
public:
    using PaintedItemAccessible::PaintedItemAccessible;

    void *interface_cast(QAccessible::InterfaceType type) override;

    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

protected:
    // Selectable, selected as its row is, off screen outside the viewport; invalid once gone.
    QAccessible::State cellState(const QWidget *viewport, const QRect &shown) const;
};
