#include "ClipStore.h"

// The media facts and thumbnail of one file for the import. Runs on a worker thread.
ClipStore::Inspection ClipStore::inspectFile(const QString &file, ClipFileType kind, bool thumbnailWanted)
{
    Q_UNUSED(file);
    Q_UNUSED(kind);
    Q_UNUSED(thumbnailWanted);
    return {};
}
