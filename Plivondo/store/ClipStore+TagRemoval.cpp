#include "ClipStore.h"

#include "FileName.h"
#include "FileOps.h"
#include "Log.h"
#include "OffGuiThread.h"

#include <QDir>
#include <QPointer>

#include <utility>

namespace {

enum class TagSide { prefix, suffix };

// The name left when the first and/or the last "_" part of the base name is dropped, the
// extension kept; nothing when the base has too few parts for that. Empty parts count.
std::optional<QString> strippedName(const QString &fileName, bool dropFirst, bool dropLast)
{
    QStringList parts = FileName::baseName(fileName).split(QLatin1Char('_'));
    if (parts.size() < 1 + int(dropFirst) + int(dropLast))
        return std::nullopt;
    if (dropFirst)
        parts.removeFirst();
    if (dropLast)
        parts.removeLast();
    QString name = parts.join(QLatin1Char('_'));
    const QString extension = FileName::extension(fileName);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

// Gives the file at path a new name in its own folder, never replacing anything. A failure is
// logged under failurePrefix with the error's full description. Any thread.
std::optional<QString> renameInPlace(const QString &path, const QString &newName, const QString &failurePrefix)
{
    std::optional<ErrorValue> error;
    QString newPath;
    // Names built from parts can come out as "", "." or ".."; none of them names a file here.
    if (!FileName::isSingleComponent(newName)) {
        error = ErrorValue::store(
            QStringLiteral("The new name \u201C%1\u201D is not a single file name: it may not contain "
                           "\u201C/\u201D or a null character, nor be \u201C.\u201D or \u201C..\u201D.")
                .arg(newName));
    } else {
        newPath = QDir::cleanPath(FileName::parentFolder(path) + QLatin1Char('/') + newName);
        error = FileOps::moveNoReplace(path, newPath);
    }
    if (error) {
        Log::line(failurePrefix + FileName::lastComponent(path) + QStringLiteral(": ") + error->description());
        return std::nullopt;
    }
    return newPath;
}

struct Renamed
{
    QString newPath;
    QString newName;
};

ClipStore::TagRemovalStepHook tagRemovalStepHook;

} // namespace

void ClipStore::setTagRemovalStepHookForTesting(TagRemovalStepHook hook)
{
    tagRemovalStepHook = std::move(hook);
}

// One call of removePrefix or removeSuffix: its files go one after another, and each renamed
// file is in the store before the next one is touched.
struct ClipStore::TagRemovalRun
{
    // The targets are copies of the listed clips named by ids, in list order.
    TagRemovalRun(TagSide side, const QList<ClipFile> &clips, const QSet<QUuid> &ids) : side(side)
    {
        for (const ClipFile &clip : clips)
            if (ids.contains(clip.id))
                targets.append(clip);
    }

    TagSide side;
    QList<ClipFile> targets;
    TagRemovalStepHook hook = tagRemovalStepHook;
    qsizetype next = 0;
    bool stopped = false;
    // The file on the pool now, and what became of it once it is back.
    ClipFile current;
    QPointer<QFutureWatcher<std::optional<Renamed>>> inFlight;
    std::optional<Renamed> renamed;
};

void ClipStore::removePrefix(const QSet<QUuid> &ids)
{
    assertGuiThread();
    m_tagRemovals.append(std::make_shared<TagRemovalRun>(TagSide::prefix, m_clips, ids));
    runNextTagRemoval(m_tagRemovals.last());
}

void ClipStore::removeSuffix(const QSet<QUuid> &ids)
{
    assertGuiThread();
    m_tagRemovals.append(std::make_shared<TagRemovalRun>(TagSide::suffix, m_clips, ids));
    runNextTagRemoval(m_tagRemovals.last());
}

void ClipStore::runNextTagRemoval(const std::shared_ptr<TagRemovalRun> &run)
{
    if (run->stopped || run->next >= run->targets.size()) {
        m_tagRemovals.removeOne(run);
        // Due reports go out at once, also when every file failed or was left alone.
        writeDueFolderReports();
        return;
    }
    const ClipFile target = run->targets.at(run->next++);
    const TagSide side = run->side;
    run->current = target;
    run->inFlight = OffGuiThread::run(
        this,
        [target, side, hook = run->hook]() -> std::optional<Renamed> {
            if (hook)
                hook(target.url);
            const bool prefix = side == TagSide::prefix;
            const std::optional<QString> newName =
                strippedName(FileName::lastComponent(target.url), prefix, !prefix);
            if (!newName)
                return std::nullopt;
            const std::optional<QString> newPath = renameInPlace(
                target.url, *newName,
                prefix ? QStringLiteral("Remove prefix failed for ") : QStringLiteral("Remove suffix failed for "));
            if (!newPath)
                return std::nullopt;
            return Renamed{*newPath, *newName};
        },
        [this, run](const std::optional<Renamed> &renamed) {
            run->inFlight = nullptr;
            run->renamed = renamed;
            takeTagRemoval(*run);
            runNextTagRemoval(run);
        });
}

void ClipStore::takeTagRemoval(TagRemovalRun &run)
{
    const ClipFile &target = run.current;
    const std::optional<Renamed> renamed = std::exchange(run.renamed, std::nullopt);
    if (!renamed)
        return;
    // No file gets a new name without its row, also when its clip has left the list meanwhile.
    m_folderRenameRows[target.sourceFolder].append(
        reportRowFor(target, FileName::lastComponent(target.url), renamed->newName));
    // A clip that left the list was counted out of its folder then (removeClips, clearAll).
    if (replaceRenamedClip(target, renamed->newPath, renamed->newName))
        countOutPending(target.sourceFolder, target.id);
}

void ClipStore::stopTagRemovals()
{
    // A file on the pool gets its new name whatever happens to the store; its row must be in
    // before the last reports are written.
    for (const std::shared_ptr<TagRemovalRun> &run : std::exchange(m_tagRemovals, {})) {
        run->stopped = true;
        if (QFutureWatcher<std::optional<Renamed>> *watcher = run->inFlight.data()) {
            watcher->disconnect(this);
            run->renamed = watcher->result();
            run->inFlight = nullptr;
            watcher->deleteLater();
            takeTagRemoval(*run);
        }
    }
}

void ClipStore::restoreOriginalName(const ClipFile &clip)
{
    assertGuiThread();
    const std::optional<QString> newName = strippedName(FileName::lastComponent(clip.url), true, true);
    if (!newName)
        return;
    // Each restore runs on its own, so the restores of a selection overlap.
    OffGuiThread::run(
        this,
        [url = clip.url, name = *newName] { return renameInPlace(url, name, QStringLiteral("Restore failed for ")); },
        [this, clip, name = *newName](const std::optional<QString> &newPath) {
            if (newPath)
                replaceRenamedClip(clip, *newPath, name);
        });
}

bool ClipStore::replaceRenamedClip(const ClipFile &old, const QString &newPath, const QString &newName)
{
    const qsizetype index = indexOfClip(old.id);
    if (index < 0)
        return false;
    // The fresh record knows only what the new name tells; facts and size are read at import.
    ClipFile fresh;
    fresh.id = QUuid::createUuid();
    fresh.url = newPath;
    fresh.sourceFolder = old.sourceFolder;
    fresh.displayFolder = old.displayFolder;
    fresh.originalName = newName;
    fresh.fileType = old.fileType;
    m_clips[index] = fresh;
    m_thumbnails.rekey(old.id, fresh.id);
    notify();
    return true;
}
