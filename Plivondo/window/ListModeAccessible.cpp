/*
 * Exposes list mode as an accessible table. Its children are tableColumns headers followed by
 * cells in row-major order, where a cell's index is tableColumns * (1 + row) + column. Header and
 * cell interfaces are made only on request and cached in PaintedItems, keyed by column or by clip
 * ID and column, so a cell follows its clip when rows move. Cells read everything live from
 * ListRowsView: their row through rowOf, their text through ClipListRowView, their place from
 * rowFrame less the scroll. Row selection goes through tapRow, the same path a click takes.
 */
#include "ListModeAccessible.h"

#include "AccessibleFactory.h"
#include "AccessibleNotice.h"
#include "ClipListHeaderView.h"
#include "ClipListRowView.h"
#include "ListModeView.h"
#include "ListRowsView.h"
#include "PaintedCellAccessible.h"

namespace {

// Table columns count the text columns only: 0 is "NAME", 11 is "EXT".
constexpr int firstTextColumn = ListColumnWidths::name;
constexpr int tableColumns = ListColumnWidths::ext - ListColumnWidths::name + 1;

// The table column is shifted to a widths index by adding firstTextColumn. toAlignedRect rounds
// outward, so the rectangle covers the whole painted span.
QRect columnSpan(const ListColumnWidths &widths, int column, const QRectF &row)
{
    const int c = firstTextColumn + column;
    return QRectF(row.left() + widths.left(c), row.top(), widths[c], row.height()).toAlignedRect();
}

// The table column at x of a row, or -1.
int columnAt(const ListColumnWidths &widths, qreal x)
{
    // Each column spans the half-open range [left, left + width). A point on a boundary therefore
    // belongs to the column on its right, and an x in the thumbnail column or past the last column
    // gives -1.
    for (int column = 0; column < tableColumns; ++column) {
        const int c = firstTextColumn + column;
        if (x >= widths.left(c) && x < widths.left(c) + widths[c])
            return column;
    }
    return -1;
}

// A column title as the header paints it.
class ColumnHeaderAccessible : public PaintedItemAccessible
{
public:
    ColumnHeaderAccessible(ListModeView *view, int column) : PaintedItemAccessible(view), m_column(column) {}

    bool isValid() const override { return view() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ClipListHeaderView::title(firstTextColumn + m_column) : QString();
    }
    QRect rect() const override
    {
        if (!view())
            return {};
        const ClipListHeaderView *header = static_cast<ListModeView *>(view())->header();
        // titleRect is in header coordinates, so the header is what onScreen maps from.
        return onScreen(header, header->titleRect(firstTextColumn + m_column).toAlignedRect());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        return s;
    }

    int column() const { return m_column; }

private:
    int m_column;
};

// One text of one row, found by its clip wherever the row has moved to.
class ListCellAccessible : public PaintedCellAccessible
{
public:
    ListCellAccessible(ListModeView *view, const QUuid &clipID, int column)
        : PaintedCellAccessible(view), m_clipID(clipID), m_column(column)
    {
    }

    // A cell whose clip has left the list reports invalid instead of showing some other clip's
    // text.
    bool isValid() const override { return row() >= 0; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override
    {
        const int at = row();
        if (at < 0 || t != QAccessible::Name)
            return {};
        // at has been checked to be non-negative, so at() stays in range.
        return ClipListRowView::columnText(rows()->clips().at(at), firstTextColumn + m_column);
    }
    QRect rect() const override
    {
        const int at = row();
        return at < 0 ? QRect() : onScreen(rows()->viewport(), shown(at));
    }
    QAccessible::State state() const override
    {
        const int at = row();
        return cellState(at < 0 ? nullptr : rows()->viewport(), at < 0 ? QRect() : shown(at));
    }
    QStringList actionNames() const override { return {toggleAction()}; }

    // Selection is looked up by clip ID, so it stays right after the rows are reordered.
    bool isSelected() const override { return rows() && rows()->selectedIDs().contains(m_clipID); }
    int rowIndex() const override { return row(); }
    int columnIndex() const override { return m_column; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Headers are reached through the parent only when that parent is the table; any other
        // parent gives an empty list.
        const auto *table = dynamic_cast<const ListModeAccessible *>(parent());
        return table ? QList<QAccessibleInterface *>{table->columnHeader(m_column)} : QList<QAccessibleInterface *>{};
    }

    QPair<QUuid, int> key() const { return {m_clipID, m_column}; }

protected:
    // Every action name taps the row. tapRow emits only while the clip is still listed.
    void perform(const QString &) override { rows()->tapRow(m_clipID); }

private:
    ListRowsView *rows() const { return view() ? static_cast<ListModeView *>(view())->rows() : nullptr; }
    int row() const { return rows() ? rows()->rowOf(m_clipID) : -1; }
    // The cell in the rows' viewport coordinates.
    QRect shown(int at) const
    {
        // rowFrame is in content coordinates; subtracting the scroll offset moves it into the
        // viewport.
        return columnSpan(rows()->widths(), m_column, rows()->rowFrame(at).translated(0, -rows()->scrollOffset()));
    }

    QUuid m_clipID;
    int m_column;
};

ListModeAccessible *tableOf(ListRowsView *rows)
{
    // The rows' parent is the list view. The dynamic_cast gives null if some other interface
    // answers for that view.
    auto *view = qobject_cast<ListModeView *>(rows->parentWidget());
    return view ? dynamic_cast<ListModeAccessible *>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

} // namespace

ListModeAccessible::ListModeAccessible(ListModeView *view) : QAccessibleWidget(view, QAccessible::Table) {}

void ListModeAccessible::install()
{
    installAccessibleFactory<ListModeView, ListModeAccessible>();
}

void ListModeAccessible::rowsChanged(ListRowsView *rows)
{
    // The rows are the table's children, and the table is the view that holds them.
    AccessibleNotice::rowsReplaced(qobject_cast<ListModeView *>(rows->parentWidget()));
}

void ListModeAccessible::selectionChanged(ListRowsView *rows, const QSet<QUuid> &before)
{
    // With no assistive client active, no notification work is done.
    if (!QAccessible::isActive())
        return;
    if (ListModeAccessible *table = tableOf(rows)) {
        const QSet<QUuid> &now = rows->selectedIDs();
        // Both tests look at the clip ID only, so every cell of a row changes selection together.
        table->m_cells.notifySelection([&](const QPair<QUuid, int> &key) { return before.contains(key.first); },
                                       [&](const QPair<QUuid, int> &key) { return now.contains(key.first); });
    }
}

ListModeView *ListModeAccessible::view() const
{
    return static_cast<ListModeView *>(widget());
}

ListRowsView *ListModeAccessible::rows() const
{
    return view()->rows();
}

void *ListModeAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // This cast is how Qt clients reach the table interface.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ListModeAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Rows are selected one by one through tapRow, so the table is flagged as multi-selectable.
    s.multiSelectable = true;
    return s;
}

QAccessibleInterface *ListModeAccessible::columnHeader(int column) const
{
    if (column < 0 || column >= tableColumns)
        return nullptr;
    // The factory runs only the first time a column is asked for; later calls return the cached
    // interface.
    return m_headers.item(column, [&] { return new ColumnHeaderAccessible(view(), column); });
}

QAccessibleInterface *ListModeAccessible::cell(const QUuid &clipID, int column) const
{
    return m_cells.item({clipID, column}, [&] { return new ListCellAccessible(view(), clipID, column); });
}

void ListModeAccessible::dropDeparted() const
{
    // Comparing generations makes the prune run once per clip list instead of on every cellAt.
    if (rows()->clipsGeneration() == m_seenGeneration)
        return;
    m_seenGeneration = rows()->clipsGeneration();
    // Only cells whose clip still has a row are kept.
    m_cells.prune([&](const QPair<QUuid, int> &key) { return rows()->rowOf(key.first) >= 0; });
}

int ListModeAccessible::childCount() const
{
    // With 12 table columns and 3 clips this gives 12 * (1 + 3) = 48 children.
    return tableColumns * (1 + rowCount());
}

QAccessibleInterface *ListModeAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index < tableColumns)
        return columnHeader(index);
    // With 12 columns, index 26 maps to row 26 / 12 − 1 = 1 and column 26 % 12 = 2.
    return cellAt(index / tableColumns - 1, index % tableColumns);
}

int ListModeAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const auto *header = dynamic_cast<const ColumnHeaderAccessible *>(child))
        return m_headers.isItemOf(header->column(), child) ? header->column() : -1;
    if (const auto *c = dynamic_cast<const ListCellAccessible *>(child)) {
        const int row = m_cells.isItemOf(c->key(), child) ? c->rowIndex() : -1;
        // A cell whose clip has left the list has row -1 and is not counted as a child.
        return row < 0 ? -1 : tableColumns * (1 + row) + c->columnIndex();
    }
    return -1;
}

QAccessibleInterface *ListModeAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    const ClipListHeaderView *header = view()->header();
    const QPoint inHeader = header->mapFromGlobal(global);
    // The header is tested first, in its own coordinates, so a point over it never reaches the
    // rows.
    if (header->rect().contains(inHeader)) {
        const int column = columnAt(header->widths(), inHeader.x());
        return column < 0 ? nullptr : columnHeader(column);
    }
    const QWidget *viewport = rows()->viewport();
    const QPoint local = viewport->mapFromGlobal(global);
    if (!viewport->rect().contains(local))
        return nullptr;
    // rowAt needs content coordinates, while the column uses the viewport x because the rows never
    // scroll sideways.
    const int row = rows()->rowAt(rows()->contentPoint(local));
    const int column = row < 0 ? -1 : columnAt(rows()->widths(), local.x());
    return column < 0 ? nullptr : cellAt(row, column);
}

QAccessibleInterface *ListModeAccessible::cellAt(int row, int column) const
{
    // Bounds are checked before dropDeparted, so a bad index does no pruning.
    if (row < 0 || row >= rowCount() || column < 0 || column >= tableColumns)
        return nullptr;
    // Departed cells are pruned before a new one is handed out, so the cache does not keep cells
    // of clips that have left.
    dropDeparted();
    return cell(rows()->clips().at(row).id, column);
}

int ListModeAccessible::columnCount() const
{
    return tableColumns;
}

int ListModeAccessible::rowCount() const
{
    return int(rows()->clips().size());
}

QString ListModeAccessible::columnDescription(int column) const
{
    return ClipListHeaderView::title(firstTextColumn + column);
}

QList<int> ListModeAccessible::selectedRows() const
{
    return rowsOf(rows()->selectedIDs(), [&](const QUuid &id) { return rows()->rowOf(id); });
}

bool ListModeAccessible::isRowSelected(int row) const
{
    // The range is checked before at() is called.
    return row >= 0 && row < rowCount() && rows()->selectedIDs().contains(rows()->clips().at(row).id);
}

bool ListModeAccessible::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return false;
    // A tap toggles the row, so tapRow is called only when the state differs. The call returns
    // true even when nothing changes.
    if (isRowSelected(row) != selected)
        rows()->tapRow(rows()->clips().at(row).id);
    return true;
}
