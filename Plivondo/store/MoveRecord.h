#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// One clip moved by a move batch. `sidecars` are the paths the sidecar files had before the
// move, so that an undo brings back exactly the files that moved and nothing that was there.
// `fileKey` finds the clip again after a strip or restore has given its record a new id.
struct MoveRecord
{
    QUuid clipID;
    QString fromFolder;
    QStringList sidecars;
    QUuid fileKey;
};
