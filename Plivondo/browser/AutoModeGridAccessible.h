#pragma once

#include "PaintedItems.h"

#include <QAccessibleWidget>
#include <QStringList>

class AutoModeGridView;

// What assistive technology sees of the Auto-Mode grid: one item per folder tile, named after the
// folder as the tile shows it and described by the folder's number of clips, then the scroll bar.
// The tiles take no clicks, so they offer no actions.
class AutoModeGridAccessible : public QAccessibleWidget
{
public:
    explicit AutoModeGridAccessible(AutoModeGridView *grid);

    // Makes Auto-Mode grids answer with this interface.
    static void install();
    // What assistive technology is told when the grid's folders change.
    static void tilesChanged(AutoModeGridView *grid);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    AutoModeGridView *grid() const;

    mutable PaintedItems<QString> m_tiles;
    // The folders the tiles were last handed out for; another list drops those that left.
    mutable QStringList m_seenFolders;
};
