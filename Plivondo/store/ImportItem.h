#pragma once

#include <QString>

// One supported file of an import and the folder its clip is shown under.
struct ImportItem
{
    QString file;
    QString displayFolder;

    friend bool operator==(const ImportItem &, const ImportItem &) = default;
};
