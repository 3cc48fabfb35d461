#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// One clip moved by a move batch. `sidecars` are the paths the sidecar files had before the
// move, so that an undo brings back exactly the files that moved and nothing that was there.
struct MoveRecord
{
    QUuid clipID;
    QString fromFolder;
    QStringList sidecars;
};
