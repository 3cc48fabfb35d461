#include "ClipStore.h"

#include "ClipPlaces.h"
#include "FileName.h"

#include <QSet>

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

qsizetype ClipStore::indexOfKey(const QUuid &fileKey, qsizetype near) const
{
    const qsizetype count = m_clips.size();
    for (qsizetype k = 0, i = count > 0 ? near % count : 0; k < count; ++k, i = i + 1 < count ? i + 1 : 0) {
        if (m_clips.at(i).key() == fileKey)
            return i;
    }
    return -1;
}

qsizetype ClipStore::indexOfFile(const QUuid &fileKey, const QString &path, const FileIdentity &identity,
                                 qsizetype near) const
{
    const qsizetype index = indexOfKey(fileKey, near);
    if (index >= 0 || identity.isNull())
        return index;
    for (qsizetype i = 0; i < m_clips.size(); ++i) {
        const ClipFile &clip = m_clips.at(i);
        if (clip.identity == identity && clip.url == path)
            return i;
    }
    return -1;
}

bool ClipStore::isNewerPlace(const QUuid &fileKey, quint64 order)
{
    quint64 &shown = m_shownOrder[fileKey];
    if (order <= shown)
        return false;
    shown = order;
    return true;
}

void ClipStore::forgetPlacesWhenIdle()
{
    // An import that saw a file before a run moved it finds it again through the bookkeeping.
    if (m_runningMoves > 0 || m_isRenaming || !m_tagRemovals.isEmpty() || m_runningRestores > 0
        || m_runningImports > 0)
        return;
    // Whatever changes from now on changes after all that is shown.
    m_shownOrder.clear();
    m_places->forget();
}

void ClipStore::admitImportedClips(QList<ClipFile> &clips)
{
    // One clip per file: a file that is listed already (under another name, say, or found again
    // where a move has just put it), or found twice (hard links), becomes no second clip. A copy
    // across filesystems is a file of its own until its move is in the list: it is never listed.
    QSet<FileIdentity> listed;
    listed.reserve(m_clips.size() + clips.size());
    for (const ClipFile &clip : std::as_const(m_clips)) {
        if (!clip.identity.isNull())
            listed.insert(clip.identity);
    }
    // The folder each clip was imported from: the import counted it there.
    QHash<QUuid, QString> importedFrom;
    importedFrom.reserve(clips.size());
    for (ClipFile &clip : clips) {
        importedFrom.insert(clip.id, clip.sourceFolder);
        // A run has moved the file on since the import saw it: the clip is made where it is now.
        const std::optional<ClipPlaces::Place> now =
            clip.identity.isNull() ? std::nullopt : m_places->newestPlaceOf(clip.identity);
        if (now && (now->path != clip.url || now->identity != clip.identity)) {
            clip.url = now->path;
            clip.identity = now->identity;
            clip.sourceFolder = FileName::parentFolder(now->path);
            clip.originalName = FileName::lastComponent(now->path);
        }
    }
    clips.removeIf([&](const ClipFile &clip) {
        if (clip.identity.isNull())
            return false;
        if (!listed.contains(clip.identity) && !m_places->isArriving(clip.identity)) {
            listed.insert(clip.identity);
            return false;
        }
        // The import counted it in its folder; it is not pending there after all.
        m_thumbnails.remove(clip.id);
        for (QMap<QString, int> *counts : {&m_folderImportCounts, &m_folderPendingCounts}) {
            const auto count = counts->find(importedFrom.value(clip.id));
            if (count != counts->end())
                *count -= 1;
        }
        return true;
    });
    for (ClipFile &clip : clips) {
        clip.fileKey = clip.id;
        m_pendingIn.insert(clip.fileKey, importedFrom.value(clip.id));
    }
}
