#pragma once

#include <QString>

// The kind of a clip, chosen from its file's extension alone.
struct ClipFileType
{
    enum Value { video, image, audio };

    constexpr ClipFileType(Value v = video) : value(v) {}
    constexpr operator Value() const { return value; }

    // Any extension outside the three lists (or none) counts as video.
    static ClipFileType classify(const QString &path);
    // The 25 extensions the import accepts, lower case, in their fixed order.
    static const QStringList &supportedExtensions();
    static bool isSupported(const QString &path);

    Value value;
};
