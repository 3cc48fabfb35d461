#pragma once

#include <QString>

// The tags taken from one dropped folder's name in Auto-Mode.
struct AutoModeBatch
{
    QString folder;
    QString prefix;
    QString suffix;

    friend bool operator==(const AutoModeBatch &, const AutoModeBatch &) = default;
};
