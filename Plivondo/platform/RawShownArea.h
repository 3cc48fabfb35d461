#pragma once

#include <QRect>
#include <QSize>

// The size a camera raw is shown at and, where it is known to the pixel, where that area lies
// in the picture libraw develops. The file's own word wins: a DNG's default crop, else the crop
// a maker's metadata declares (as libraw 0.20 reads it into its inset crop), else libraw's
// visible area. Never a size derived from more than one of them. Any thread.
class RawShownArea
{
public:
    // What libraw tells of a raw, in its sensor frame and stored orientation.
    struct Layout
    {
        unsigned maker = 0;        // libraw's maker index (LIBRAW_CAMERAMAKER_*)
        bool dng = false;
        QSize dngCrop;             // the DNG's declared DefaultCropSize; invalid when none
        QSize frame;               // the whole sensor frame (raw_width x raw_height)
        QRect visible;             // the visible area (margins and size) within the frame
        QSize insetSize;           // the declared crop's size; empty when none
        QPoint insetOrigin{-1, -1}; // its origin within the frame; negative when not declared
        bool rotatedSensor = false; // a sensor laid out at 45 degrees (old Fujifilm)
    };

    struct Area
    {
        QSize size;
        // The shown area within the visible area; null when the picture shows as developed
        // (the whole visible area, or a declared crop whose place is not known).
        QRect withinVisible;
    };

    static Area of(const Layout &layout);

    // Where an area of the visible area lies in a developed picture of developedSize (scaled
    // as libraw scales, then turned and mirrored by libraw's flip); null when it cannot be
    // placed.
    static QRect inDeveloped(const QRect &withinVisible, const QSize &visible, const QSize &developedSize, int flip);
};
