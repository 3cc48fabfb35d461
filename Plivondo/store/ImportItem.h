#pragma once

#include <QString>

// One supported file of an import and the folder its clip is shown under.
struct ImportItem
{
    QString file;
    QString displayFolder;

    friend bool operator==(const ImportItem &, const ImportItem &) = default;
};

// Moved by its bytes when a list of thousands of them grows.
Q_DECLARE_TYPEINFO(ImportItem, Q_RELOCATABLE_TYPE);
