#include "ClipStore.h"

#include "FileName.h"
#include "FileOps.h"
#include "OffGuiThread.h"
#include "SidecarIndex.h"
#include "StoreDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <condition_variable>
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
    QString file;        // where the file is now
    QString toFolder;    // where it goes
    QString fromFolder;  // a move: the clip's source folder before it, for its record
    qsizetype recordIndex = 0;  // an undo: the record it takes back
    bool sidecarsGiven = false; // an undo: exactly these sidecars go back
    QStringList sidecars;
};

using SidecarIndexes = std::map<QString, SidecarIndex>;

// What became of one file, numbered in the order in which moves of all runs ended: a clip that
// two runs move in turn is shown where the later move put it, whichever batch comes back first.
struct MovedFile
{
    ClipStore::MoveOutcome outcome;
    quint64 order = 0;
};

std::atomic<quint64> movesEnded{0};

// One run at a time moves a clip's file and its sidecars, so that its moves are numbered in the
// order in which they happen on disk: numbered only after its sidecars, a move could otherwise
// end after a later run had already taken the file on.
class ClipMoveGate
{
public:
    void enter(const QUuid &id)
    {
        std::unique_lock lock(m_mutex);
        m_left.wait(lock, [&] { return !m_moving.contains(id); });
        m_moving.insert(id);
    }
    void leave(const QUuid &id)
    {
        {
            std::lock_guard lock(m_mutex);
            m_moving.remove(id);
        }
        m_left.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    QSet<QUuid> m_moving;
};

ClipMoveGate &clipMoveGate()
{
    static ClipMoveGate gate;
    return gate;
}

// Holds the gate for one clip for as long as it lives.
class MovingClip
{
public:
    explicit MovingClip(const QUuid &id) : m_id(id) { clipMoveGate().enter(m_id); }
    ~MovingClip() { clipMoveGate().leave(m_id); }
    MovingClip(const MovingClip &) = delete;
    MovingClip &operator=(const MovingClip &) = delete;

private:
    QUuid m_id;
};

// The files of a run go in batches: one trip to the pool moves files one after another until
// the batch is full or has taken long enough, and the store shows them moved when it is back.
// One trip per file would spend more on waking threads than on moving files.
constexpr qsizetype filesPerBatch = 256;
constexpr int batchMilliseconds = 50;

// Any thread. Stops early, after a file, when the batch's time is up or the store is going.
QList<MovedFile> moveBatch(const QList<MoveJob> &jobs, SidecarIndexes &indexes, const TaskHandle &stop)
{
    QElapsedTimer timer;
    timer.start();
    QList<MovedFile> files;
    for (const MoveJob &job : jobs) {
        if (!files.isEmpty() && (timer.elapsed() >= batchMilliseconds || stop.isCancelled()))
            break;
        const MovingClip moving(job.id);
        if (job.sidecarsGiven) {
            files.append({ClipStore::moveFileWithSidecars(job.file, job.toFolder, job.sidecars)});
            files.last().order = ++movesEnded;
            continue;
        }
        // Each source folder is listed once per run, by its first file.
        const QString folder = FileName::parentFolder(job.file);
        SidecarIndex &index = indexes.try_emplace(folder, folder).first->second;
        const QString name = FileName::lastComponent(job.file);
        files.append({ClipStore::moveFileWithSidecars(job.file, job.toFolder, index.sidecarsOf(name))});
        files.last().order = ++movesEnded;
        if (!files.last().outcome.error) {
            index.forget(name);
            for (const QString &sidecar : files.last().outcome.movedSidecars)
                index.forget(FileName::lastComponent(sidecar));
        }
    }
    return files;
}

} // namespace

// One move or undo: its files go one after another, in batches on the pool, each batch shown in
// the store before the next one starts.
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
                                                       const QStringList &sidecars)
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
    if (std::optional<ErrorValue> error = FileOps::moveNoReplace(file, target)) {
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

qsizetype ClipStore::indexOfClip(const QUuid &id, qsizetype near) const
{
    // From near on, then round from the start.
    const qsizetype count = m_clips.size();
    for (qsizetype k = 0, i = count > 0 ? near % count : 0; k < count; ++k, i = i + 1 < count ? i + 1 : 0) {
        if (m_clips.at(i).id == id)
            return i;
    }
    return -1;
}

void ClipStore::moveClips(const QSet<QUuid> &ids, const QString &folder)
{
    assertGuiThread();
    const QString destinationKey = FileName::folderKey(folder);
    auto run = std::make_shared<MoveRun>();
    run->destination = folder;
    for (const ClipFile &clip : std::as_const(m_clips)) {
        if (ids.contains(clip.id) && FileName::folderKey(clip.sourceFolder) != destinationKey)
            run->clips.append(clip);
    }
    if (run->clips.isEmpty())
        return;

    ++m_runningMoves;
    refreshProcessingFlag();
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
    auto run = std::make_shared<MoveRun>();
    run->isUndo = true;
    // Gone from the stack before it starts, whatever becomes of its files: an undo is not undone.
    run->undoRecords = m_moveUndoStack.takeLast().records;

    ++m_runningMoves;
    refreshProcessingFlag();
    m_processingLabel = QStringLiteral("Undoing move...");
    notify();
    runNextMove(run);
}

void ClipStore::runNextMove(const std::shared_ptr<MoveRun> &run)
{
    QList<MoveJob> jobs;
    if (!run->isUndo) {
        for (qsizetype i = run->next; i < run->clips.size() && jobs.size() < filesPerBatch; ++i) {
            const ClipFile &clip = run->clips.at(i);
            MoveJob job;
            job.id = clip.id;
            job.file = clip.url;
            job.toFolder = run->destination;
            job.fromFolder = clip.sourceFolder;
            jobs.append(job);
        }
    } else {
        // An undo finds each clip where it is now; a clip no longer in the list is passed over.
        for (qsizetype i = run->next; i < run->undoRecords.size() && jobs.size() < filesPerBatch; ++i) {
            const MoveRecord &record = run->undoRecords.at(i);
            const qsizetype index = indexOfClip(record.clipID, run->lastFound);
            if (index < 0)
                continue;
            run->lastFound = index;
            const QString file = m_clips.at(index).url;
            // Only the sidecars this clip's move took along go back, looked for where the clip is
            // now; files that were already in the destination stay there.
            QStringList sidecars;
            const QString currentFolder = FileName::parentFolder(file);
            for (const QString &sidecar : record.sidecars)
                sidecars.append(childPath(currentFolder, FileName::lastComponent(sidecar)));
            MoveJob job;
            job.id = record.clipID;
            job.file = file;
            job.toFolder = record.fromFolder;
            job.recordIndex = i;
            job.sidecarsGiven = true;
            job.sidecars = sidecars;
            jobs.append(job);
        }
    }
    if (jobs.isEmpty()) {
        finishMoveRun(*run);
        return;
    }

    OffGuiThread::run(
        this, [jobs, indexes = run->sidecarIndexes, stop = m_moveStop] { return moveBatch(jobs, *indexes, *stop); },
        [this, run, jobs](const QList<MovedFile> &files) {
            const QString destinationKey = FileName::folderKey(run->destination);
            bool moved = false;
            for (qsizetype i = 0; i < files.size(); ++i) {
                const MoveJob &job = jobs.at(i);
                const MoveOutcome &outcome = files.at(i).outcome;
                if (outcome.error) {
                    run->failures.append(failureLine(job.file, *outcome.error));
                    continue;
                }
                const qsizetype index = indexOfClip(job.id, run->lastFound);
                if (index >= 0) {
                    run->lastFound = index;
                    // A clip whose file another run has moved on since, and shows so, stays as shown.
                    quint64 &shown = m_lastMoveShown[job.id];
                    if (files.at(i).order > shown) {
                        shown = files.at(i).order;
                        m_clips[index].url = outcome.newPath;
                        m_clips[index].sourceFolder = run->isUndo ? job.toFolder : destinationKey;
                        moved = true;
                    }
                }
                // Kept also for a clip that left the list: an undo skips it then.
                if (!run->isUndo)
                    run->records.append({job.id, job.fromFolder, outcome.movedSidecars});
            }
            run->next = run->isUndo ? jobs.at(files.size() - 1).recordIndex + 1 : run->next + files.size();
            if (moved)
                notify();
            runNextMove(run);
        });
}

void ClipStore::finishMoveRun(const MoveRun &run)
{
    if (!run.isUndo && !run.records.isEmpty())
        m_moveUndoStack.append({run.records, run.destination});
    --m_runningMoves;
    refreshProcessingFlag();
    // Another move still running keeps its own label.
    if (m_runningMoves == 0) {
        m_processingLabel.clear();
        // No move is under way: whatever ends from now on ends after all that is shown.
        m_lastMoveShown.clear();
    }
    notify();
    if (!run.failures.isEmpty() && m_dialogs) {
        m_dialogs->showAlert(run.isUndo ? QStringLiteral("Some files couldn't be moved back")
                                        : QStringLiteral("Some files couldn't be moved"),
                             run.failures.join(QLatin1Char('\n')));
    }
}
