#pragma once

#include "AutoModeBatch.h"
#include "ClipFile.h"
#include "ErrorValue.h"
#include "FileOps.h"
#include "ImportItem.h"
#include "MoveRecord.h"
#include "RenameRecord.h"
#include "RenameReportRow.h"
#include "TaskHandle.h"
#include "ThumbnailBank.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ClipPlaces;
class QTimer;
class StoreDialogs;

// The one store of the window. It lives on the GUI thread and only the GUI thread changes it;
// file and media work runs on the thread pool and comes back through queued calls.
// Every change of a published field emits changed().
class ClipStore : public QObject
{
    Q_OBJECT

public:
    struct MoveBatch
    {
        QList<MoveRecord> records;
        QString toFolder;
    };

    // The eight display texts of a clip and its thumbnail, as the import's inspection finds them.
    struct Inspection
    {
        QString resolution;
        QString fps;
        QString duration;
        QString timecodeStart;
        QString colorProfile;
        QString colorPrimaries;
        QString cameraModel;
        QString lensInfo;
        QImage thumbnail;
    };

    explicit ClipStore(QObject *parent = nullptr);
    ~ClipStore() override;

    // --- published state ---
    const QList<ClipFile> &clips() const { return m_clips; }
    const QSet<QUuid> &selectedIDs() const { return m_selectedIDs; }
    bool isLoading() const { return m_isLoading; }
    const QHash<QUuid, QString> &prefixes() const { return m_prefixes; }
    const QHash<QUuid, QString> &suffixes() const { return m_suffixes; }
    const QList<RenameRecord> &renameHistory() const { return m_renameHistory; }
    const QList<AutoModeBatch> &autoModeBatches() const { return m_autoModeBatches; }
    bool isProcessing() const { return m_isProcessing; }
    bool isRenaming() const { return m_isRenaming; }
    double processingProgress() const { return m_processingProgress; }
    const QString &processingLabel() const { return m_processingLabel; }
    const QHash<QUuid, QImage> &hoverImages() const { return m_hoverImages; }
    const QList<MoveBatch> &moveUndoStack() const { return m_moveUndoStack; }

    // --- plain state ---
    std::shared_ptr<TaskHandle> processingTask() const { return m_processingTask; }
    const ThumbnailBank &thumbnails() const { return m_thumbnails; }
    const QMap<QString, int> &folderImportCounts() const { return m_folderImportCounts; }
    const QMap<QString, int> &folderPendingCounts() const { return m_folderPendingCounts; }
    const QMap<QString, QList<RenameReportRow>> &folderRenameRows() const { return m_folderRenameRows; }

    // --- what the window assigns directly ---
    void setSelectedIDs(const QSet<QUuid> &ids);
    void setPrefixes(const QHash<QUuid, QString> &prefixes);
    void setSuffixes(const QHash<QUuid, QString> &suffixes);
    void setHoverImages(const QHash<QUuid, QImage> &images);
    void setAutoModeBatches(const QList<AutoModeBatch> &batches);
    // The rename bar's "Cancel".
    void cancelProcessingTask();

    // The dialogs the store raises; without them a prompt is answered "Cancel".
    void setDialogs(StoreDialogs *dialogs) { m_dialogs = dialogs; }
    StoreDialogs *dialogs() const { return m_dialogs; }

    // --- selection and tags ---
    void toggleSelection(const QUuid &id);
    void selectAll();
    void removeClips(const QSet<QUuid> &ids);
    void clearAll();
    void setPrefixForSelection(const QString &prefix);
    void setSuffixForSelection(const QString &suffix);
    void setPrefixAndSuffixForSelection(const QString &prefix, const QString &suffix);

    // --- import ---
    void importURLs(const QStringList &urls, bool autoMode);
    static QList<ImportItem> collectSupportedFiles(const QStringList &urls);
    // Runs on a worker thread; touches no store state.
    static Inspection inspectFile(const QString &file, ClipFileType kind, bool thumbnailWanted);
    // Tests slow down or watch the per-file work: called on the worker right before a file's
    // inspection. An empty function removes the hook.
    using ImportFileHook = std::function<void(const QString &file, bool thumbnailWanted)>;
    static void setImportFileHookForTesting(ImportFileHook hook);
    // Tests of the store's own bookkeeping stand in for the media inspection, which would
    // otherwise run the tools on every placeholder file. An empty function restores it.
    using Inspector = std::function<Inspection(const QString &file, ClipFileType kind, bool thumbnailWanted)>;
    static void setInspectorForTesting(Inspector inspector);

    // --- rename on disk ---
    void renameFilesOnDisk();
    std::optional<QString> makeNewFileName(const ClipFile &clip) const;
    // Tests stop a run at an exact file: called on the worker before the cancellation check of
    // plan entry `index`, with the run's handle. Taken when a run starts; empty removes it.
    using RenameStepHook = std::function<void(int index, TaskHandle &run)>;
    static void setRenameStepHookForTesting(RenameStepHook hook);

    // --- reports ---
    void writeDueFolderReports();
    void writeRenameReport(const QString &folder, const QList<RenameReportRow> &rows);
    static QString makeReportURL(const QString &folder);
    static QString makeRenameReportCSV(const QList<RenameReportRow> &rows);
    void promptAlternateReportLocation(const QString &folder, const QString &csv);
    // The window is closing: ends a running rename (what it renamed is kept) and writes the
    // report of every folder that still holds rows, due or not.
    void writeAllRemainingReports();

    // --- tag removal and restore on disk ---
    void removePrefix(const QSet<QUuid> &ids);
    void removeSuffix(const QSet<QUuid> &ids);
    void restoreOriginalName(const ClipFile &clip);
    // Tests slow a prefix or suffix removal down at an exact file: called on the worker right
    // before the file at path is renamed. Taken when a removal starts; empty removes it.
    using TagRemovalStepHook = std::function<void(const QString &path)>;
    static void setTagRemovalStepHookForTesting(TagRemovalStepHook hook);

    // --- moves ---
    void moveClips(const QSet<QUuid> &ids, const QString &folder);
    void undoLastMove();

    // What one file's move did: where the file went and which sidecar files went with it (by the
    // paths they had before), or why the file itself stayed where it was.
    struct MoveOutcome
    {
        QString newPath;
        FileIdentity identity;  // what the file is known by where it went
        QStringList movedSidecars;
        std::optional<ErrorValue> error;
    };
    // Moves file into folder, then the sidecar files lying beside it. Any thread; touches no
    // store state. Never replaces anything: an occupied sidecar name is skipped.
    static MoveOutcome moveFileWithSidecars(const QString &file, const QString &folder);
    // The same with the sidecars given by their current paths, in place of a search, for the
    // file `own` only (null: whatever file is at that path); see FileOps::moveOwnFile.
    static MoveOutcome moveFileWithSidecars(const QString &file, const QString &folder, const QStringList &sidecars,
                                            const FileIdentity &own = {},
                                            const FileOps::CopyAnnouncement &beforeCopyAppears = {});
    // The sidecar files beside file: same base name, not followed by a digit, a sidecar extension.
    static QStringList sidecarsOf(const QString &file);

signals:
    // A published field changed.
    void changed();
    // The last running import has ended and its clips are in clips().
    void loadFinished();

private:
    void assertGuiThread() const;
    void notify() { emit changed(); }
    // isProcessing is true while any import, rename or move runs; each keeps its own count.
    void refreshProcessingFlag();
    int m_runningImports = 0;
    int m_runningRenames = 0;
    int m_runningMoves = 0;

    QList<ClipFile> m_clips;
    QSet<QUuid> m_selectedIDs;
    bool m_isLoading = false;
    QHash<QUuid, QString> m_prefixes;
    QHash<QUuid, QString> m_suffixes;
    QList<RenameRecord> m_renameHistory;
    QList<AutoModeBatch> m_autoModeBatches;
    bool m_isProcessing = false;
    bool m_isRenaming = false;
    double m_processingProgress = 0;
    QString m_processingLabel;
    std::shared_ptr<TaskHandle> m_processingTask;
    ThumbnailBank m_thumbnails;
    QHash<QUuid, QImage> m_hoverImages;
    QMap<QString, int> m_folderImportCounts;
    QMap<QString, int> m_folderPendingCounts;
    QMap<QString, QList<RenameReportRow>> m_folderRenameRows;
    QList<MoveBatch> m_moveUndoStack;

    StoreDialogs *m_dialogs = nullptr;

    // --- import state ---
    struct ImportRun;
    struct ImportFileResult;
    struct WorkerLink;
    // The import's threads, made once in the process, before any drop.
    static void startImportThreads();
    void startImportWork(const std::shared_ptr<ImportRun> &run);
    // Files in everything the workers finished since the last call, one call for all of them.
    void takeImportResults();
    // Turns the run's results into clips for as long as the next one in item order is there.
    void applyReadyResults(const std::shared_ptr<ImportRun> &run);
    void applyImportResult(ImportRun &run, ImportFileResult &result);
    void finishImport(const std::shared_ptr<ImportRun> &run);
    // Stops every running import and cuts its workers off from this store (the destructor).
    void detachImports();
    QList<std::shared_ptr<ImportRun>> m_imports;
    // Workers post back through it; the destructor clears it so that none reaches a dead store.
    std::shared_ptr<WorkerLink> m_importLink;

    // --- rename state ---
    struct RenamePlanEntry;
    struct RenamedFile;
    QList<RenamePlanEntry> makeRenamePlan() const;
    void startRenameRun(const QList<RenamePlanEntry> &plan);
    void flushRenamed(const QList<RenamedFile> &batch, int done, int total);
    // The clips a run renamed, by the key of their file: the id the run knew and the number of
    // the change of place (ClipPlaces).
    struct RenamedClip
    {
        QUuid id;
        quint64 order = 0;
    };
    using RenamedClips = QHash<QUuid, RenamedClip>;
    void finishRenameRun(const RenamedClips &renamed);
    // Cancels the running rename and forgets a queued one; false when no rename runs.
    bool cancelRenameRun();
    // Cancels the running rename and waits until its worker has stopped.
    void stopRenameWorker();
    std::shared_ptr<TaskHandle> m_renameTask;  // the running rename's own handle
    QFuture<void> m_renameWorker;
    // A rename asked for while one runs: a fresh plan starts when the current run ends.
    bool m_renameQueued = false;

    // --- report state ---
    // One pass over the folders' rows: the due ones, or all of them.
    void writeReports(bool everyFolder);
    // removeClips and clearAll: the dropped clips will never be renamed here.
    void dropPendingCounts(const QList<ClipFile> &dropped);
    // The clip's file is done with (renamed, stripped, or gone from the list): one file fewer
    // pending in the folder it was imported from, where a count exists. Once in a clip's life.
    void countOut(const ClipFile &clip);
    // The keys of the clips' files counted out so far.
    QSet<QUuid> m_countedOut;
    // The report texts of a clip whose file was renamed from original to newName. Any thread.
    static RenameReportRow reportRowFor(const ClipFile &clip, const QString &original, const QString &newName);
    bool m_writingReports = false;
    bool m_writeEveryFolderNext = false;

    // --- move state ---
    struct MoveRun;
    void startMoveRun(const std::shared_ptr<MoveRun> &run);
    void runNextMove(const std::shared_ptr<MoveRun> &run);
    void finishMoveRun(const std::shared_ptr<MoveRun> &run);
    // Takes in what the workers of the running moves have done so far; true when a clip's
    // place changed in the list.
    void takeMovedFiles();
    bool takeMovedFiles(MoveRun &run);
    QList<std::shared_ptr<MoveRun>> m_moveRuns;
    // While a batch of a move is out for longer than batches take, what its worker has done is
    // taken in meanwhile: a clip shows at its new place soon after its file is there, also while
    // a later file of its batch is still being copied.
    QTimer *m_movedFilesTimer = nullptr;
    // The clip's index in clips(), looked for from near on (where the last one was found); -1
    // when it has left the list. By id, or by the key of its file.
    qsizetype indexOfClip(const QUuid &id, qsizetype near = 0) const;
    qsizetype indexOfKey(const QUuid &fileKey, qsizetype near = 0) const;
    // By the key of its file, else the clip that lists the very file a run found at path (an
    // import has listed the file again after its clip left the list).
    qsizetype indexOfFile(const QUuid &fileKey, const QString &path, const FileIdentity &identity,
                          qsizetype near = 0) const;
    // The workers of running moves stop after their current file once the store goes.
    std::shared_ptr<TaskHandle> m_moveStop = TaskHandle::make();

    // --- runs that overlap ---
    // Where the runs have put clips' files and which run holds each, for the workers.
    std::shared_ptr<ClipPlaces> m_places;
    // Per file key, the number of the last change of its place that the list shows; a change
    // that comes back later than a newer one is not shown over it.
    QHash<QUuid, quint64> m_shownOrder;
    // Whether the change numbered order is newer than what the list shows of the file; it is
    // then marked as shown.
    bool isNewerPlace(const QUuid &fileKey, quint64 order);
    // Once no run is under way the list shows every file where it is: the bookkeeping goes.
    void forgetPlacesWhenIdle();
    // Imported clips become clips only when no listed clip, and no copy on its way, is their file.
    void admitImportedClips(QList<ClipFile> &clips);
    int m_runningRestores = 0;

    // --- tag removal state ---
    struct TagRemovalRun;
    void runNextTagRemoval(const std::shared_ptr<TagRemovalRun> &run);
    // Files the renamed file of run into the store: the new record, its report row and count.
    void takeTagRemoval(TagRemovalRun &run);
    // The window is closing: the file each strip has in flight is taken in, no further file is
    // touched.
    void stopTagRemovals();
    QList<std::shared_ptr<TagRemovalRun>> m_tagRemovals;
    // Puts a fresh record for the clip whose file was renamed in place of the listed one; false
    // when the clip has left the list meanwhile. `renamed` is the change as its worker made it.
    struct RenamedInPlace;
    bool replaceRenamedClip(const ClipFile &old, const RenamedInPlace &renamed);
    // Takes the clip's file where the newest run put it and drops the first and/or the last "_"
    // part of the name it has there. Nothing when the name has too few parts or the rename
    // fails (logged under failurePrefix). Any thread.
    static std::optional<RenamedInPlace> stripOwnFile(ClipPlaces &places, const ClipFile &clip, bool dropFirst,
                                                      bool dropLast, const QString &failurePrefix);

    // Tests seed the store's state directly (tests/support/ClipStoreTestAccess.h).
    friend struct ClipStoreTestAccess;
};
