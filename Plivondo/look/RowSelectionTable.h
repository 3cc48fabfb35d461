#pragma once

#include <QAccessible>
#include <QAccessibleInterface>

#include <algorithm>

// The table side of a painted view whose rows are what the user selects (clips), so that
// assistive technology reads and changes the same selection a click does: a row is selected or
// not as a whole, columns never are. A subclass answers for its rows and cells and says how a
// row is selected.
class RowSelectionTable : public QAccessibleTableInterface
{
public:
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }

    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface *> selectedCells() const override;
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    int selectedRowCount() const override { return int(selectedRows().size()); }

    // A row outside the table, or one already as asked, changes nothing.
    bool selectRow(int row) override { return setRowSelected(row, true); }
    bool unselectRow(int row) override { return setRowSelected(row, false); }

    void modelChange(QAccessibleTableModelChangeEvent *) override {}

protected:
    // Makes the row selected or not, by what a click on it does; false outside the table.
    virtual bool setRowSelected(int row, bool selected) = 0;

    // The rows of the selected things that have one (rowOf gives -1 for the others), in order.
    template <typename Selection, typename RowOf>
    static QList<int> rowsOf(const Selection &selection, RowOf rowOf)
    {
        QList<int> rows;
        for (const auto &selected : selection) {
            const int row = rowOf(selected);
            if (row >= 0)
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};
