#pragma once

#include "PaintedItems.h"
#include "PaintedViewAccessible.h"

#include <QStringList>

class AutoModeGridView;

// What assistive technology sees of the Auto-Mode grid: one item per folder tile, named after the
// folder as the tile shows it and described by the folder's number of clips, then the scroll bar.
// The tiles take no clicks, so they offer no actions.
class AutoModeGridAccessible : public PaintedViewAccessible
{
public:
    explicit AutoModeGridAccessible(AutoModeGridView *grid);

    // Makes Auto-Mode grids answer with this interface.
    static void install();

protected:
    int paintedCount() const override;
    QAccessibleInterface *paintedChild(int index) const override;
    std::optional<int> paintedIndexOf(const QAccessibleInterface *child) const override;

private:
    AutoModeGridView *grid() const;

    mutable PaintedItems<QString> m_tiles;
    // The folders the tiles were last handed out for; another list drops those that left.
    mutable QStringList m_seenFolders;
};
