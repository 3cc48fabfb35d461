#pragma once

#include "ClipFileType.h"
#include "FileIdentity.h"

#include <QString>
#include <QUuid>

// One imported media file. Paths are absolute; folders are folder keys (FileName::folderKey).
struct ClipFile
{
    QUuid id;
    QString url;
    QString sourceFolder;
    QString displayFolder;
    QString originalName;
    QString prefix;
    QString suffix;
    ClipFileType fileType = ClipFileType::video;
    qint64 fileSize = 0;
    QString resolution;
    QString fps;
    QString duration;
    QString timecodeStart;
    QString colorProfile;
    QString colorPrimaries;
    QString cameraModel;
    QString lensInfo;

    // What the store's runs know the clip's file by. It stays with the file through renames,
    // strips and restores (which give the record a new id), moves and their undo; null in records
    // made elsewhere than by the import, which then go by their id.
    QUuid fileKey;
    // The folder the clip was imported from: its report counts the clip as pending until the
    // clip is done with, wherever its file went since.
    QString importFolder;
    // The file itself, as the import found it or the last move left it: a run acts on the file
    // at url only while that name still stands for this file. Null when it could not be read.
    FileIdentity identity;

    QUuid key() const { return fileKey.isNull() ? id : fileKey; }

    // "--" for 0 bytes, else MiB with one decimal, or GiB from 1000 MiB on; never localized.
    QString formattedSize() const;

    // Identity plus the fields a view redraws on; the rest is not compared.
    friend bool operator==(const ClipFile &a, const ClipFile &b)
    {
        return a.id == b.id && a.prefix == b.prefix && a.suffix == b.suffix
            && a.originalName == b.originalName;
    }
};

// Every member moves by its bytes: lists of thousands of clips grow and move without copying each.
Q_DECLARE_TYPEINFO(ClipFile, Q_RELOCATABLE_TYPE);
