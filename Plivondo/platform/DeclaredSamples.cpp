#include "DeclaredSamples.h"

#include "RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <limits>
#include <optional>

#include <zlib.h>

namespace {

constexpr quint32 fourCC(const char (&t)[5])
{
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 | quint32(uchar(t[3]));
}

constexpr quint64 unbounded = std::numeric_limits<quint64>::max();
// libavformat reads boxes nested no deeper than this.
constexpr int depthLimit = 10;
// A compressed movie header is inflated into a buffer of its declared size; camera files have
// none, old web movies a few kilobytes.
constexpr qint64 compressedHeaderLimit = 64LL << 20;
// Sample descriptions are searched byte by byte; theirs are a few hundred bytes each.
constexpr qint64 searchedBytesLimit = 64LL << 20;

quint64 saturatingSum(quint64 a, quint64 b)
{
    return a > unbounded - b ? unbounded : a + b;
}

quint64 saturatingProduct(quint64 a, quint64 b)
{
    return b != 0 && a > unbounded / b ? unbounded : a * b;
}

quint32 be32(QByteArrayView b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.data() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 be64(QByteArrayView b, qsizetype at)
{
    return quint64(be32(b, at)) << 32 | be32(b, at + 4);
}

// The bytes being walked: the file, read a window at a time, or an inflated movie header.
class Bytes
{
public:
    virtual ~Bytes() = default;
    virtual qint64 size() const = 0;
    // Up to n bytes at offset, fewer near the end; valid until the next call.
    virtual QByteArrayView at(qint64 offset, qint64 n) = 0;
};

class FileBytes final : public Bytes
{
public:
    explicit FileBytes(const RegularFile &file)
        : m_file(file)
    {
    }
    qint64 size() const override { return m_file.size(); }
    QByteArrayView at(qint64 offset, qint64 n) override
    {
        if (offset < m_start || offset + n > m_start + m_window.size()) {
            // Boxes lie close together: one read serves many of them.
            m_start = offset;
            m_window = m_file.readAt(offset, std::max(n, windowSize));
        }
        const qint64 from = offset - m_start;
        return QByteArrayView(m_window).sliced(from, std::min(n, m_window.size() - from));
    }

private:
    static constexpr qint64 windowSize = 64 * 1024;
    const RegularFile &m_file;
    qint64 m_start = 0;
    QByteArray m_window;
};

class BufferBytes final : public Bytes
{
public:
    explicit BufferBytes(QByteArray data)
        : m_data(std::move(data))
    {
    }
    qint64 size() const override { return m_data.size(); }
    QByteArrayView at(qint64 offset, qint64 n) override
    {
        if (offset < 0 || offset >= m_data.size())
            return {};
        return QByteArrayView(m_data).sliced(offset, std::min(n, m_data.size() - offset));
    }

private:
    QByteArray m_data;
};

struct Box
{
    quint32 type = 0;
    qint64 start = 0; // the size field
    qint64 body = 0;  // the first byte after the header
    qint64 end = 0;   // one past the last byte, cut to the enclosing box
};

// What one track declares.
struct Track
{
    quint64 samples = 0;
    quint64 chunks = 0;
    quint64 edits = 0;
    bool sound = false;      // a sound handler
    bool otherMedia = false; // a video or subtitle handler
    int timings = 0;         // time-to-sample tables
    bool oneTickEach = true; // each of them a single entry of duration 1
    QList<Box> chunkMaps;    // sample-to-chunk tables, read once the chunk count is known

    // Uncompressed sound timed one sample at a time is indexed by chunk, not by sample.
    bool indexedByChunk() const { return sound && !otherMedia && timings > 0 && oneTickEach; }
};

class Walk
{
public:
    // Boxes take eight bytes at the least: no more are met in bytes read once.
    explicit Walk(qint64 bytes)
        : m_boxBudget(quint64(std::max<qint64>(0, bytes)) / 8)
    {
    }

    quint64 entries() const { return m_entries; }
    quint64 boxes() const { return m_boxes; }
    quint64 fragments() const { return m_fragments; }
    quint64 tracks() const { return m_tracks; }

    // The boxes of [begin, end) in `bytes`, children of a box of type `parent`.
    void walk(Bytes &bytes, qint64 begin, qint64 end, quint32 parent, int depth, Track *track)
    {
        if (depth > depthLimit)
            return;
        for (qint64 at = begin; m_entries != unbounded;) {
            const std::optional<Box> box = boxAt(bytes, at, end);
            if (!box)
                return;
            if (!countBox())
                return;
            if (!visit(bytes, *box, parent, depth, track))
                return;
            at = box->end;
        }
    }

private:
    // False, and the walk given up, once more boxes were met than the bytes read can hold.
    bool countBox()
    {
        if (++m_boxes <= m_boxBudget)
            return true;
        m_entries = unbounded;
        return false;
    }

    // A box as the demuxer reads it: a 64-bit size after a size of 1, the rest of the
    // enclosing box for a size of 0, cut at the end of the enclosing box.
    static std::optional<Box> boxAt(Bytes &bytes, qint64 at, qint64 end)
    {
        if (end - at < 8)
            return std::nullopt;
        const QByteArrayView header = bytes.at(at, 16);
        if (header.size() < 8)
            return std::nullopt;
        quint64 size = be32(header, 0);
        qint64 headerSize = 8;
        if (size == 1 && end - at >= 16 && header.size() >= 16) {
            size = be64(header, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(headerSize))
            return std::nullopt;
        return Box{be32(header, 4), at, at + headerSize, at + qint64(std::min(size, quint64(end - at)))};
    }

    // False when the demuxer stops reading the enclosing box here.
    bool visit(Bytes &bytes, const Box &box, quint32 parent, int depth, Track *track)
    {
        const bool topOrMovie = parent == 0 || parent == fourCC("moov");
        switch (box.type) {
        case fourCC("trak"): {
            if (!topOrMovie)
                return false; // a track below another box ends that box for the demuxer
            ++m_tracks;
            Track inner;
            walk(bytes, box.body, box.end, box.type, depth + 1, &inner);
            m_entries = saturatingSum(m_entries, indexEntries(bytes, inner));
            return true;
        }
        case fourCC("mdat"):
            return topOrMovie;
        case fourCC("moof"):
            ++m_fragments;
            walk(bytes, box.body, box.end, box.type, depth + 1, track);
            return true;
        case fourCC("free"):
        case fourCC("hoov"):
            // A movie header hidden in another box is read as the movie header.
            if (const QByteArrayView inner = bytes.at(box.body, 8); inner.size() == 8
                && (be32(inner, 4) == fourCC("mvhd") || be32(inner, 4) == fourCC("cmov")))
                walk(bytes, box.body, box.end, fourCC("moov"), depth + 1, track);
            return true;
        case fourCC("moov"):
        case fourCC("mdia"):
        case fourCC("minf"):
        case fourCC("stbl"):
        case fourCC("dinf"):
        case fourCC("edts"):
        case fourCC("mvex"):
        case fourCC("traf"):
        case fourCC("tref"):
        case fourCC("udta"):
        case fourCC("sinf"):
        case fourCC("schi"):
        case fourCC("ilst"):
        case fourCC("wave"):
            walk(bytes, box.body, box.end, box.type, depth + 1, track);
            return true;
        case fourCC("meta"):
            metadata(bytes, box, depth, track);
            return true;
        case fourCC("stsd"):
            sampleDescriptions(bytes, box, depth, track);
            return true;
        case fourCC("cmov"):
            compressedMovie(bytes, box, depth, track);
            return true;
        default:
            table(bytes, box, track);
            return true;
        }
    }

    // Per sample, or for sound indexed by chunk, one entry per chunk and one more for every
    // 160 samples in it at the most; again for every edit that plays the track.
    static quint64 indexEntries(Bytes &bytes, const Track &track)
    {
        quint64 entries = track.samples;
        if (track.indexedByChunk()) {
            quint64 chunkSamples = 0;
            for (const Box &map : track.chunkMaps)
                chunkSamples = std::max(chunkSamples, samplesInChunks(bytes, map, track.chunks));
            entries = saturatingSum(track.chunks, chunkSamples / 160 + 1);
        }
        return saturatingProduct(entries, std::max<quint64>(1, track.edits));
    }

    // The samples that a sample-to-chunk table gives the chunks, matched as the demuxer
    // matches them: an entry applies from the chunk its first-chunk number names.
    static quint64 samplesInChunks(Bytes &bytes, const Box &map, quint64 chunks)
    {
        const QByteArrayView head = bytes.at(map.body, 8);
        if (head.size() < 8)
            return 0;
        const qint64 stored = std::min<qint64>(be32(head, 4), std::max<qint64>(0, map.end - map.body - 8) / 12);
        const auto entry = [&](qint64 i, int field) {
            const QByteArrayView e = bytes.at(map.body + 8 + i * 12, 12);
            return e.size() == 12 ? be32(e, field * 4) : 0;
        };
        quint64 total = 0;
        qint64 current = 0;
        for (quint64 chunk = 0; chunk < chunks && stored > 0; ++chunk) {
            while (current + 1 < stored && chunk + 1 == entry(current + 1, 0))
                ++current;
            total = saturatingSum(total, entry(current, 1));
        }
        return total;
    }

    // What a table box declares. Its fields are read on past a cut box, as the demuxer does.
    void table(Bytes &bytes, const Box &box, Track *track)
    {
        const QByteArrayView fields = bytes.at(box.body, 16);
        if (fields.size() < 8)
            return;
        const quint64 count = be32(fields, 4);
        const qint64 stored = std::max<qint64>(0, box.end - box.body - 8); // bytes of entries in the box
        switch (box.type) {
        case fourCC("trun"): // a fragment's samples
        case fourCC("senc"): // a sample encryption entry for each sample
            m_entries = saturatingSum(m_entries, count);
            return;
        case fourCC("sidx"): // each reference a fragment of the demuxer's index
            m_fragments = saturatingSum(m_fragments, segmentReferences(bytes, box));
            return;
        default:
            break;
        }
        if (!track)
            return; // before any track the demuxer has nowhere to put it
        switch (box.type) {
        case fourCC("stsz"):
        case fourCC("stz2"):
            if (fields.size() >= 12)
                track->samples = std::max<quint64>(track->samples, be32(fields, 8));
            return;
        case fourCC("stts"):
            ++track->timings;
            track->oneTickEach = track->oneTickEach && count == 1 && fields.size() >= 16 && be32(fields, 12) == 1;
            return;
        case fourCC("stsc"):
            track->chunkMaps << box;
            return;
        case fourCC("stco"):
            track->chunks = std::max(track->chunks, std::min<quint64>(count, quint64(stored / 4)));
            return;
        case fourCC("co64"):
            track->chunks = std::max(track->chunks, std::min<quint64>(count, quint64(stored / 8)));
            return;
        case fourCC("elst"): {
            const qint64 entrySize = fields.at(0) == 1 ? 20 : 12;
            track->edits = std::max(track->edits, std::min<quint64>(count, quint64((stored + entrySize - 1) / entrySize)));
            return;
        }
        case fourCC("hdlr"): {
            if (fields.size() < 12)
                return;
            const quint32 handler = be32(fields, 8);
            track->sound = track->sound || handler == fourCC("soun");
            track->otherMedia = track->otherMedia || handler == fourCC("vide") || handler == fourCC("subp")
                                || handler == fourCC("clcp");
            return;
        }
        default:
            return;
        }
    }

    // The 16-bit reference count of a segment index, after times of 32 or 64 bits.
    static quint64 segmentReferences(Bytes &bytes, const Box &box)
    {
        const QByteArrayView version = bytes.at(box.body, 1);
        if (version.isEmpty())
            return 0;
        const QByteArrayView count = bytes.at(box.body + (version.at(0) == 0 ? 22 : 30), 2);
        return count.size() == 2 ? quint64(uchar(count.at(0))) << 8 | uchar(count.at(1)) : 0;
    }

    // The demuxer looks for the handler four bytes at a time and reads the boxes from there.
    void metadata(Bytes &bytes, const Box &box, int depth, Track *track)
    {
        for (qint64 at = box.body; box.end - at > 8; at += 4) {
            const QByteArrayView tag = bytes.at(at, 4);
            if (tag.size() < 4)
                return;
            if (be32(tag, 0) == fourCC("hdlr")) {
                walk(bytes, at - 4, box.end, box.type, depth + 1, track);
                return;
            }
        }
    }

    // Each sample description is read as far as its codec needs, and the boxes after that
    // at an offset that depends on the codec: there, every box a table could be is counted.
    // The descriptions run on by their own sizes, past the end of the box if they say so.
    void sampleDescriptions(Bytes &bytes, const Box &box, int depth, Track *track)
    {
        const QByteArrayView head = bytes.at(box.body, 8);
        if (head.size() < 8)
            return;
        qint64 at = box.body + 8;
        for (quint32 i = 0, count = be32(head, 4); i < count && m_entries != unbounded; ++i) {
            const QByteArrayView entryHeader = bytes.at(at, 8);
            if (entryHeader.size() < 8 || be32(entryHeader, 0) < 8 || !countBox())
                return;
            const qint64 end = std::min<qint64>(at + be32(entryHeader, 0), bytes.size());
            search(bytes, at + 16, end, depth, track);
            at = end;
        }
    }

    void search(Bytes &bytes, qint64 begin, qint64 end, int depth, Track *track)
    {
        if (end - begin > searchedBytesLimit - m_searched) {
            m_entries = unbounded;
            return;
        }
        m_searched += std::max<qint64>(0, end - begin);
        for (qint64 at = begin; end - at >= 8 && m_entries != unbounded; ++at) {
            const QByteArrayView header = bytes.at(at, 8);
            if (header.size() < 8)
                return;
            const quint32 type = be32(header, 4);
            if (type == fourCC("moov")) {
                if (const std::optional<Box> inner = boxAt(bytes, at, end))
                    visit(bytes, *inner, 0, depth + 1, track);
            } else if (type == fourCC("moof")) {
                m_fragments = saturatingSum(m_fragments, 1);
            } else if (isTable(type)) {
                if (const std::optional<Box> inner = boxAt(bytes, at, end))
                    table(bytes, *inner, track);
            }
        }
    }

    static bool isTable(quint32 type)
    {
        switch (type) {
        case fourCC("stsz"):
        case fourCC("stz2"):
        case fourCC("stts"):
        case fourCC("stco"):
        case fourCC("co64"):
        case fourCC("elst"):
        case fourCC("hdlr"):
        case fourCC("trun"):
        case fourCC("senc"):
        case fourCC("stsc"):
        case fourCC("sidx"):
            return true;
        default:
            return false;
        }
    }

    // dcom "zlib", then cmvd with the inflated size and the deflated header, read as a movie.
    void compressedMovie(Bytes &bytes, const Box &box, int depth, Track *track)
    {
        const QByteArrayView head = bytes.at(box.body, 24);
        if (head.size() < 24 || be32(head, 4) != fourCC("dcom") || be32(head, 8) != fourCC("zlib")
            || be32(head, 16) != fourCC("cmvd"))
            return; // the demuxer gives up on it too
        const qint64 inflatedSize = be32(head, 20);
        const qint64 deflatedSize = box.end - (box.body + 24);
        if (deflatedSize <= 0)
            return; // nothing to inflate: the demuxer gives up on it too
        if (inflatedSize > compressedHeaderLimit || deflatedSize > compressedHeaderLimit) {
            m_entries = unbounded;
            return;
        }
        const QByteArray deflated = bytes.at(box.body + 24, deflatedSize).toByteArray();
        QByteArray inflated(inflatedSize, Qt::Uninitialized);
        uLongf length = uLongf(inflated.size());
        if (uncompress(reinterpret_cast<Bytef *>(inflated.data()), &length,
                       reinterpret_cast<const Bytef *>(deflated.constData()), uLong(deflated.size())) != Z_OK)
            return; // nothing the demuxer could read either
        inflated.truncate(qsizetype(length));
        m_boxBudget += quint64(inflated.size()) / 8;
        BufferBytes header(inflated);
        walk(header, 0, header.size(), fourCC("moov"), depth + 1, track);
    }

    quint64 m_entries = 0;
    quint64 m_boxes = 0;
    quint64 m_fragments = 0;
    quint64 m_tracks = 0;
    quint64 m_boxBudget;
    qint64 m_searched = 0;
};

} // namespace

DeclaredSamples::Count DeclaredSamples::count(const RegularFile &file)
{
    if (!file.isOpen())
        return {};
    FileBytes bytes(file);
    Walk walk(bytes.size());
    walk.walk(bytes, 0, bytes.size(), 0, 0, nullptr);
    return {walk.entries(), walk.boxes(), walk.fragments(), walk.tracks()};
}

quint64 DeclaredSamples::Count::demuxerBytes() const
{
    constexpr quint64 perFragment = 56, perFragmentAndTrack = 64, perEntry = 36;
    const quint64 fragmentBytes = saturatingProduct(fragments, saturatingSum(perFragment, saturatingProduct(tracks, perFragmentAndTrack)));
    return saturatingSum(fragmentBytes, saturatingProduct(indexEntries, perEntry));
}

quint64 DeclaredSamples::indexEntries(const RegularFile &file)
{
    return count(file).indexEntries;
}

bool DeclaredSamples::fitFile(const QString &path, Count *counted)
{
    const RegularFile file(path);
    const Count found = count(file);
    if (counted)
        *counted = found;
    return !file.isOpen() || (found.indexEntries <= quint64(file.size()) && found.demuxerBytes() <= mostDemuxerBytes);
}

std::optional<MemoryBudget::Reservation> DeclaredSamples::admit(const QString &path)
{
    Count counted;
    if (!fitFile(path, &counted))
        return std::nullopt;
    return MemoryBudget::reserve(qint64(counted.demuxerBytes()));
}

QString DeclaredSamples::refusal()
{
    return QStringLiteral("it declares more samples or fragments than can be indexed");
}
