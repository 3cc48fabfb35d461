#include "ClipStore.h"

#include "ClipPlaces.h"
#include "FileName.h"
#include "Log.h"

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
    const bool runsKnowFiles = m_places->knowsFiles();
    if (runsKnowFiles) {
        for (ClipFile &clip : clips) {
            // A run has moved the file on since the import saw it: the clip is made where it is.
            // Only while the name the import saw no longer holds that file: a file there now with
            // the same size and times is one of its own (a copy put back, say).
            const std::optional<ClipPlaces::Place> now =
                clip.identity.isNull() ? std::nullopt : m_places->newestPlaceOf({clip.url, clip.identity});
            if (now && (now->path != clip.url || now->identity != clip.identity)
                && FileIdentity::of(clip.url) != clip.identity) {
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
    // Two paths are one file only where inode numbers last and tell so; else only one path is
    // one file (FAT and exFAT have no hard links, and the tracks of one take have equal sizes
    // and times).
    // Sorted, not hashed: a ten-thousand-file load ends on the GUI thread.
    struct Known
    {
        FileIdentity identity;
        QString path;  // empty where the inode number tells the file
        qsizetype index = 0;
        QString at;    // where the file is
    };
    const auto knownAs = [](const ClipPlaces::Place &place, qsizetype index) {
        return Known{place.identity, place.identity.inode != 0 ? QString() : place.path, index, place.path};
    };
    const auto byFile = [](const Known &a, const Known &b) {
        return a.identity == b.identity ? a.path < b.path : a.identity < b.identity;
    };
    std::vector<Known> listed;
    listed.reserve(size_t(m_clips.size()));
    for (qsizetype i = 0; i < m_clips.size(); ++i) {
        const ClipFile &clip = m_clips.at(i);
        // Where a run has put the file since the list last showed it.
        const std::optional<ClipPlaces::Place> moved = runsKnowFiles ? m_places->placeOf(clip.key()) : std::nullopt;
        const ClipPlaces::Place place = moved ? *moved : ClipPlaces::Place{clip.url, clip.identity};
        if (!place.identity.isNull())
            listed.push_back(knownAs(place, i));
    }
    std::sort(listed.begin(), listed.end(), byFile);
    // The new clips by file, in import order within one file: the first one stays.
    std::vector<Known> found;
    found.reserve(size_t(clips.size()));
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (!clips.at(i).identity.isNull())
            found.push_back(knownAs({clips.at(i).url, clips.at(i).identity}, i));
    }
    std::stable_sort(found.begin(), found.end(), byFile);
    std::vector<bool> twin(size_t(clips.size()), false);
    for (size_t k = 0; k < found.size(); ++k) {
        const Known &file = found[k];
        // Another link to a file that is listed, or found earlier in this import, is told.
        const auto sameFileAs = [&](const QString &other) {
            twin[size_t(file.index)] = true;
            if (other != file.at)
                Log::line(QStringLiteral("Skipped ") + file.at + QStringLiteral(": it is the same file as ") + other
                          + QStringLiteral(", which is listed"));
        };
        // A listed clip stands for the file only while its file is still there as it was: a file
        // deleted outside the app has handed on nothing, not even a freed inode number.
        const auto range = std::equal_range(listed.begin(), listed.end(), file, byFile);
        for (auto other = range.first; other != range.second; ++other) {
            if (FileIdentity::of(other->at) == other->identity) {
                sameFileAs(other->at);
                break;
            }
        }
        if (!twin[size_t(file.index)] && k > 0 && !byFile(found[k - 1], file))
            sameFileAs(found[k - 1].at);
        if (!twin[size_t(file.index)] && runsKnowFiles && m_places->isArriving({file.at, file.identity}))
            twin[size_t(file.index)] = true;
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
