/*
 * Gives assistive technology one list item per folder tile of the Auto-Mode grid. Each item is
 * keyed by its folder name, not its position, so it follows its folder when the list is reordered
 * and reads invalid once the folder has left. On every question, each item looks its folder up in
 * the grid's current list. The grid's interface hands items out from a cache and drops items of
 * departed folders whenever the grid's list has been replaced.
 */
#include "AutoModeGridAccessible.h"

#include "AccessibleFactory.h"
#include "AutoModeGridView.h"
#include "FolderHeaderView.h"
#include "FolderTile.h"
#include "PaintedItemAccessible.h"

#include <QScrollBar>

namespace {

// One folder's tile, found by its folder wherever the tile now stands.
class TileAccessible : public PaintedItemAccessible
{
public:
    TileAccessible(AutoModeGridView *grid, const QString &folder) : PaintedItemAccessible(grid), m_folder(folder) {}

    bool isValid() const override { return index() >= 0; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        const int at = index();
        if (at < 0)
            return {};
        switch (t) {
        case QAccessible::Name:
            return FolderTile(m_folder).label();
        case QAccessible::Description:
            return FolderHeaderView::clipsText(grid()->clipCount(at));
        case QAccessible::Help:
            return m_folder;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const int at = index();
        return at < 0 ? QRect() : onScreen(grid()->viewport(), shown(at));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int at = index();
        if (at < 0)
            s.invalid = true;
        else
            s.offscreen = !grid()->viewport()->rect().intersects(shown(at));
        return s;
    }

    const QString &folder() const { return m_folder; }

private:
    AutoModeGridView *grid() const { return static_cast<AutoModeGridView *>(view()); }
    // A folder listed twice resolves to its first place; with the view gone every question finds
    // -1.
    int index() const { return grid() ? int(grid()->folders().indexOf(m_folder)) : -1; }
    // The tile in viewport coordinates.
    QRect shown(int at) const
    {
        // tileFrame is in content coordinates; subtracting the scroll value moves it into the
        // viewport, e.g. a frame at y 300 with the bar at 250 stands at y 50.
        return grid()->tileFrame(at).translated(0, -grid()->verticalScrollBar()->value()).toAlignedRect();
    }

    QString m_folder;
};

} // namespace

AutoModeGridAccessible::AutoModeGridAccessible(AutoModeGridView *grid) : PaintedViewAccessible(grid, QAccessible::List) {}

void AutoModeGridAccessible::install()
{
    installAccessibleFactory<AutoModeGridView, AutoModeGridAccessible>();
}

AutoModeGridView *AutoModeGridAccessible::grid() const
{
    return static_cast<AutoModeGridView *>(widget());
}

int AutoModeGridAccessible::paintedCount() const
{
    return int(grid()->folders().size());
}

QAccessibleInterface *AutoModeGridAccessible::paintedChild(int index) const
{
    const QStringList &folders = grid()->folders();
    // An unchanged list still shares its data with the copy kept here, so pruning runs only after
    // the grid's list was replaced, and removes the items of folders no longer listed.
    if (!m_seenFolders.isSharedWith(folders)) {
        m_seenFolders = folders;
        m_tiles.prune([&](const QString &folder) { return folders.contains(folder); });
    }
    // index must lie below paintedCount(); it is not checked here.
    const QString &folder = folders[index];
    // The cached item for the folder, or a new one made by the lambda.
    return m_tiles.item(folder, [&] { return new TileAccessible(grid(), folder); });
}

std::optional<int> AutoModeGridAccessible::paintedIndexOf(const QAccessibleInterface *child) const
{
    const auto *tile = dynamic_cast<const TileAccessible *>(child);
    if (!tile)
        return std::nullopt;
    // A tile this cache did not hand out, or whose folder has left (indexOf gives -1), answers -1;
    // nullopt is kept for children that are not tiles.
    return m_tiles.isItemOf(tile->folder(), child) ? int(grid()->folders().indexOf(tile->folder())) : -1;
}
