/*
 * Builds and reads the hidden names that a file keeps while it is not under its own name. newPath
 * joins a prefix for the kind, a random base-36 token, an optional "-" with the own name, and a
 * suffix for a partial copy. read undoes the same layout, so any change to prefixes, token
 * characters or separator must be made in both. Names with only the older common prefix read as
 * Kind::unknown and carry no own name.
 */
#include "HiddenName.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr char partialPrefix[] = ".plivondo-partial-";
constexpr char asidePrefix[] = ".plivondo-aside-";
constexpr char olderPrefix[] = ".plivondo-";
constexpr char partialSuffix[] = ".tmp";
constexpr qsizetype nameMax = 255;

// Only the digits and lowercase letters that QByteArray::number writes in base 36.
bool isTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

qsizetype tokenLength(const QByteArray &text)
{
    qsizetype n = 0;
    while (n < text.size() && isTokenChar(text.at(n)))
        ++n;
    return n;
}

// The first bytes of a name that fit, never half a character; the cut shows.
QByteArray cutToFit(const QByteArray &name, qsizetype room)
{
    // Example: room 10 and the ellipsis's three UTF-8 bytes leave end at 7; a continuation byte
    // (10xxxxxx) there moves the cut back to the start of its character.
    if (name.size() <= room)
        return name;
    static const QByteArray ellipsis("\u2026");
    qsizetype end = std::max<qsizetype>(0, room - ellipsis.size());
    while (end > 0 && (uchar(name.at(end)) & 0xc0) == 0x80)
        --end;
    return name.left(end) + ellipsis;
}

} // namespace

QByteArray HiddenName::newPath(const QByteArray &folder, Kind kind, const QByteArray &ownName)
{
    const QByteArray prefix = kind == Kind::setAside ? QByteArray(asidePrefix) : QByteArray(partialPrefix);
    const QByteArray suffix = kind == Kind::setAside ? QByteArray() : QByteArray(partialSuffix);
    const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray name = prefix + token;
    if (!ownName.isEmpty())
        name += '-' + cutToFit(ownName, nameMax - name.size() - 1 - suffix.size());
    return folder + '/' + name + suffix;
}

std::optional<HiddenName::Reading> HiddenName::read(const QByteArray &name)
{
    Reading reading;
    QByteArray rest;
    // Both newer prefixes are tested before olderPrefix, which is a prefix of both and would
    // otherwise take them.
    if (name.startsWith(partialPrefix) && name.endsWith(partialSuffix)) {
        reading.kind = Kind::partialCopy;
        rest = name.mid(qsizetype(sizeof partialPrefix) - 1);
        rest.chop(qsizetype(sizeof partialSuffix) - 1);
    } else if (name.startsWith(asidePrefix)) {
        reading.kind = Kind::setAside;
        rest = name.mid(qsizetype(sizeof asidePrefix) - 1);
    } else if (name.startsWith(olderPrefix) && name.endsWith(partialSuffix)) {
        rest = name.mid(qsizetype(sizeof olderPrefix) - 1);
        rest.chop(qsizetype(sizeof partialSuffix) - 1);
        // An older name is only a token; anything else after the prefix is not one of these names.
        if (rest.isEmpty() || tokenLength(rest) != rest.size())
            return std::nullopt;
        return reading;
    } else {
        return std::nullopt;
    }
    const qsizetype token = tokenLength(rest);
    if (token == 0)
        return std::nullopt;
    if (token == rest.size())
        return reading;
    // A dash with nothing after it is refused, since newPath writes the dash only with a non-empty
    // own name.
    if (rest.at(token) != '-' || token + 1 == rest.size())
        return std::nullopt;
    reading.ownName = QFile::decodeName(rest.mid(token + 1));
    return reading;
}
