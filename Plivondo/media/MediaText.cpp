/*
 * Turns media numbers into locale-free display texts, and reads numbers and UTF-8 back from bytes.
 * wholePart guards every double-to-integer step, so frameRate, duration and audioFormat give ""
 * instead of overflowing, and duration and timecode share clockTime's two-digit fields.
 */
#include "MediaText.h"

#include "NumberText.h"

#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// 2^63 as a double: the first value that no longer fits a signed 64-bit integer.
constexpr double int64Limit = 9223372036854775808.0;
}

std::optional<qint64> MediaText::wholePart(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The value is truncated before the range check, so 2^63 - 0.5 passes. -2^63 fits exactly,
    // hence the lower bound is inclusive, while 1e19 gives nullopt.
    if (whole >= int64Limit || whole < -int64Limit)
        return std::nullopt;
    return qint64(whole);
}

QString MediaText::frameRate(double fps)
{
    if (!std::isfinite(fps) || fps <= 0)
        return {};
    // 29.97 has a fraction of 0.97 and keeps two decimals; 25.004 has 0.004 and falls through to
    // the whole number 25.
    if (fps - std::trunc(fps) > 0.01)
        return NumberText::fixed(fps, 2);
    const std::optional<qint64> rounded = wholePart(std::round(fps)); // halves away from zero
    return rounded ? QString::number(*rounded) : QString();
}

QString MediaText::duration(double seconds)
{
    const std::optional<qint64> s = wholePart(seconds);
    // Truncation comes first, so -0.5 becomes 0 and shows "00:00:00". 3725 s splits into 1, 2, 5
    // and shows "01:02:05".
    if (!s || *s < 0)
        return {};
    return clockTime(*s / 3600, (*s % 3600) / 60, *s % 60);
}

static QString twoDigits(qint64 value)
{
    char buffer[32];
    // %02 pads to at least two digits but never cuts, so 100 hours prints "100".
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return QString::fromLatin1(buffer);
}

QString MediaText::timecode(qint64 hours, qint64 minutes, qint64 seconds, qint64 frames)
{
    return clockTime(hours, minutes, seconds) + QLatin1Char(':') + twoDigits(frames);
}

QString MediaText::clockTime(qint64 hours, qint64 minutes, qint64 seconds)
{
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QString MediaText::resolution(qint64 width, qint64 height)
{
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

QString MediaText::audioFormat(double sampleRate, qint64 bitDepth, qint64 channels)
{
    // Written as !(x > 0) so that NaN is refused as well.
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        return {};
    const double k = sampleRate / 1000.0;
    QStringList pieces;
    // 48000 gives k = 48, shown as "48kHz"; 44100 gives 44.1, shown through the one-decimal
    // branch.
    if (k == std::trunc(k) && wholePart(k))
        pieces << QString::number(*wholePart(k)) + QStringLiteral("kHz");
    else
        pieces << NumberText::fixed(k, 1) + QStringLiteral("kHz");
    if (bitDepth > 0)
        pieces << QString::number(bitDepth) + QStringLiteral("-bit");
    if (channels > 0)
        pieces << QString::number(channels) + QStringLiteral("ch");
    return pieces.join(QLatin1Char(' '));
}

std::optional<double> MediaText::number(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // A sign of its own is part of a number; from_chars only knows the minus.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes.at(1) != '-' && bytes.at(1) != '+')
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *begin = bytes.constData(), *end = begin + bytes.size();
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // A trailing unit such as "1.5s" leaves ptr short of end and is refused.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<QString> MediaText::strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
