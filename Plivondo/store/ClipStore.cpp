/*
 * Holds the clip list and the tables kept beside it by clip id (selection, thumbnails, hover
 * images, prefixes, suffixes), and changes them only on the GUI thread, calling notify() after
 * each change. Removing or clearing clips hands the dropped records to dropPendingCounts, so that
 * their import folders' reports can fall due. The tag setters for the selection copy the selection
 * at call time and apply the tags once a short timer fires. The busy flag is worked out from the
 * running counts of imports, renames and moves.
 */
#include "ClipStore.h"

#include "ClipPlaces.h"
#include "StoreDialogs.h"

#include <QThread>
#include <QTimer>

#include <utility>

namespace {
// The window's tag fields apply to the selection a moment after the call, as typed text settles.
constexpr int tagAssignmentDelayMs = 50;
} // namespace

ClipStore::ClipStore(QObject *parent) : QObject(parent), m_places(std::make_shared<ClipPlaces>())
{
    // Made now, so that the first drop hands its files to threads that wait for them.
    startImportThreads();
}

// Workers are told to stop first; stopRenameWorker then waits for the rename worker, whose lambda
// captures this and posts back to it.
ClipStore::~ClipStore()
{
    // Workers still running hold their own handles; tell them to stop before the next file.
    if (m_processingTask)
        m_processingTask->cancel();
    m_moveStop->cancel();
    detachImports();
    stopRenameWorker();
}

void ClipStore::assertGuiThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "ClipStore", "changed off the GUI thread");
}

void ClipStore::refreshProcessingFlag()
{
    // Only these three counts make the store busy, so restores and tag removals leave the flag as
    // it is; notify() fires only when the flag flips.
    const bool busy = m_runningImports > 0 || m_runningRenames > 0 || m_runningMoves > 0;
    if (busy != m_isProcessing) {
        m_isProcessing = busy;
        notify();
    }
}

void ClipStore::setSelectedIDs(const QSet<QUuid> &ids)
{
    assertGuiThread();
    m_selectedIDs = ids;
    notify();
}

void ClipStore::setPrefixes(const QHash<QUuid, QString> &prefixes)
{
    assertGuiThread();
    m_prefixes = prefixes;
    notify();
}

void ClipStore::setSuffixes(const QHash<QUuid, QString> &suffixes)
{
    assertGuiThread();
    m_suffixes = suffixes;
    notify();
}

void ClipStore::setHoverImages(const QHash<QUuid, QImage> &images)
{
    assertGuiThread();
    m_hoverImages = images;
    notify();
}

void ClipStore::setAutoModeBatches(const QList<AutoModeBatch> &batches)
{
    assertGuiThread();
    m_autoModeBatches = batches;
    notify();
}

void ClipStore::cancelProcessingTask()
{
    assertGuiThread();
    // The rename bar's "Cancel" stops the rename, whatever else runs beside it.
    if (cancelRenameRun())
        return;
    if (m_processingTask)
        m_processingTask->cancel();
}

void ClipStore::toggleSelection(const QUuid &id)
{
    assertGuiThread();
    // QSet::remove returns false when the id was not selected, and then it is added instead, so
    // each call toggles the id.
    if (!m_selectedIDs.remove(id))
        m_selectedIDs.insert(id);
    notify();
}

void ClipStore::selectAll()
{
    assertGuiThread();
    QSet<QUuid> all;
    all.reserve(m_clips.size());
    // Read as const: a list shared with the views must stay shared, or they rebuild from it.
    for (const ClipFile &clip : std::as_const(m_clips))
        all.insert(clip.id);
    m_selectedIDs = all;
    notify();
}

void ClipStore::removeClips(const QSet<QUuid> &ids)
{
    assertGuiThread();
    // The records are copied before removeIf drops them, because counting out needs each clip's
    // importFolder and key.
    QList<ClipFile> dropped;
    for (const ClipFile &clip : std::as_const(m_clips)) {
        if (ids.contains(clip.id))
            dropped.append(clip);
    }
    m_clips.removeIf([&](const ClipFile &clip) { return ids.contains(clip.id); });
    for (const QUuid &id : ids) {
        m_selectedIDs.remove(id);
        m_thumbnails.remove(id);
        m_hoverImages.remove(id);
        m_prefixes.remove(id);
        m_suffixes.remove(id);
    }
    notify();
    // Runs after notify(). Each dropped clip counts out of its import folder once, and a
    // due-report pass is queued unless a rename or tag removal is running.
    dropPendingCounts(dropped);
}

void ClipStore::clearAll()
{
    assertGuiThread();
    // The old list is kept so its clips can be counted out below.
    const QList<ClipFile> dropped = std::exchange(m_clips, {});
    m_selectedIDs.clear();
    m_thumbnails.clear();
    m_prefixes.clear();
    m_suffixes.clear();
    m_moveUndoStack.clear();
    m_hoverImages.clear();
    notify();
    dropPendingCounts(dropped);
}

void ClipStore::setPrefixForSelection(const QString &prefix)
{
    assertGuiThread();
    const QSet<QUuid> snapshot = m_selectedIDs;
    // The timer uses the selection as it stood at the call, so changes within the delay are
    // ignored; ids are tagged even if their clip has left the list by then.
    QTimer::singleShot(tagAssignmentDelayMs, this, [this, snapshot, prefix] {
        for (const QUuid &id : snapshot)
            m_prefixes.insert(id, prefix);
        notify();
    });
}

void ClipStore::setSuffixForSelection(const QString &suffix)
{
    assertGuiThread();
    const QSet<QUuid> snapshot = m_selectedIDs;
    QTimer::singleShot(tagAssignmentDelayMs, this, [this, snapshot, suffix] {
        for (const QUuid &id : snapshot)
            m_suffixes.insert(id, suffix);
        notify();
    });
}

void ClipStore::setPrefixAndSuffixForSelection(const QString &prefix, const QString &suffix)
{
    assertGuiThread();
    const QSet<QUuid> snapshot = m_selectedIDs;
    QTimer::singleShot(tagAssignmentDelayMs, this, [this, snapshot, prefix, suffix] {
        // Both tables are filled as copies, so each stored table changes in one assignment;
        // listeners are notified once after the prefixes and again after the suffixes.
        QHash<QUuid, QString> prefixes = m_prefixes;
        QHash<QUuid, QString> suffixes = m_suffixes;
        for (const QUuid &id : snapshot) {
            prefixes.insert(id, prefix);
            suffixes.insert(id, suffix);
        }
        m_prefixes = prefixes;
        notify();
        m_suffixes = suffixes;
        notify();
    });
}
