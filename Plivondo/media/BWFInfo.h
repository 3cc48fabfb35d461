#pragma once

#include <QString>

#include <optional>

// What the RIFF chunks of a Broadcast Wave file say: the sample format ("fmt "), the
// originator and time reference ("bext") and the timecode rate (iXML). Zero, empty or absent
// where the file does not say.
struct BWFInfo
{
    double sampleRate = 0;
    qint64 channels = 0;
    qint64 bitDepth = 0;
    std::optional<quint64> timeReference; // samples since midnight
    QString originator;
    std::optional<double> timecodeRate;   // frames per second

    // The start timecode "hh:mm:ss:ff" (frames counted at the exact rate, labelled at the
    // rounded one, no drop-frame labels), "hh:mm:ss" without a usable rate, "" without a time
    // reference or sample rate. Hours wrap at 24.
    QString timecodeString() const;

    friend bool operator==(const BWFInfo &, const BWFInfo &) = default;
};
