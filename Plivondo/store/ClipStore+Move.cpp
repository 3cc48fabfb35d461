#include "ClipStore.h"

#include "FileName.h"
#include "FileOps.h"
#include "OffGuiThread.h"
#include "StoreDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

const std::array<QLatin1String, 5> sidecarExtensions = {
    QLatin1String("xml"), QLatin1String("xmp"), QLatin1String("thm"),
    QLatin1String("srt"), QLatin1String("lrf"),
};

bool hasSidecarExtension(const QString &name)
{
    const QString ext = FileName::extension(name).toLower();
    return std::any_of(sidecarExtensions.begin(), sidecarExtensions.end(),
                       [&](QLatin1String known) { return ext == known; });
}

// A000.xml belongs to A000.mov, A0001.xml to the next clip of the roll: a digit right after the
// base name means another clip, any other character (".", "M01", "_meta") the same one.
bool continuesAnotherNumber(const QString &name, qsizetype at)
{
    const QChar c = name.at(at);
    if (c.isHighSurrogate() && at + 1 < name.size() && name.at(at + 1).isLowSurrogate())
        return QChar::isNumber(QChar::surrogateToUcs4(c, name.at(at + 1)));
    return c.isNumber();
}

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

} // namespace

// One move or undo: its files go one after another, each on the pool, each applied on the GUI
// thread before the next one starts.
struct ClipStore::MoveRun
{
    bool isUndo = false;
    // A move: the clips as they were when it began, and the destination as the caller gave it.
    QList<ClipFile> clips;
    QString destination;
    // An undo: the batch it takes back.
    QList<MoveRecord> undoRecords;

    qsizetype next = 0;
    QList<MoveRecord> records;
    QStringList failures;
};

QStringList ClipStore::sidecarsOf(const QString &file)
{
    const QString name = FileName::lastComponent(file);
    const QString base = FileName::baseName(name);
    const QDir folder(FileName::parentFolder(file));
    // Hidden entries are candidates as well: .A001.xml goes with .A001.mov.
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList sidecars;
    for (const QString &entry : entries) {
        if (entry == name || !hasSidecarExtension(entry))
            continue;
        if (entry.size() <= base.size() || !entry.startsWith(base, Qt::CaseSensitive))
            continue;
        if (continuesAnotherNumber(entry, base.size()))
            continue;
        sidecars.append(folder.filePath(entry));
    }
    return sidecars;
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

qsizetype ClipStore::indexOfClip(const QUuid &id) const
{
    const auto it = std::find_if(m_clips.cbegin(), m_clips.cend(),
                                 [&](const ClipFile &clip) { return clip.id == id; });
    return it == m_clips.cend() ? -1 : qsizetype(it - m_clips.cbegin());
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
    if (!run->isUndo) {
        if (run->next >= run->clips.size()) {
            finishMoveRun(*run);
            return;
        }
        const ClipFile clip = run->clips.at(run->next++);
        const QString destination = run->destination;
        OffGuiThread::run(
            this, [file = clip.url, destination] { return moveFileWithSidecars(file, destination); },
            [this, run, clip](const MoveOutcome &outcome) {
                if (outcome.error) {
                    run->failures.append(failureLine(clip.url, *outcome.error));
                } else {
                    const qsizetype index = indexOfClip(clip.id);
                    if (index >= 0) {
                        m_clips[index].url = outcome.newPath;
                        m_clips[index].sourceFolder = FileName::folderKey(run->destination);
                        notify();
                    }
                    // Kept also for a clip that left the list: an undo skips it then.
                    run->records.append({clip.id, clip.sourceFolder, outcome.movedSidecars});
                }
                runNextMove(run);
            });
        return;
    }

    // An undo finds each clip where it is now; a clip no longer in the list is passed over.
    while (run->next < run->undoRecords.size()) {
        const MoveRecord record = run->undoRecords.at(run->next++);
        const qsizetype index = indexOfClip(record.clipID);
        if (index < 0)
            continue;
        const QString file = m_clips.at(index).url;
        // Only the sidecars this clip's move took along go back, looked for where the clip is
        // now; files that were already in the destination stay there.
        QStringList sidecars;
        const QString currentFolder = FileName::parentFolder(file);
        for (const QString &sidecar : record.sidecars)
            sidecars.append(childPath(currentFolder, FileName::lastComponent(sidecar)));
        OffGuiThread::run(
            this,
            [file, folder = record.fromFolder, sidecars] { return moveFileWithSidecars(file, folder, sidecars); },
            [this, run, record, file](const MoveOutcome &outcome) {
                if (outcome.error) {
                    run->failures.append(failureLine(file, *outcome.error));
                } else {
                    const qsizetype index = indexOfClip(record.clipID);
                    if (index >= 0) {
                        m_clips[index].url = outcome.newPath;
                        m_clips[index].sourceFolder = record.fromFolder;
                        notify();
                    }
                }
                runNextMove(run);
            });
        return;
    }
    finishMoveRun(*run);
}

void ClipStore::finishMoveRun(const MoveRun &run)
{
    if (!run.isUndo && !run.records.isEmpty())
        m_moveUndoStack.append({run.records, run.destination});
    --m_runningMoves;
    refreshProcessingFlag();
    // Another move still running keeps its own label.
    if (m_runningMoves == 0)
        m_processingLabel.clear();
    notify();
    if (!run.failures.isEmpty() && m_dialogs) {
        m_dialogs->showAlert(run.isUndo ? QStringLiteral("Some files couldn't be moved back")
                                        : QStringLiteral("Some files couldn't be moved"),
                             run.failures.join(QLatin1Char('\n')));
    }
}
