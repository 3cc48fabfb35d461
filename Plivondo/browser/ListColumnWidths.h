#pragma once

#include <QtGlobal>

#include <array>

// The thirteen widths of the list's columns, left to right: the thumbnail, twelve text columns.
// The window owns them; the header and every row draw from the same values, so each row
// column lies under its title.
struct ListColumnWidths
{
    enum Column { thumb, name, folder, size, res, fps, dur, tc, color, primaries, camera, lens, ext, count };

    std::array<qreal, count> widths{96, 200, 150, 80, 100, 60, 80, 110, 120, 120, 120, 150, 50};

    qreal operator[](int column) const { return widths[size_t(column)]; }
    qreal &operator[](int column) { return widths[size_t(column)]; }
    // Where a column begins, counted from the row's left edge.
    qreal left(int column) const
    {
        qreal x = 0;
        for (int c = 0; c < column; ++c)
            x += widths[size_t(c)];
        return x;
    }
    // All thirteen side by side.
    qreal total() const { return left(count); }

    friend bool operator==(const ListColumnWidths &, const ListColumnWidths &) = default;
};
