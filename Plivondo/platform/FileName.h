#pragma once

#include <QString>

// The one place that splits paths and names. A name's extension is the text after its last
// ".", unless that dot is the first character; base + "." + extension rebuilds the name.
class FileName
{
public:
    static QString lastComponent(const QString &path);
    static QString baseName(const QString &name);
    static QString extension(const QString &name);
    // The parent folder of a path, as a folder key.
    static QString parentFolder(const QString &path);
    // Absolute and cleaned, no trailing slash: the key of every folder-keyed map.
    static QString folderKey(const QString &path);
    // The same canonical form for a file path, used to compare files.
    static QString standardized(const QString &path) { return folderKey(path); }
    // A name is safe to create in a folder when it is exactly one path component.
    static bool isSingleComponent(const QString &name);
};
