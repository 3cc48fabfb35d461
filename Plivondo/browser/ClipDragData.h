#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

class QMimeData;

// What a card carries when it is dragged out of the grid: its file as a URI list for any other
// application, and a private entry with this process's token and the clip's id, by which the grid
// knows its own cards. A drag from another process, or files from a file manager, carry no
// token of ours and are taken as files.
class ClipDragData
{
public:
    static QString mimeType() { return QStringLiteral("application/x-plivondo-clip"); }
    // Made once per process at random.
    static QByteArray processToken();

    // The drag's data for the clip's file.
    static QMimeData *make(const QUuid &clipID, const QString &path);
    // The clip id of a card dragged in this process; none for anything else.
    static std::optional<QUuid> clipOf(const QMimeData *mime);
};
