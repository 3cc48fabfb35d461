#pragma once

#include <QFont>

// The system font at sizes in logical pixels (a size in points of the design is one pixel here),
// with letter spacing ("tracking") in pixels added after every character.
class Fonts
{
public:
    static QFont system(int pixelSize, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
    static QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
};
