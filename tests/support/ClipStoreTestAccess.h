#pragma once

#include "ClipStore.h"
#include "FileName.h"

#include <QFileInfo>

// Seeds what an import and a rename leave in the store, for records the import cannot make
// (a name that differs from the file's), for long runs that need no media inspection, and for
// trying the report rules one at a time.
struct ClipStoreTestAccess
{
    // A clip for the file at path, counted in its folder as the import counts it.
    static ClipFile add(ClipStore &store, const QString &path, const QString &originalName = {})
    {
        ClipFile clip;
        clip.id = QUuid::createUuid();
        clip.url = path;
        clip.sourceFolder = FileName::parentFolder(path);
        clip.displayFolder = clip.sourceFolder;
        clip.originalName = originalName.isEmpty() ? FileName::lastComponent(path) : originalName;
        clip.fileType = ClipFileType::classify(path);
        clip.fileSize = QFileInfo(path).size();
        clip.fileKey = clip.id;
        clip.importFolder = clip.sourceFolder;
        clip.identity = FileIdentity::of(path);
        store.m_clips.append(clip);
        store.m_folderImportCounts[clip.sourceFolder] += 1;
        store.m_folderPendingCounts[clip.sourceFolder] += 1;
        return clip;
    }
    static void addRows(ClipStore &store, const QString &folder, const QList<RenameReportRow> &rows)
    {
        store.m_folderRenameRows[folder].append(rows);
    }
    // Puts clip in place of the listed record with its id (to give it media facts, say).
    static void replace(ClipStore &store, const ClipFile &clip)
    {
        for (ClipFile &existing : store.m_clips)
            if (existing.id == clip.id)
                existing = clip;
    }
    // Appends ready-made records at once, as the end of an import does (no counts, no notice).
    static void append(ClipStore &store, const QList<ClipFile> &clips) { store.m_clips.append(clips); }
    static void setThumbnail(ClipStore &store, const QUuid &id, const QImage &image)
    {
        store.m_thumbnails.insert(id, CompactImage::encode(image));
    }
    // No import, rename, move, strip or restore is under way, and every result is in.
    static bool isQuiet(const ClipStore &store)
    {
        return store.m_runningImports == 0 && store.m_runningRenames == 0 && store.m_runningMoves == 0
            && store.m_tagRemovals.isEmpty() && store.m_runningRestores == 0;
    }
    // The file at path is the clip's own, as far as the store knows its file.
    static bool holdsOwnFile(const ClipFile &clip, const QString &path)
    {
        return clip.identity == FileIdentity::of(path);
    }
    static void setPendingCount(ClipStore &store, const QString &folder, int count)
    {
        store.m_folderPendingCounts.insert(folder, count);
        store.m_folderImportCounts.insert(folder, count);
    }
};
