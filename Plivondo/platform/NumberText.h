#pragma once

#include <QString>

// Numbers in user-visible texts and log lines, independent of the user's locale.
class NumberText
{
public:
    // Like printf's "%.Nf", always with a "." decimal point.
    static QString fixed(double value, int decimals);
    // The shortest text that reads back as the same double, with ".0" for whole numbers:
    // 2 -> "2.0", 3.79 -> "3.79".
    static QString shortest(double value);
};
