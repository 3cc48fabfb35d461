#pragma once

#include <QString>

// One file renamed on disk.
struct RenameRecord
{
    QString originalName;
    QString newURL;
    QString originalURL;
};
