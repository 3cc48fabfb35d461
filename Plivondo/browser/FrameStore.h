#pragma once

#include <QDateTime>
#include <QUuid>

#include <optional>

// Scratch state of one showing of the grid: the card being dragged out of it, while its drag
// runs. A new one is made each time the grid is shown.
class FrameStore
{
public:
    // Earlier than any real drag, so a fresh store never counts as "a drag just started".
    static QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

    // Set when a card's drag begins and cleared when it ends, wherever it was dropped.
    std::optional<QUuid> draggingClipID;
    QDateTime dragStartedAt = distantPast();
};
