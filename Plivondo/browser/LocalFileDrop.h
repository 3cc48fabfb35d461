#pragma once

#include <QStringList>

class QDropEvent;
class QMimeData;

// The one rule for files dropped on the window, the clip panel and the grid alike: only files of
// this machine count (a file:// URL naming another host does not), and a drop is taken as a copy,
// never a move, since a source that honours a move deletes what it dropped, and that is what the
// import or a move here still needs.
class LocalFileDrop
{
public:
    // The local paths the data carries, in its order, without a trailing "/".
    static QStringList paths(const QMimeData *mime);
    static bool carriesLocalFiles(const QMimeData *mime);
    // Accepts the event as a copy when the source offers one; false (and nothing accepted) else.
    static bool acceptAsCopy(QDropEvent *event);
};
