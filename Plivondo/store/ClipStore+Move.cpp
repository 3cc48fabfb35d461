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
    QString file;        // where the list shows the file
    QString toFolder;    // where it goes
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
    QString from;  // where the file was found
};

std::atomic<quint64> movesEnded{0};

} // namespace

// One run at a time moves a clip's file and its sidecars, so that its moves are numbered in the
// order in which they happen on disk: numbered only after its sidecars, a move could otherwise
// end after a later run had already taken the file on. And a run that was told where a file was
// before another run moved it looks for it where that run put it: at the old place there may now
// be another clip's file of the same name.
class MovingClips
{
public:
    // Waits until no other run is moving the clip; then where its file is, as far as the runs
    // know, else where the list showed it.
    QString enter(const QUuid &id, const QString &shownFile)
    {
        std::unique_lock lock(m_mutex);
        m_left.wait(lock, [&] { return !m_moving.contains(id); });
        m_moving.insert(id);
        return m_places.value(id, shownFile);
    }
    void leave(const QUuid &id, const QString &movedTo)
    {
        {
            std::lock_guard lock(m_mutex);
            m_moving.remove(id);
            if (!movedTo.isEmpty())
                m_places.insert(id, movedTo);
        }
        m_left.notify_all();
    }
    // GUI thread, once no move runs: the list shows every file where it is.
    void forgetPlaces()
    {
        std::lock_guard lock(m_mutex);
        m_places.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    QSet<QUuid> m_moving;
    QHash<QUuid, QString> m_places;
};

namespace {

// One clip in the hands of a worker for as long as it lives.
class MovingClip
{
public:
    MovingClip(MovingClips &clips, const QUuid &id, const QString &shownFile)
        : m_clips(clips), m_id(id), m_file(clips.enter(id, shownFile))
    {
    }
    ~MovingClip() { m_clips.leave(m_id, m_movedTo); }
    MovingClip(const MovingClip &) = delete;
    MovingClip &operator=(const MovingClip &) = delete;

    const QString &file() const { return m_file; }
    void movedTo(const QString &path) { m_movedTo = path; }

private:
    MovingClips &m_clips;
    QUuid m_id;
    QString m_file;
    QString m_movedTo;
};

// The files of a run go in batches: one trip to the pool moves files one after another until
// the batch is full or has taken long enough, and the store shows them moved when it is back.
// One trip per file would spend more on waking threads than on moving files.
constexpr qsizetype filesPerBatch = 256;
constexpr int batchMilliseconds = 50;

// Any thread. Stops early, after a file, when the batch's time is up or the store is going.
QList<MovedFile> moveBatch(const QList<MoveJob> &jobs, SidecarIndexes &indexes, MovingClips &moving,
                           const TaskHandle &stop)
{
    QElapsedTimer timer;
    timer.start();
    QList<MovedFile> files;
    for (const MoveJob &job : jobs) {
        if (!files.isEmpty() && (timer.elapsed() >= batchMilliseconds || stop.isCancelled()))
            break;
        MovingClip clip(moving, job.id, job.file);
        const QString folder = FileName::parentFolder(clip.file());
        const QString name = FileName::lastComponent(clip.file());
        MovedFile &moved = files.emplace_back();
        moved.from = clip.file();
        if (job.sidecarsGiven) {
            // The sidecars are looked for beside the file, wherever another run has put it.
            QStringList sidecars;
            for (const QString &sidecar : job.sidecars)
                sidecars.append(childPath(folder, FileName::lastComponent(sidecar)));
            moved.outcome = ClipStore::moveFileWithSidecars(clip.file(), job.toFolder, sidecars);
        } else {
            // Each source folder is listed once per run, by its first file.
            SidecarIndex &index = indexes.try_emplace(folder, folder).first->second;
            moved.outcome = ClipStore::moveFileWithSidecars(clip.file(), job.toFolder, index.sidecarsOf(name));
            if (!moved.outcome.error) {
                index.forget(name);
                for (const QString &sidecar : moved.outcome.movedSidecars)
                    index.forget(FileName::lastComponent(sidecar));
            }
        }
        moved.order = ++movesEnded;
        if (!moved.outcome.error)
            clip.movedTo(moved.outcome.newPath);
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

    startMoveRun();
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

    startMoveRun();
    m_processingLabel = QStringLiteral("Undoing move...");
    notify();
    runNextMove(run);
}

void ClipStore::startMoveRun()
{
    if (!m_movingClips)
        m_movingClips = std::make_shared<MovingClips>();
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
            job.file = clip.url;
            job.toFolder = run->destination;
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
            // Only the sidecars this clip's move took along go back; files that were already in
            // the destination stay there.
            MoveJob job;
            job.id = record.clipID;
            job.file = m_clips.at(index).url;
            job.toFolder = record.fromFolder;
            job.recordIndex = i;
            job.sidecarsGiven = true;
            job.sidecars = record.sidecars;
            jobs.append(job);
        }
    }
    if (jobs.isEmpty()) {
        finishMoveRun(*run);
        return;
    }

    OffGuiThread::run(
        this,
        [jobs, indexes = run->sidecarIndexes, moving = m_movingClips, stop = m_moveStop] {
            return moveBatch(jobs, *indexes, *moving, *stop);
        },
        [this, run, jobs](const QList<MovedFile> &files) {
            const QString destinationKey = FileName::folderKey(run->destination);
            bool moved = false;
            for (qsizetype i = 0; i < files.size(); ++i) {
                const MoveJob &job = jobs.at(i);
                const MoveOutcome &outcome = files.at(i).outcome;
                if (outcome.error) {
                    run->failures.append(failureLine(files.at(i).from, *outcome.error));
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
                    run->records.append({job.id, FileName::parentFolder(files.at(i).from), outcome.movedSidecars});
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
        m_movingClips->forgetPlaces();
    }
    notify();
    if (!run.failures.isEmpty() && m_dialogs) {
        m_dialogs->showAlert(run.isUndo ? QStringLiteral("Some files couldn't be moved back")
                                        : QStringLiteral("Some files couldn't be moved"),
                             run.failures.join(QLatin1Char('\n')));
    }
}
