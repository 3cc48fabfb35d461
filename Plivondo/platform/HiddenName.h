#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The hidden names under which file work keeps a file while it is not under its own name: a copy
// while it is written, a file taken aside to be removed. Should the program die in between, the
// file stays under that name; the name tells which of the two it is and the name it had or was to
// take, so that a later look can tell the user what it is.
class HiddenName
{
public:
    enum class Kind {
        partialCopy, // never took its name: nothing was removed for it
        setAside,    // a whole file taken aside to be removed: it may be the only copy
        unknown,     // the name an earlier version gave either of them, which does not tell
    };

    // A new path in folder, most likely free, for a file whose own name is ownName. An own name
    // too long for one name of 255 bytes is cut short; an empty one is left out, for file systems
    // that allow shorter names still.
    static QByteArray newPath(const QByteArray &folder, Kind kind, const QByteArray &ownName);

    struct Reading
    {
        Kind kind = Kind::unknown;
        QString ownName; // empty where the name does not tell
    };
    // What a name found in a folder stands for, when it is one of these.
    static std::optional<Reading> read(const QByteArray &name);
};
