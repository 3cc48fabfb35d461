#include "ClipStore.h"

#include "ClipPlaces.h"
#include "FileName.h"
#include "FileOps.h"
#include "Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

struct ClipStore::RenamePlanEntry
{
    ClipFile clip;  // as it stood when the run was planned
    QString newName;
};

// One file the worker renamed, with everything the store records about it.
struct ClipStore::RenamedFile
{
    ClipFile clip;   // as planned: it counts out of the folder it was imported from
    QString folder;  // the folder that held the file: its rows go there
    RenameRecord record;
    RenameReportRow row;
};

namespace {

// Published fields change in batches of this many plan entries, not once per file.
constexpr int renameFlushEvery = 50;
// Reports are looked for a moment after a run, so that a countdown's next run can join in.
constexpr int reportDelayAfterRenameMs = 1500;

ClipStore::RenameStepHook renameStepHook;

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString printableName(QString name)
{
    return name.replace(QChar(0), QStringLiteral("\\0"));
}

} // namespace

void ClipStore::setRenameStepHookForTesting(RenameStepHook hook)
{
    renameStepHook = std::move(hook);
}

std::optional<QString> ClipStore::makeNewFileName(const ClipFile &clip) const
{
    const QString prefix = m_prefixes.value(clip.id);
    const QString suffix = m_suffixes.value(clip.id);
    if (prefix.isEmpty() && suffix.isEmpty())
        return std::nullopt;
    const QString extension = FileName::extension(FileName::lastComponent(clip.url));
    QString name;
    if (!prefix.isEmpty())
        name += prefix + QLatin1Char('_');
    name += FileName::baseName(clip.originalName);
    if (!suffix.isEmpty())
        name += QLatin1Char('_') + suffix;
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

QList<ClipStore::RenamePlanEntry> ClipStore::makeRenamePlan() const
{
    QList<RenamePlanEntry> plan;
    for (const ClipFile &clip : m_clips) {
        if (std::optional<QString> name = makeNewFileName(clip))
            plan.append({clip, *name});
    }
    return plan;
}

void ClipStore::renameFilesOnDisk()
{
    assertGuiThread();
    if (m_isRenaming) {
        // Never two runs on the same files: this one waits for the running run to end.
        if (!makeRenamePlan().isEmpty())
            m_renameQueued = true;
        return;
    }
    const QList<RenamePlanEntry> plan = makeRenamePlan();
    if (plan.isEmpty())
        return;
    forgetPlacesWhenIdle();
    m_isRenaming = true;
    ++m_runningRenames;
    startRenameRun(plan);
}

void ClipStore::startRenameRun(const QList<RenamePlanEntry> &plan)
{
    const int total = int(plan.size());
    m_processingProgress = 0;
    m_processingLabel = QStringLiteral("Renaming ") + QString::number(total) + QStringLiteral(" files...");
    m_renameTask = TaskHandle::make();
    m_processingTask = m_renameTask;
    refreshProcessingFlag();
    notify();

    const std::shared_ptr<TaskHandle> handle = m_renameTask;
    const RenameStepHook hook = renameStepHook;
    // The store waits for this worker before it goes away (stopRenameWorker), so posting to it
    // from here is always safe.
    m_renameWorker = QtConcurrent::run(QThreadPool::globalInstance(), [this, plan, handle, hook, total,
                                                                       places = m_places] {
        QList<RenamedFile> batch;
        RenamedClips renamed;
        int stepped = total;
        for (int i = 0; i < total; ++i) {
            if (hook)
                hook(i, *handle);
            if (handle->isCancelled()) {
                stepped = i;
                break;
            }
            const ClipFile &clip = plan.at(i).clip;
            const QString &newName = plan.at(i).newName;
            // The clip's own file, where the newest run put it (a move since the plan, say).
            HeldFile file(*places, clip.key(), {clip.url, clip.identity});
            const QString from = file.place().path;
            const QString target = childPath(FileName::parentFolder(from), newName);

            std::optional<ErrorValue> error;
            FileIdentity renamedIdentity;
            if (!FileName::isSingleComponent(newName)) {
                // A tag holding "/" would send the file to another folder, or out of reach.
                error = ErrorValue::store(
                    QStringLiteral("The new name \u201C%1\u201D is not a single file name: it may not contain "
                                   "\u201C/\u201D or a null character, nor be \u201C.\u201D or \u201C..\u201D.")
                        .arg(printableName(newName)));
            } else {
                error = FileOps::moveOwnFile(from, target, file.place().identity, &renamedIdentity);
            }

            if (error) {
                Log::line(QStringLiteral("Rename failed for ") + clip.originalName + QStringLiteral(": ")
                          + error->description());
            } else {
                file.movedTo({target, renamedIdentity});
                batch.append({clip, FileName::parentFolder(from), {clip.originalName, target, from},
                              reportRowFor(clip, clip.originalName, newName)});
                renamed.insert(clip.key(), {clip.id, file.handBack()});
            }

            if ((i + 1) % renameFlushEvery == 0) {
                QMetaObject::invokeMethod(
                    this, [this, batch = std::move(batch), done = i + 1, total] { flushRenamed(batch, done, total); },
                    Qt::QueuedConnection);
                batch = {};
            }
        }
        if (!batch.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, batch = std::move(batch), done = stepped, total] { flushRenamed(batch, done, total); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, renamed = std::move(renamed)] { finishRenameRun(renamed); }, Qt::QueuedConnection);
    });
}

void ClipStore::flushRenamed(const QList<RenamedFile> &batch, int done, int total)
{
    assertGuiThread();
    for (const RenamedFile &file : batch)
        m_renameHistory.append(file.record);
    for (const RenamedFile &file : batch) {
        m_folderRenameRows[file.folder].append(file.row);
        countOut(file.clip);
    }
    m_processingProgress = double(done) / double(total);
    m_processingLabel = QStringLiteral("Renaming file ") + QString::number(done) + QStringLiteral(" of ")
        + QString::number(total) + QStringLiteral("...");
    notify();
}

void ClipStore::finishRenameRun(const RenamedClips &renamed)
{
    assertGuiThread();
    m_renameWorker = {};
    if (!renamed.isEmpty()) {
        // A renamed clip leaves the list: the record the run renamed, or the one a strip or
        // restore has made of it since, unless that shows the file where a later run put it.
        QList<QUuid> leaving;
        m_clips.removeIf([&](const ClipFile &clip) {
            const auto found = renamed.constFind(clip.key());
            if (found == renamed.cend())
                return false;
            if (clip.id != found->id && m_shownOrder.value(clip.key()) > found->order)
                return false;
            leaving.append(clip.id);
            return true;
        });
        for (const RenamedClip &clip : renamed)
            leaving.append(clip.id);
        for (const QUuid &id : std::as_const(leaving)) {
            m_thumbnails.remove(id);
            m_prefixes.remove(id);
            m_suffixes.remove(id);
        }
    }
    QTimer::singleShot(reportDelayAfterRenameMs, this, [this] { writeDueFolderReports(); });

    if (m_renameQueued && !m_renameTask->isCancelled()) {
        m_renameQueued = false;
        const QList<RenamePlanEntry> plan = makeRenamePlan();
        if (!plan.isEmpty()) {
            if (m_processingTask == m_renameTask)
                m_processingTask.reset();
            startRenameRun(plan);
            return;
        }
    }
    m_renameQueued = false;

    if (m_processingTask == m_renameTask)
        m_processingTask.reset();
    m_renameTask.reset();
    m_isRenaming = false;
    m_processingProgress = 0;
    m_processingLabel.clear();
    --m_runningRenames;
    refreshProcessingFlag();
    forgetPlacesWhenIdle();
    notify();
}

bool ClipStore::cancelRenameRun()
{
    if (!m_isRenaming)
        return false;
    m_renameQueued = false;
    if (m_renameTask)
        m_renameTask->cancel();
    return true;
}

void ClipStore::stopRenameWorker()
{
    m_renameQueued = false;
    if (m_renameTask)
        m_renameTask->cancel();
    m_renameWorker.waitForFinished();
}

void ClipStore::writeAllRemainingReports()
{
    assertGuiThread();
    if (m_isRenaming) {
        // Whatever the run renamed so far reaches the store before the reports are written.
        stopRenameWorker();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    stopTagRemovals();
    writeReports(true);
}
