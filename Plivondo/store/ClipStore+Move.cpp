#include "ClipStore.h"

#include "ClipPlaces.h"
#include "FileName.h"
#include "FileOps.h"
#include "OffGuiThread.h"
#include "SidecarIndex.h"
#include "StoreDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Something sits at path, also a link that points nowhere: a name that is taken either way.
bool isOccupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString childPath(const QString &folder, const QString &name)
{
    return QDir::cleanPath(FileName::folderKey(folder) + QLatin1Char('/') + name);
}

QString failureLine(const QString &file, const ErrorValue &error)
{
    return FileName::lastComponent(file) + QStringLiteral(": ") + error.localizedDescription;
}

// One file of a run as its worker gets it.
struct MoveJob
{
    QUuid id;
    QUuid fileKey;
    QString file;           // where the list shows the file
    FileIdentity identity;  // and what it is known by there
    QString toFolder;       // where it goes
    qsizetype recordIndex = 0;  // an undo: the record it takes back
    bool sidecarsGiven = false; // an undo: exactly these sidecars go back
    QStringList sidecars;
};

using SidecarIndexes = std::map<QString, SidecarIndex>;

// What became of one file, with the number of its change of place (ClipPlaces): a clip that two
// runs move in turn is shown where the later move put it, whichever run comes back first.
struct MovedFile
{
    MoveJob job;
    ClipStore::MoveOutcome outcome;
    quint64 order = 0;
    QString from;  // where the file was found
    FileIdentity fromIdentity;
};

// The files a run's worker has moved and the store has not taken in yet.
struct MovedFiles
{
    std::mutex mutex;
    QList<MovedFile> files;
};

// The files of a run go in batches: one trip to the pool moves files one after another until
// the batch is full or has taken long enough, and the store shows them moved when it is back.
// One trip per file would spend more on waking threads than on moving files, and each showing
// costs the views a fresh list. A batch held up by a large copy is not waited for: what it has
// done is taken in as often as batches would come back.
constexpr qsizetype filesPerBatch = 256;
constexpr int batchMilliseconds = 50;

// Any thread. Stops early, after a file, when the batch's time is up or the store is going.
// Returns how many jobs it went through.
qsizetype moveBatch(const QList<MoveJob> &jobs, SidecarIndexes &indexes, ClipPlaces &places, const TaskHandle &stop,
                    MovedFiles &done)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype count = 0;
    for (const MoveJob &job : jobs) {
        if (count > 0 && (timer.elapsed() >= batchMilliseconds || stop.isCancelled()))
            break;
        ++count;
        // The clip's own file, where the newest run put it: at the place the list showed there
        // may now be another clip's file of the same name.
        HeldFile file(places, job.fileKey, {job.file, job.identity});
        const QString folder = FileName::parentFolder(file.place().path);
        const QString name = FileName::lastComponent(file.place().path);
        const auto announce = [&places, key = job.fileKey, target = childPath(job.toFolder, name)](
                                  const FileIdentity &copy) { places.announceCopy(key, {target, copy}); };
        MovedFile moved;
        moved.job = job;
        moved.from = file.place().path;
        moved.fromIdentity = file.place().identity;
        if (job.sidecarsGiven) {
            // The sidecars are looked for beside the file, wherever another run has put it.
            QStringList sidecars;
            for (const QString &sidecar : job.sidecars)
                sidecars.append(childPath(folder, FileName::lastComponent(sidecar)));
            moved.outcome = ClipStore::moveFileWithSidecars(moved.from, job.toFolder, sidecars,
                                                            file.place().identity, announce);
        } else {
            // Each source folder is listed once per run, by its first file.
            SidecarIndex &index = indexes.try_emplace(folder, folder).first->second;
            moved.outcome = ClipStore::moveFileWithSidecars(moved.from, job.toFolder, index.sidecarsOf(name),
                                                            file.place().identity, announce);
            if (!moved.outcome.error) {
                index.forget(name);
                for (const QString &sidecar : moved.outcome.movedSidecars)
                    index.forget(FileName::lastComponent(sidecar));
            }
        }
        if (!moved.outcome.error)
            file.movedTo({moved.outcome.newPath, moved.outcome.identity});
        moved.order = file.handBack();
        std::lock_guard lock(done.mutex);
        done.files.append(std::move(moved));
    }
    return count;
}

} // namespace

// One move or undo: its files go one after another, in batches on the pool.
struct ClipStore::MoveRun
{
    bool isUndo = false;
    // A move: the clips as they were when it began, and the destination as the caller gave it.
    QList<ClipFile> clips;
    QString destination;
    // An undo: the batch it takes back.
    QList<MoveRecord> undoRecords;

    qsizetype next = 0;
    qsizetype lastFound = 0;  // where the last clip was found in the list: the next one is near
    QList<MoveRecord> records;
    QStringList failures;
    // Used by one batch's worker at a time: a batch starts only when the one before is back.
    std::shared_ptr<SidecarIndexes> sidecarIndexes = std::make_shared<SidecarIndexes>();
    std::shared_ptr<MovedFiles> moved = std::make_shared<MovedFiles>();
};

QStringList ClipStore::sidecarsOf(const QString &file)
{
    return SidecarIndex(FileName::parentFolder(file)).sidecarsOf(FileName::lastComponent(file));
}

ClipStore::MoveOutcome ClipStore::moveFileWithSidecars(const QString &file, const QString &folder)
{
    return moveFileWithSidecars(file, folder, sidecarsOf(file));
}

ClipStore::MoveOutcome ClipStore::moveFileWithSidecars(const QString &file, const QString &folder,
                                                       const QStringList &sidecars, const FileIdentity &own,
                                                       const FileOps::CopyAnnouncement &beforeCopyAppears)
{
    MoveOutcome outcome;
    const QString name = FileName::lastComponent(file);
    if (!FileName::isSingleComponent(name)) {
        outcome.error = ErrorValue::store(QStringLiteral("\u201C") + name
                                          + QStringLiteral("\u201D is not a file name"));
        return outcome;
    }
    const QString target = childPath(folder, name);
    if (isOccupied(target)) {
        outcome.error = ErrorValue::store(QStringLiteral("a file with that name is already in ")
                                          + FileName::lastComponent(folder));
        return outcome;
    }
    if (std::optional<ErrorValue> error = FileOps::moveOwnFile(file, target, own, &outcome.identity, beforeCopyAppears)) {
        outcome.error = std::move(error);
        return outcome;
    }
    outcome.newPath = target;

    // Sidecars follow quietly: one whose name is taken at the target stays, a failed one is let be.
    for (const QString &sidecar : sidecars) {
        const QString sidecarTarget = childPath(folder, FileName::lastComponent(sidecar));
        if (isOccupied(sidecarTarget))
            continue;
        if (!FileOps::moveNoReplace(sidecar, sidecarTarget))
            outcome.movedSidecars.append(sidecar);
    }
    return outcome;
}

void ClipStore::moveClips(const QSet<QUuid> &ids, const QString &folder)
{
    assertGuiThread();
    forgetPlacesWhenIdle();
    const QString destinationKey = FileName::folderKey(folder);
    auto run = std::make_shared<MoveRun>();
    run->destination = folder;
    for (const ClipFile &clip : std::as_const(m_clips)) {
        if (ids.contains(clip.id) && FileName::folderKey(clip.sourceFolder) != destinationKey)
            run->clips.append(clip);
    }
    if (run->clips.isEmpty())
        return;

    startMoveRun(run);
    const qsizetype count = run->clips.size();
    m_processingLabel = QStringLiteral("Moving ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" file to ") : QStringLiteral(" files to "))
        + FileName::lastComponent(folder) + QStringLiteral("...");
    notify();
    runNextMove(run);
}

void ClipStore::undoLastMove()
{
    assertGuiThread();
    if (m_moveUndoStack.isEmpty())
        return;
    forgetPlacesWhenIdle();
    auto run = std::make_shared<MoveRun>();
    run->isUndo = true;
    // Gone from the stack before it starts, whatever becomes of its files: an undo is not undone.
    run->undoRecords = m_moveUndoStack.takeLast().records;

    startMoveRun(run);
    m_processingLabel = QStringLiteral("Undoing move...");
    notify();
    runNextMove(run);
}

void ClipStore::startMoveRun(const std::shared_ptr<MoveRun> &run)
{
    m_moveRuns.append(run);
    if (!m_movedFilesTimer) {
        m_movedFilesTimer = new QTimer(this);
        m_movedFilesTimer->setInterval(batchMilliseconds);
        connect(m_movedFilesTimer, &QTimer::timeout, this, [this] { takeMovedFiles(); });
    }
    m_movedFilesTimer->start();
    ++m_runningMoves;
    refreshProcessingFlag();
}

void ClipStore::runNextMove(const std::shared_ptr<MoveRun> &run)
{
    QList<MoveJob> jobs;
    if (!run->isUndo) {
        for (qsizetype i = run->next; i < run->clips.size() && jobs.size() < filesPerBatch; ++i) {
            const ClipFile &clip = run->clips.at(i);
            MoveJob job;
            job.id = clip.id;
            job.fileKey = clip.key();
            job.file = clip.url;
            job.identity = clip.identity;
            job.toFolder = run->destination;
            jobs.append(job);
        }
    } else {
        // An undo finds each clip where it is now; a clip no longer in the list is passed over.
        for (qsizetype i = run->next; i < run->undoRecords.size() && jobs.size() < filesPerBatch; ++i) {
            const MoveRecord &record = run->undoRecords.at(i);
            const qsizetype index = indexOfKey(record.fileKey, run->lastFound);
            if (index < 0)
                continue;
            run->lastFound = index;
            const ClipFile &clip = m_clips.at(index);
            // Only the sidecars this clip's move took along go back; files that were already in
            // the destination stay there.
            MoveJob job;
            job.id = clip.id;
            job.fileKey = record.fileKey;
            job.file = clip.url;
            job.identity = clip.identity;
            job.toFolder = record.fromFolder;
            job.recordIndex = i;
            job.sidecarsGiven = true;
            job.sidecars = record.sidecars;
            jobs.append(job);
        }
    }
    if (jobs.isEmpty()) {
        finishMoveRun(run);
        return;
    }

    OffGuiThread::run(
        this,
        [jobs, indexes = run->sidecarIndexes, places = m_places, stop = m_moveStop, moved = run->moved] {
            return moveBatch(jobs, *indexes, *places, *stop, *moved);
        },
        [this, run, jobs](qsizetype count) {
            if (takeMovedFiles(*run))
                notify();
            // Batches that come back in time need no taking in between.
            m_movedFilesTimer->start();
            run->next = run->isUndo ? jobs.at(count - 1).recordIndex + 1 : run->next + count;
            runNextMove(run);
        });
}

void ClipStore::takeMovedFiles()
{
    bool moved = false;
    for (const std::shared_ptr<MoveRun> &run : std::as_const(m_moveRuns))
        moved = takeMovedFiles(*run) || moved;
    if (moved)
        notify();
}

bool ClipStore::takeMovedFiles(MoveRun &run)
{
    QList<MovedFile> files;
    {
        std::lock_guard lock(run.moved->mutex);
        files.swap(run.moved->files);
    }
    const QString destinationKey = FileName::folderKey(run.destination);
    bool moved = false;
    for (const MovedFile &file : std::as_const(files)) {
        const MoveJob &job = file.job;
        const MoveOutcome &outcome = file.outcome;
        if (outcome.error) {
            run.failures.append(failureLine(file.from, *outcome.error));
            continue;
        }
        const qsizetype index = indexOfFile(job.fileKey, file.from, file.fromIdentity, run.lastFound);
        // A clip whose file another run has moved on since, and shows so, stays as shown.
        if (index >= 0 && isNewerPlace(m_clips.at(index).key(), file.order)) {
            run.lastFound = index;
            ClipFile &clip = m_clips[index];
            clip.url = outcome.newPath;
            clip.identity = outcome.identity;
            clip.sourceFolder = run.isUndo ? job.toFolder : destinationKey;
            moved = true;
        }
        m_places->settled(file.order);
        // Kept also for a clip that left the list: an undo skips it then.
        if (!run.isUndo)
            run.records.append({job.id, FileName::parentFolder(file.from), outcome.movedSidecars, job.fileKey});
    }
    return moved;
}

void ClipStore::finishMoveRun(const std::shared_ptr<MoveRun> &run)
{
    m_moveRuns.removeOne(run);
    if (m_moveRuns.isEmpty())
        m_movedFilesTimer->stop();
    if (!run->isUndo && !run->records.isEmpty())
        m_moveUndoStack.append({run->records, run->destination});
    --m_runningMoves;
    refreshProcessingFlag();
    // Another move still running keeps its own label.
    if (m_runningMoves == 0)
        m_processingLabel.clear();
    forgetPlacesWhenIdle();
    notify();
    if (!run->failures.isEmpty() && m_dialogs) {
        m_dialogs->showAlert(run->isUndo ? QStringLiteral("Some files couldn't be moved back")
                                         : QStringLiteral("Some files couldn't be moved"),
                             run->failures.join(QLatin1Char('\n')));
    }
}
