#pragma once

#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QUuid>

#include <optional>

// Scratch state of one grid view: where each card was last laid out (in the coordinates of the
// whole grid content, so scrolling keeps them valid) and the card of the last drag begun there.
class FrameStore
{
public:
    // Earlier than any real drag, so a fresh store never counts as "a drag just started".
    static QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

    // Written when a card comes on screen; overwritten when it does again; never removed.
    QHash<QUuid, QRectF> frames;
    // Cleared only when a folder header takes the drag as a move.
    std::optional<QUuid> draggingClipID;
    QDateTime dragStartedAt = distantPast();
};
