#pragma once

#include "PaintedItems.h"
#include "RowSelectionTable.h"

#include <QAccessibleWidget>
#include <QPair>
#include <QSet>
#include <QUuid>

class ListModeView;
class ListRowsView;

// What assistive technology sees of list mode: one table, as Qt shows its own table views. Its
// children are the column headers "NAME" to "EXT" as painted, then, row by row, one cell per text
// column holding the text the row paints. A row is selected as a click selects it, and the
// table's selection is the store's. The header and the rows are its parts, not children of their
// own; nothing is made per cell until a client asks for it.
class ListModeAccessible : public QAccessibleWidget, public RowSelectionTable
{
public:
    explicit ListModeAccessible(ListModeView *view);

    // Makes list-mode views answer with this interface.
    static void install();
    // What assistive technology is told when the list's rows or its selection change.
    static void rowsChanged(ListRowsView *rows);
    static void selectionChanged(ListRowsView *rows, const QSet<QUuid> &before);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QList<int> selectedRows() const override;
    bool isRowSelected(int row) const override;

    // The header of a table column (0 for "NAME").
    QAccessibleInterface *columnHeader(int column) const;

protected:
    bool setRowSelected(int row, bool selected) override;

private:
    ListModeView *view() const;
    ListRowsView *rows() const;
    QAccessibleInterface *cell(const QUuid &clipID, int column) const;
    // After a new clip list: deletes the cells of clips that have left.
    void dropDeparted() const;

    mutable PaintedItems<int> m_headers;
    mutable PaintedItems<QPair<QUuid, int>> m_cells;
    mutable quint64 m_seenGeneration = 0;
};
