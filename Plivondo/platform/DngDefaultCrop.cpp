/*
 * Reads a DNG's TIFF structure to find the default crop size declared for its full-resolution raw
 * image. Tiff takes the byte order and first directory offset from the header, reads a directory's
 * 12-byte entries, and turns an entry's values into doubles, reading them from the entry itself
 * when they fit in four bytes. declaredSize looks at the first directory, then at each
 * sub-directory it lists, in order; the first readable one holding the raw image decides the
 * answer. An empty size means no usable crop was found.
 */
#include "DngDefaultCrop.h"

#include "RegularFile.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr quint16 newSubfileType = 254;
constexpr quint16 subIfds = 330;
constexpr quint16 defaultCropSize = 50720;
// A raw image's directory holds a few dozen entries; sub-directories are a handful.
constexpr int mostEntries = 4096;
constexpr int mostSubDirectories = 16;

// An IFD-typed value is read as four bytes, like a long.
enum Type : quint16 { shortType = 3, longType = 4, rationalType = 5, ifdType = 13 };

// One directory entry: its type, count and the four bytes that hold its value or its offset.
struct Entry
{
    quint16 type = 0;
    quint32 count = 0;
    QByteArray valueField;
};

class Tiff
{
public:
    explicit Tiff(const RegularFile &file)
        : m_file(file)
    {
        // The header is a two-byte order mark, the number 42 and the four-byte offset of the first
        // directory.
        const QByteArray head = file.readAt(0, 8);
        if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM")))
            return;
        m_bigEndian = head.startsWith("MM");
        // 42 is read in the file's own byte order, so the order must be set first.
        if (number(head, 2, 2) != 42)
            return;
        m_firstDirectory = number(head, 4, 4);
    }

    quint32 firstDirectory() const { return m_firstDirectory; }

    // The entries of the directory at offset, by tag; empty when it cannot be read.
    QList<std::pair<quint16, Entry>> directory(quint32 offset) const
    {
        QList<std::pair<quint16, Entry>> entries;
        // A failed header leaves the first offset at 0, which stops here; offsets below 8 would
        // point into the header.
        if (offset < 8)
            return entries;
        const QByteArray countBytes = m_file.readAt(offset, 2);
        if (countBytes.size() < 2)
            return entries;
        const int count = int(number(countBytes, 0, 2));
        // Caps the entry table to read at 4096 × 12 bytes.
        if (count > mostEntries)
            return entries;
        const QByteArray table = m_file.readAt(qint64(offset) + 2, qint64(count) * 12);
        // A short read keeps only the entries that arrived whole.
        for (int i = 0; i < count && (i + 1) * 12 <= table.size(); ++i) {
            const int at = i * 12;
            entries.append({quint16(number(table, at, 2)),
                            Entry{quint16(number(table, at + 2, 2)), number(table, at + 4, 4), table.mid(at + 8, 4)}});
        }
        return entries;
    }

    // The entry's values as numbers (rationals divided out); empty for other types or when
    // they cannot be read.
    QList<double> values(const Entry &entry, quint32 most) const
    {
        // Bytes per value: a rational is a four-byte numerator and a four-byte denominator.
        const int size = entry.type == shortType ? 2 : entry.type == rationalType ? 8 : 4;
        if ((entry.type != shortType && entry.type != longType && entry.type != rationalType && entry.type != ifdType)
            || entry.count == 0 || entry.count > most)
            return {};
        const qint64 bytes = qint64(entry.count) * size;
        // Up to four bytes sit in the value field itself, so two shorts are inline; two rationals
        // (16 bytes) are read at the offset the field holds.
        const QByteArray data = bytes <= 4 ? entry.valueField : m_file.readAt(number(entry.valueField, 0, 4), bytes);
        if (data.size() < bytes)
            return {};
        QList<double> out;
        for (quint32 i = 0; i < entry.count; ++i) {
            const int at = int(i) * size;
            if (entry.type == rationalType) {
                const quint32 denominator = number(data, at + 4, 4);
                // One zero denominator rejects the whole entry.
                if (denominator == 0)
                    return {};
                out.append(double(number(data, at, 4)) / denominator);
            } else {
                out.append(double(number(data, at, size)));
            }
        }
        return out;
    }

private:
    quint32 number(const QByteArray &b, int at, int size) const
    {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(uchar(b[at + i])) << (8 * (m_bigEndian ? size - 1 - i : i));
        return value;
    }

    const RegularFile &m_file;
    bool m_bigEndian = false;
    quint32 m_firstDirectory = 0;
};

std::optional<Entry> find(const QList<std::pair<quint16, Entry>> &entries, quint16 tag)
{
    for (const auto &[t, entry] : entries)
        if (t == tag)
            return entry;
    return std::nullopt;
}

// The full-resolution image's directory: its subfile type is 0 (the type's default).
bool holdsTheRawImage(const Tiff &tiff, const QList<std::pair<quint16, Entry>> &entries)
{
    const std::optional<Entry> type = find(entries, newSubfileType);
    // A directory without a subfile type has type 0, so it counts as the raw image.
    if (!type)
        return true;
    const QList<double> value = tiff.values(*type, 1);
    return value.size() == 1 && value.first() == 0;
}

} // namespace

QSize DngDefaultCrop::declaredSize(const QString &path)
{
    const RegularFile file(path);
    if (!file.isOpen())
        return {};
    const Tiff tiff(file);
    const QList<std::pair<quint16, Entry>> main = tiff.directory(tiff.firstDirectory());
    QList<QList<std::pair<quint16, Entry>>> candidates = {main};
    // More than 16 sub-directory offsets makes values() empty, and none are tried.
    if (const std::optional<Entry> subs = find(main, subIfds))
        for (const double offset : tiff.values(*subs, mostSubDirectories))
            candidates.append(tiff.directory(quint32(offset)));
    for (const QList<std::pair<quint16, Entry>> &entries : std::as_const(candidates)) {
        // Unreadable directories come back empty and are skipped.
        if (entries.isEmpty() || !holdsTheRawImage(tiff, entries))
            continue;
        const std::optional<Entry> crop = find(entries, defaultCropSize);
        const QList<double> size = crop ? tiff.values(*crop, 2) : QList<double>();
        // A missing or malformed crop ends the search; later directories are not tried.
        if (size.size() != 2)
            return {};
        // Clamping before rounding keeps the int in range: 6000.4 becomes 6000, and a zero side
        // gives an empty size.
        const QSize declared(int(std::lround(std::min(size[0], 65535.0))), int(std::lround(std::min(size[1], 65535.0))));
        return declared.isEmpty() ? QSize() : declared;
    }
    return {};
}
