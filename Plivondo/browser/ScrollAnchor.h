#pragma once

#include <QUuid>

#include <optional>

// The one per window that remembers which clip to scroll back to when grid and list mode take
// turns. Plain fields: writing them redraws nothing, so views may write during layout and scroll.
class ScrollAnchor
{
public:
    // The clip at the top of whichever view the user scrolled last.
    std::optional<QUuid> clipID;
    std::optional<QUuid> gridTopRow;
    // While false the grid is still restoring its position and its scrolling leaves clipID alone.
    bool gridReady = false;
    std::optional<QUuid> listTopID;
    bool listReady = false;
};
