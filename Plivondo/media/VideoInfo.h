#pragma once

#include <QString>

// The frame rate, duration and start timecode texts of one file; empty when unknown.
struct VideoInfo
{
    QString fps;
    QString duration;
    QString timecode;

    friend bool operator==(const VideoInfo &, const VideoInfo &) = default;
};
