#pragma once

#include "PaintedItems.h"
#include "PaintedViewAccessible.h"
#include "RowSelectionTable.h"

#include <QSet>
#include <QString>
#include <QUuid>

class ClipGridView;

// What assistive technology sees of the grid, in the order it is painted: each folder's header as
// a button, named by the folder's label and described by its counts, that collapses or expands
// the folder; after it the folder's cards as selectable items named by their file; then the
// scroll bars. The cards are also the rows of a one-column table whose selection is the store's
// (what Qt's own list views offer for theirs), so a client reads and changes the selection a
// click changes. Nothing is made per card until a client asks for it.
class ClipGridAccessible : public PaintedViewAccessible, public RowSelectionTable
{
public:
    // The card actions besides the toggle a click does.
    static const QString &quickLookAction();
    static const QString &revealAction();

    explicit ClipGridAccessible(ClipGridView *grid);
    ~ClipGridAccessible() override;

    // Makes the grid answer with this interface.
    static void install();
    // What assistive technology is told when the grid's selection changes.
    static void selectionChanged(ClipGridView *grid, const QSet<QUuid> &before);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedRows() const override;
    bool isRowSelected(int row) const override;

protected:
    int paintedCount() const override;
    QAccessibleInterface *paintedChild(int index) const override;
    std::optional<int> paintedIndexOf(const QAccessibleInterface *child) const override;
    bool setRowSelected(int row, bool selected) override;

private:
    ClipGridView *grid() const;
    QAccessibleInterface *header(const QString &folder) const;
    QAccessibleInterface *card(const QUuid &clipID) const;
    // After the rows were rebuilt: deletes the items of folders and clips that have left.
    void dropDeparted() const;

    mutable PaintedItems<QString> m_headers;
    mutable PaintedItems<QUuid> m_cards;
    mutable quint64 m_seenGeneration = 0;
};
