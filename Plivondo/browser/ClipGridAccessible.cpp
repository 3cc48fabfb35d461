/*
 * Exposes the clip grid as a flat child list in paint order: each folder group gives its header
 * button, then its shown cards, and child indexes are reckoned from the layout's groups. Header
 * and card items are cached by folder name and clip id, so an item keeps its identity as rows move
 * and reads the layout afresh on each question. Cached items of departed folders and clips are
 * deleted only when the layout's generation has changed. The shown cards are also the rows of a
 * one-column table whose selection is read from the grid and changed through clickCard.
 */
#include "ClipGridAccessible.h"

#include "AccessibleFactory.h"
#include "ClipGridView.h"
#include "ClipThumbView.h"
#include "PaintedButtonAccessible.h"
#include "PaintedCellAccessible.h"

#include <optional>

namespace {

// One folder header's collapse button.
class HeaderButtonAccessible : public PaintedButtonAccessible
{
public:
    HeaderButtonAccessible(ClipGridView *grid, const QString &folder) : PaintedButtonAccessible(grid), m_folder(folder)
    {
    }

    // Valid while the grid still has a header state for the folder.
    bool isValid() const override { return grid() && grid()->headerState(m_folder).has_value(); }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<ClipGridView::HeaderState> header = grid() ? grid()->headerState(m_folder) : std::nullopt;
        if (!header)
            return {};
        switch (t) {
        case QAccessible::Name:
            return header->label;
        case QAccessible::Description:
            return header->counts;
        case QAccessible::Help:
            return m_folder;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const std::optional<QRect> button = grid() ? grid()->collapseButtonRect(m_folder) : std::nullopt;
        // The button rect is in content coordinates: toViewport shifts it by the scroll, onScreen
        // maps it to the screen.
        return button ? onScreen(grid()->viewport(), grid()->toViewport(*button)) : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const std::optional<ClipGridView::HeaderState> header = grid() ? grid()->headerState(m_folder) : std::nullopt;
        if (!header) {
            s.invalid = true;
            return s;
        }
        s.expandable = true;
        s.expanded = !header->isCollapsed;
        s.collapsed = header->isCollapsed;
        // A folder with a header state is taken to have a collapse button rect as well.
        const QRect shown = grid()->toViewport(*grid()->collapseButtonRect(m_folder));
        s.offscreen = !grid()->viewport()->rect().intersects(shown);
        return s;
    }

    const QString &folder() const { return m_folder; }

protected:
    // Pressing goes through the grid's own collapse toggle, as a click on the button would.
    void press() override { grid()->toggleCollapsed(m_folder); }

private:
    ClipGridView *grid() const { return static_cast<ClipGridView *>(view()); }

    QString m_folder;
};

// One card, found by its clip wherever the card has moved to; invalid while its folder is
// collapsed or once the clip has left.
class CardAccessible : public PaintedCellAccessible
{
public:
    CardAccessible(ClipGridView *grid, const QUuid &clipID) : PaintedCellAccessible(grid), m_clipID(clipID) {}

    bool isValid() const override { return clipIndex() >= 0; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        const int index = clipIndex();
        if (index < 0)
            return {};
        const ClipFile &clip = grid()->clips().at(index);
        switch (t) {
        case QAccessible::Name:
            return clip.originalName;
        case QAccessible::Description:
            return ClipThumbView::folderText(clip);
        case QAccessible::Help:
            return clip.url;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const std::optional<QRect> card = shown();
        return card ? onScreen(grid()->viewport(), *card) : QRect();
    }
    QAccessible::State state() const override
    {
        const std::optional<QRect> card = shown();
        // With the grid gone, cellState gets no viewport and an empty rect.
        return cellState(grid() ? grid()->viewport() : nullptr, card.value_or(QRect()));
    }

    QStringList actionNames() const override
    {
        // The toggle comes first; perform treats any name that is neither the toggle nor Quick
        // Look as reveal.
        return {toggleAction(), ClipGridAccessible::quickLookAction(), ClipGridAccessible::revealAction()};
    }

    bool isSelected() const override { return grid() && grid()->selectedIDs().contains(m_clipID); }
    int rowIndex() const override
    {
        const int index = clipIndex();
        // The table row is the card's place among all shown cards.
        return index < 0 ? -1 : grid()->gridLayout().shownIndexOf(index);
    }
    int columnIndex() const override { return 0; }

    const QUuid &clipID() const { return m_clipID; }

protected:
    void perform(const QString &action) override
    {
        if (action == toggleAction())
            grid()->clickCard(m_clipID);
        else if (action == ClipGridAccessible::quickLookAction())
            grid()->previewCard(m_clipID);
        else
            grid()->revealCard(m_clipID);
    }

private:
    ClipGridView *grid() const { return static_cast<ClipGridView *>(view()); }

    int clipIndex() const
    {
        if (!grid())
            return -1;
        const GridLayout &layout = grid()->gridLayout();
        const int index = layout.indexOf(m_clipID);
        // A clip of a collapsed folder answers -1, so its item reads invalid until the folder
        // opens again.
        return index >= 0 && layout.shownIndexOf(index) >= 0 ? index : -1;
    }

    // The card in viewport coordinates.
    std::optional<QRect> shown() const
    {
        if (!isValid())
            return std::nullopt;
        const std::optional<QRect> card = grid()->cardRect(m_clipID);
        // cardRect may give none; otherwise the rect is moved from content into viewport
        // coordinates.
        return card ? std::optional<QRect>(grid()->toViewport(*card)) : std::nullopt;
    }

    QUuid m_clipID;
};

// Each group's header stands before its cards: at the group's index plus the cards shown by the
// groups before it.
int headerIndex(const GridLayout &layout, int group)
{
    // Groups showing 3 and 2 cards: group 0's header is child 0 and its cards 1 to 3; group 1's
    // header is 1 + 3 = 4 and its cards 5 and 6.
    return group + layout.groups()[group].shownBefore;
}

// The group whose header or cards hold that child index.
int groupAtChild(const GridLayout &layout, int index)
{
    // Binary search for the last group whose header index is at most index, as header indexes rise
    // with the group: for child 5 in the example above, middle 1 has header 4 ≤ 5, so low becomes
    // 1 and group 1 is found.
    int low = 0;
    int high = int(layout.groups().size());
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (headerIndex(layout, middle) <= index)
            low = middle;
        else
            high = middle;
    }
    return low;
}

int groupOfFolder(const GridLayout &layout, const QString &folder)
{
    const QList<GridLayout::Group> &groups = layout.groups();
    // Linear search; the first group of that folder wins.
    for (int g = 0; g < groups.size(); ++g) {
        if (groups[g].folder == folder)
            return g;
    }
    return -1;
}

} // namespace

const QString &ClipGridAccessible::quickLookAction()
{
    // A static, so every call returns a reference to the same string.
    static const QString name = QStringLiteral("Quick Look");
    return name;
}

const QString &ClipGridAccessible::revealAction()
{
    static const QString name = QStringLiteral("Reveal in Finder");
    return name;
}

ClipGridAccessible::ClipGridAccessible(ClipGridView *grid) : PaintedViewAccessible(grid, QAccessible::List) {}

ClipGridAccessible::~ClipGridAccessible() = default;

void ClipGridAccessible::install()
{
    installAccessibleFactory<ClipGridView, ClipGridAccessible>();
}

void ClipGridAccessible::selectionChanged(ClipGridView *grid, const QSet<QUuid> &before)
{
    if (!QAccessible::isActive())
        return;
    // Only a grid whose interface is this class is told; the query can make the interface if none
    // exists yet.
    if (auto *self = dynamic_cast<ClipGridAccessible *>(QAccessible::queryAccessibleInterface(grid))) {
        const QSet<QUuid> &now = grid->selectedIDs();
        // before is the caller's copy of the old selection and now is read after the change, so
        // the card cache can compare each card's membership in both.
        self->m_cards.notifySelection([&](const QUuid &id) { return before.contains(id); },
                                      [&](const QUuid &id) { return now.contains(id); });
    }
}

ClipGridView *ClipGridAccessible::grid() const
{
    return static_cast<ClipGridView *>(widget());
}

void *ClipGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The table side comes from RowSelectionTable, reached by a cast of this.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return PaintedViewAccessible::interface_cast(type);
}

QAccessible::State ClipGridAccessible::state() const
{
    QAccessible::State s = PaintedViewAccessible::state();
    s.multiSelectable = true;
    return s;
}

QAccessibleInterface *ClipGridAccessible::header(const QString &folder) const
{
    return m_headers.item(folder, [&] { return new HeaderButtonAccessible(grid(), folder); });
}

QAccessibleInterface *ClipGridAccessible::card(const QUuid &clipID) const
{
    return m_cards.item(clipID, [&] { return new CardAccessible(grid(), clipID); });
}

void ClipGridAccessible::dropDeparted() const
{
    const GridLayout &layout = grid()->gridLayout();
    // An unchanged generation means the rows were not rebuilt, so nothing can have departed.
    if (layout.generation() == m_seenGeneration)
        return;
    m_seenGeneration = layout.generation();
    // A card of a collapsed folder stays: it is the same item again once the folder opens.
    m_cards.prune([&](const QUuid &id) { return layout.indexOf(id) >= 0; });
    // The surviving folders are gathered into a set so each header's test is one lookup.
    QSet<QString> folders;
    for (const GridLayout::Group &group : layout.groups())
        folders.insert(group.folder);
    m_headers.prune([&](const QString &folder) { return folders.contains(folder); });
}

int ClipGridAccessible::paintedCount() const
{
    const GridLayout &layout = grid()->gridLayout();
    // One child per group header plus each shown card; cards of collapsed folders are not counted.
    return int(layout.groups().size()) + layout.shownCardCount();
}

QAccessibleInterface *ClipGridAccessible::paintedChild(int index) const
{
    // Stale items are deleted before any item is handed out.
    dropDeparted();
    const GridLayout &layout = grid()->gridLayout();
    const int g = groupAtChild(layout, index);
    const GridLayout::Group &group = layout.groups()[g];
    // Place 0 is the header; place k is the group's k-th shown card: child 6 in the example above
    // is group 1, header 4, place 2, so the clip at layout position group.first + 1.
    const int place = index - headerIndex(layout, g);
    if (place == 0)
        return header(group.folder);
    return card(grid()->clips().at(layout.clipAt(group.first + place - 1)).id);
}

std::optional<int> ClipGridAccessible::paintedIndexOf(const QAccessibleInterface *child) const
{
    const GridLayout &layout = grid()->gridLayout();
    if (const auto *c = dynamic_cast<const CardAccessible *>(child)) {
        // A card this cache did not hand out answers -1, as does a clip that has left or is
        // collapsed.
        const int index = m_cards.isItemOf(c->clipID(), child) ? layout.indexOf(c->clipID()) : -1;
        if (index < 0 || layout.shownIndexOf(index) < 0)
            return -1;
        // The header's index, one for the header itself, then the card's place: the third card of
        // group 0 is 0 + 1 + 2 = 3.
        return headerIndex(layout, layout.groupOfClip(index)) + 1 + layout.placeInGroup(index);
    }
    if (const auto *h = dynamic_cast<const HeaderButtonAccessible *>(child)) {
        const int g = m_headers.isItemOf(h->folder(), child) ? groupOfFolder(layout, h->folder()) : -1;
        return g < 0 ? -1 : headerIndex(layout, g);
    }
    return std::nullopt;
}

QAccessibleInterface *ClipGridAccessible::childAt(int x, int y) const
{
    const QWidget *viewport = grid()->viewport();
    const QPoint local = viewport->mapFromGlobal(QPoint(x, y));
    // Points outside the viewport fall to the scroll bars and other child widgets.
    if (viewport->rect().contains(local)) {
        // Only the row under the point is looked at, never every card.
        const QPoint p = grid()->toContent(local);
        const GridLayout &layout = grid()->gridLayout();
        const int row = layout.rowAt(p.y());
        // A point above the row's top, in the spacing before it, hits nothing.
        if (row < 0 || p.y() < layout.rows()[row].top)
            return nullptr;
        const GridLayout::Row &r = layout.rows()[row];
        // Only the first row of a folder carries its header.
        if (r.isFirstInFolder && layout.headerRect(row).contains(p))
            return header(layout.groups()[r.group].folder);
        for (int k = 0; k < r.cardCount; ++k) {
            if (layout.cardRect(row, k).contains(p))
                return card(grid()->clips().at(layout.clipAt(r.first + k)).id);
        }
        return nullptr;
    }
    return widgetChildAt(x, y);
}

QAccessibleInterface *ClipGridAccessible::cellAt(int row, int column) const
{
    // The table has one column.
    if (column != 0)
        return nullptr;
    dropDeparted();
    // clipAtShown gives -1 for a row past the shown cards.
    const int index = grid()->gridLayout().clipAtShown(row);
    return index < 0 ? nullptr : card(grid()->clips().at(index).id);
}

int ClipGridAccessible::rowCount() const
{
    return grid()->gridLayout().shownCardCount();
}

QList<int> ClipGridAccessible::selectedRows() const
{
    const GridLayout &layout = grid()->gridLayout();
    // Each selected id maps to its shown row, or -1 when the clip has left or its folder is
    // collapsed.
    return rowsOf(grid()->selectedIDs(), [&](const QUuid &id) {
        const int index = layout.indexOf(id);
        return index < 0 ? -1 : layout.shownIndexOf(index);
    });
}

bool ClipGridAccessible::isRowSelected(int row) const
{
    const int index = grid()->gridLayout().clipAtShown(row);
    return index >= 0 && grid()->selectedIDs().contains(grid()->clips().at(index).id);
}

bool ClipGridAccessible::setRowSelected(int row, bool selected)
{
    const int index = grid()->gridLayout().clipAtShown(row);
    if (index < 0)
        return false;
    const QUuid id = grid()->clips().at(index).id;
    // clickCard is the toggle a click does, so it runs only when the state must change; a row
    // already in the asked state still answers true.
    if (grid()->selectedIDs().contains(id) != selected)
        grid()->clickCard(id);
    return true;
}
