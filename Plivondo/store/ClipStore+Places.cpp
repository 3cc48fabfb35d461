#include "ClipStore.h"

#include "ClipPlaces.h"
#include "FileName.h"

#include <QSet>

#include <algorithm>
#include <vector>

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
    // Most loads start with no run under way: then no file has moved since the import saw it.
    if (m_places->knowsFiles()) {
        for (ClipFile &clip : clips) {
            // A run has moved the file on since the import saw it: the clip is made where it is.
            const std::optional<ClipPlaces::Place> now =
                clip.identity.isNull() ? std::nullopt : m_places->newestPlaceOf(clip.identity);
            if (now && (now->path != clip.url || now->identity != clip.identity)) {
                clip.importFolder = clip.sourceFolder;
                clip.url = now->path;
                clip.identity = now->identity;
                clip.sourceFolder = FileName::parentFolder(now->path);
                clip.originalName = FileName::lastComponent(now->path);
            }
        }
    }

    // One clip per file: a file that is listed already (under another name, say, or found again
    // where a move has just put it), or found twice (hard links), becomes no second clip. A copy
    // across filesystems is a file of its own until its move is in the list: it is never listed.
    // Sorted identities, not a hash: a ten-thousand-file load ends on the GUI thread.
    const auto byIdentity = [](const FileIdentity &a, const FileIdentity &b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    };
    std::vector<FileIdentity> listed;
    listed.reserve(size_t(m_clips.size()));
    for (const ClipFile &clip : std::as_const(m_clips)) {
        if (!clip.identity.isNull())
            listed.push_back(clip.identity);
    }
    std::sort(listed.begin(), listed.end(), byIdentity);
    // The new clips by identity, in import order within one identity: the first one stays.
    std::vector<std::pair<FileIdentity, qsizetype>> found;
    found.reserve(size_t(clips.size()));
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (!clips.at(i).identity.isNull())
            found.emplace_back(clips.at(i).identity, i);
    }
    std::sort(found.begin(), found.end(), [&](const auto &a, const auto &b) {
        return a.first == b.first ? a.second < b.second : byIdentity(a.first, b.first);
    });
    std::vector<bool> twin(size_t(clips.size()), false);
    const bool copiesArrive = m_places->knowsFiles();
    for (size_t k = 0; k < found.size(); ++k) {
        const FileIdentity &identity = found[k].first;
        twin[size_t(found[k].second)] = (k > 0 && found[k - 1].first == identity)
            || std::binary_search(listed.begin(), listed.end(), identity, byIdentity)
            || (copiesArrive && m_places->isArriving(identity));
    }

    qsizetype kept = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        ClipFile &clip = clips[i];
        if (clip.importFolder.isEmpty())
            clip.importFolder = clip.sourceFolder;  // the import counted it there
        // A file that left its name between the walk and its turn (a strip or a move of an
        // earlier listing of it, say) is nowhere the import can say: listing that name would
        // show a clip where no file is.
        if (twin[size_t(i)] || clip.identity.isNull()) {
            // It is not pending in its folder after all.
            m_thumbnails.remove(clip.id);
            for (QMap<QString, int> *counts : {&m_folderImportCounts, &m_folderPendingCounts}) {
                const auto count = counts->find(clip.importFolder);
                if (count != counts->end())
                    *count -= 1;
            }
            continue;
        }
        clip.fileKey = clip.id;
        if (kept != i)
            clips[kept] = std::move(clip);
        ++kept;
    }
    clips.resize(kept);
}
