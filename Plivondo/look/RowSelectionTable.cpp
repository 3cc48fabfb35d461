/*
 * Lists the selected cells as every column of each selected row, row by row, skipping any cell the
 * subclass does not return.
 */
#include "RowSelectionTable.h"

QList<QAccessibleInterface *> RowSelectionTable::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const int columns = columnCount();
    for (const int row : selectedRows()) {
        for (int column = 0; column < columns; ++column) {
            if (QAccessibleInterface *cell = cellAt(row, column))
                cells.append(cell);
        }
    }
    return cells;
}
