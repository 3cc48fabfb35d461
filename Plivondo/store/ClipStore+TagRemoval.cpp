#include "ClipStore.h"

#include "ClipPlaces.h"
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

// Gives the clip's file a new name in its own folder, never replacing anything. A failure is
// logged under failurePrefix with the error's full description. Any thread.
std::optional<ClipPlaces::Place> renameInPlace(const ClipPlaces::Place &file, const QString &newName,
                                               const QString &failurePrefix)
{
    std::optional<ErrorValue> error;
    ClipPlaces::Place renamed;
    // Names built from parts can come out as "", "." or ".."; none of them names a file here.
    if (!FileName::isSingleComponent(newName)) {
        error = ErrorValue::store(
            QStringLiteral("The new name \u201C%1\u201D is not a single file name: it may not contain "
                           "\u201C/\u201D or a null character, nor be \u201C.\u201D or \u201C..\u201D.")
                .arg(newName));
    } else {
        renamed.path = QDir::cleanPath(FileName::parentFolder(file.path) + QLatin1Char('/') + newName);
        error = FileOps::moveOwnFile(file.path, renamed.path, file.identity, &renamed.identity);
    }
    if (error) {
        Log::line(failurePrefix + FileName::lastComponent(file.path) + QStringLiteral(": ") + error->description());
        return std::nullopt;
    }
    return renamed;
}

} // namespace

// What a strip or restore did to one clip's file, as its worker did it.
struct ClipStore::RenamedInPlace
{
    QString fromPath;  // where the file was found
    FileIdentity fromIdentity;  // and what it was known by there
    QString newPath;
    QString newName;
    FileIdentity identity;
    quint64 order = 0;  // the number of this change of place (ClipPlaces)
};

std::optional<ClipStore::RenamedInPlace> ClipStore::stripOwnFile(ClipPlaces &places, const ClipFile &clip,
                                                                 bool dropFirst, bool dropLast,
                                                                 const QString &failurePrefix)
{
    HeldFile file(places, clip.key(), {clip.url, clip.identity});
    const QString name = FileName::lastComponent(file.place().path);
    const std::optional<QString> newName = strippedName(name, dropFirst, dropLast);
    if (!newName)
        return std::nullopt;
    const std::optional<ClipPlaces::Place> renamed = renameInPlace(file.place(), *newName, failurePrefix);
    if (!renamed)
        return std::nullopt;
    file.movedTo(*renamed);
    return RenamedInPlace{file.place().path, file.place().identity, renamed->path, *newName, renamed->identity,
                          file.handBack()};
}

namespace {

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
    QPointer<QFutureWatcher<std::optional<RenamedInPlace>>> inFlight;
    std::optional<RenamedInPlace> renamed;
};

void ClipStore::removePrefix(const QSet<QUuid> &ids)
{
    assertGuiThread();
    forgetPlacesWhenIdle();
    m_tagRemovals.append(std::make_shared<TagRemovalRun>(TagSide::prefix, m_clips, ids));
    runNextTagRemoval(m_tagRemovals.last());
}

void ClipStore::removeSuffix(const QSet<QUuid> &ids)
{
    assertGuiThread();
    forgetPlacesWhenIdle();
    m_tagRemovals.append(std::make_shared<TagRemovalRun>(TagSide::suffix, m_clips, ids));
    runNextTagRemoval(m_tagRemovals.last());
}

void ClipStore::runNextTagRemoval(const std::shared_ptr<TagRemovalRun> &run)
{
    if (run->stopped || run->next >= run->targets.size()) {
        m_tagRemovals.removeOne(run);
        forgetPlacesWhenIdle();
        // Due reports go out at once, also when every file failed or was left alone.
        writeDueFolderReports();
        return;
    }
    const ClipFile target = run->targets.at(run->next++);
    const TagSide side = run->side;
    run->current = target;
    run->inFlight = OffGuiThread::run(
        this,
        [target, side, hook = run->hook, places = m_places] {
            if (hook)
                hook(target.url);
            const bool prefix = side == TagSide::prefix;
            return stripOwnFile(*places, target, prefix, !prefix,
                                prefix ? QStringLiteral("Remove prefix failed for ")
                                       : QStringLiteral("Remove suffix failed for "));
        },
        [this, run](const std::optional<RenamedInPlace> &renamed) {
            run->inFlight = nullptr;
            run->renamed = renamed;
            takeTagRemoval(*run);
            runNextTagRemoval(run);
        });
}

void ClipStore::takeTagRemoval(TagRemovalRun &run)
{
    const ClipFile &target = run.current;
    const std::optional<RenamedInPlace> renamed = std::exchange(run.renamed, std::nullopt);
    if (!renamed)
        return;
    // No file gets a new name without its row, also when its clip has left the list meanwhile;
    // the row goes to the folder that holds the file.
    m_folderRenameRows[FileName::parentFolder(renamed->fromPath)].append(
        reportRowFor(target, FileName::lastComponent(renamed->fromPath), renamed->newName));
    replaceRenamedClip(target, *renamed);
    countOut(target);
}

void ClipStore::stopTagRemovals()
{
    // A file on the pool gets its new name whatever happens to the store; its row must be in
    // before the last reports are written.
    for (const std::shared_ptr<TagRemovalRun> &run : std::exchange(m_tagRemovals, {})) {
        run->stopped = true;
        if (QFutureWatcher<std::optional<RenamedInPlace>> *watcher = run->inFlight.data()) {
            watcher->disconnect(this);
            run->renamed = watcher->result();
            run->inFlight = nullptr;
            watcher->deleteLater();
            takeTagRemoval(*run);
        }
    }
}

void ClipStore::restoreOriginalName(const ClipFile &given)
{
    assertGuiThread();
    // The record as the list shows it now, should a run have moved its file since it was taken.
    const qsizetype index = indexOfKey(given.key());
    const ClipFile clip = index >= 0 ? m_clips.at(index) : given;
    if (!strippedName(FileName::lastComponent(clip.url), true, true))
        return;
    // Each restore runs on its own, so the restores of a selection overlap.
    forgetPlacesWhenIdle();
    ++m_runningRestores;
    OffGuiThread::run(
        this,
        [clip, places = m_places] {
            return stripOwnFile(*places, clip, true, true, QStringLiteral("Restore failed for "));
        },
        [this, clip](const std::optional<RenamedInPlace> &renamed) {
            if (renamed)
                replaceRenamedClip(clip, *renamed);
            --m_runningRestores;
            forgetPlacesWhenIdle();
        });
}

bool ClipStore::replaceRenamedClip(const ClipFile &old, const RenamedInPlace &renamed)
{
    const QUuid key = old.key();
    const qsizetype index = indexOfFile(key, renamed.fromPath, renamed.fromIdentity);
    const bool newer = index >= 0 && isNewerPlace(m_clips.at(index).key(), renamed.order);
    m_places->settled(renamed.order);
    if (index < 0)
        return false;
    const ClipFile &listed = m_clips.at(index);
    if (listed.key() != key) {
        // The clip has left the list and an import has listed its file again: that record
        // keeps showing the file, under its new name.
        if (newer) {
            m_clips[index].url = renamed.newPath;
            notify();
        }
        return false;
    }
    // A newer strip or restore of the same file is shown already: that record stands.
    if (!newer && listed.id != old.id)
        return true;
    // The fresh record knows only what the new name tells; facts and size are read at import.
    // Should a newer move be shown already, the file is where that move put it.
    ClipFile fresh;
    fresh.id = QUuid::createUuid();
    fresh.fileKey = key;
    fresh.url = newer ? renamed.newPath : listed.url;
    fresh.identity = newer ? renamed.identity : listed.identity;
    fresh.sourceFolder = newer ? FileName::parentFolder(renamed.newPath) : listed.sourceFolder;
    fresh.displayFolder = listed.displayFolder;
    fresh.importFolder = listed.importFolder;
    fresh.originalName = renamed.newName;
    fresh.fileType = listed.fileType;
    m_thumbnails.rekey(listed.id, fresh.id);
    m_clips[index] = fresh;
    notify();
    return true;
}
