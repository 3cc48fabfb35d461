#pragma once

#include "ClipFileType.h"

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
