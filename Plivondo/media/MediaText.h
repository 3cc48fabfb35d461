#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The text forms of media facts, shared by the in-process probes, the tool runners and the
// Broadcast Wave reader. Locale-free; every function gives "" for a value it cannot show.
class MediaText
{
public:
    // 29.97 when the rate has a fraction above 0.01, else the nearest whole number (25).
    // "" for a rate that is not above 0 or not finite.
    static QString frameRate(double fps);
    // "hh:mm:ss" of the whole seconds; hours are not wrapped. "" for a negative, non-finite
    // or absurd duration.
    static QString duration(double seconds);
    // "hh:mm:ss:ff" and "hh:mm:ss", each field at least two digits.
    static QString timecode(qint64 hours, qint64 minutes, qint64 seconds, qint64 frames);
    static QString clockTime(qint64 hours, qint64 minutes, qint64 seconds);
    // "3840x2160".
    static QString resolution(qint64 width, qint64 height);
    // "48kHz 24-bit 2ch", "44.1kHz 2ch"; "" when the rate is not above 0.
    static QString audioFormat(double sampleRate, qint64 bitDepth, qint64 channels);

    // The whole text read as a decimal floating-point number (no blanks around it);
    // nullopt when any of it is not part of the number.
    static std::optional<double> number(QStringView text);
    // The bytes as UTF-8 text; nullopt when any sequence is not valid UTF-8.
    static std::optional<QString> strictUtf8(const QByteArray &bytes);
    // The whole part of a finite value when it fits a 64-bit integer, else nullopt.
    static std::optional<qint64> wholePart(double value);
};
