#pragma once

#include <QString>

// The twelve report texts of one renamed file, as the clip stood when the run was planned.
// `newName` is the new name ("new" is taken in C++).
struct RenameReportRow
{
    QString original;
    QString newName;
    QString ext;
    QString resolution;
    QString fps;
    QString duration;
    QString timecode;
    QString colorProfile;
    QString colorPrimaries;
    QString cameraModel;
    QString lens;
    QString fileSize;

    friend bool operator==(const RenameReportRow &, const RenameReportRow &) = default;
};
