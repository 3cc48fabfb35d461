/*
 * Formats doubles with a "." decimal point whatever the locale, through std::to_chars, which never
 * reads the locale.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

QString NumberText::fixed(double value, int decimals)
{
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Too small a buffer for huge values with many decimals ends up here.
    if (r.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

QString NumberText::shortest(double value)
{
    // Caught first: to_chars writes "nan" or "inf", and the ".0" below would turn them into
    // "nan.0".
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    // A whole number such as 2 comes out as "2", so ".0" is added; "1e+20" already shows it is a
    // double.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
