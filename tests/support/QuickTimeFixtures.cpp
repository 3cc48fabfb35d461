/*
 * Assembles QuickTime and fragmented MP4 files byte by byte. Every structure is a box: a
 * big-endian 32-bit size that counts its own 8-byte header, four type characters, then the body,
 * and fullBox puts a version-and-flags word in front of the body. movie() writes ftyp and mdat
 * before the moov, so the mdat payload starts at byte 28, where every chunk offset points.
 * trackBox wraps the track header, the edits and the media box around sampleTables, which derives
 * each table from the Track fields. The fragment builders reuse trackBox for empty tracks and
 * append moof boxes.
 */
#include "support/QuickTimeFixtures.h"

#include <algorithm>

namespace {

// Big-endian: 0x1234 becomes the bytes 0x12, 0x34.
QByteArray be16(quint16 value)
{
    QByteArray b(2, '\0');
    b[0] = char(value >> 8);
    b[1] = char(value & 0xFF);
    return b;
}

// The identity display matrix.
QByteArray unityMatrix()
{
    QByteArray m;
    // Two 16.16 ones on the diagonal and a 2.30 one in the last cell, 36 bytes in all.
    for (const quint32 v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
        m += QuickTimeFixtures::be32(v);
    return m;
}

QByteArray sampleEntry(const QuickTimeFixtures::Track &track)
{
    QByteArray entry = QByteArray(6, '\0') + be16(1); // reserved, data reference 1
    if (track.handler == "soun") {
        entry += be16(0) + be16(0) + QByteArray(4, '\0'); // version, revision, vendor
        entry += be16(1) + be16(8) + be16(0) + be16(0);   // mono, 8 bits, no compression id, packet size
        // The sample rate as 16.16 fixed point, its whole part taken from the time scale: 600
        // gives 0x02580000.
        entry += QuickTimeFixtures::be32(track.timeScale << 16);
    } else {
        entry += be16(0) + be16(0) + QByteArray(12, '\0'); // version, revision, vendor, qualities
        entry += be16(320) + be16(180);
        entry += QuickTimeFixtures::be32(0x480000) + QuickTimeFixtures::be32(0x480000); // 72 dpi
        // Data size 0, one frame per sample, a 32-byte empty compressor name, depth 24 and 0xFFFF
        // in the colour table field.
        entry += QuickTimeFixtures::be32(0) + be16(1) + QByteArray(32, '\0') + be16(24) + be16(0xFFFF);
    }
    // The description box takes the track's format as its type, with inDescription after the fixed
    // fields.
    return QuickTimeFixtures::box(track.format.constData(), entry + track.inDescription);
}

// fileType() is 8 + 12 = 20 bytes, so in movie()'s layout this is the first byte of the mdat
// payload.
constexpr quint32 firstSampleOffset = 20 + 8; // after ftyp and the mdat header

} // namespace

QByteArray QuickTimeFixtures::be32(quint32 value)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray QuickTimeFixtures::box(const char *type, const QByteArray &body)
{
    // The size counts the header: a 4-byte body gives a 12-byte box.
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray QuickTimeFixtures::fullBox(const char *type, quint32 versionAndFlags, const QByteArray &body)
{
    // The version sits in the top byte and the flags in the low three.
    return box(type, be32(versionAndFlags) + body);
}

QByteArray QuickTimeFixtures::fileType()
{
    return box("ftyp", "qt  " + be32(0x200) + "qt  ");
}

QByteArray QuickTimeFixtures::movieHeader(quint32 nextTrackId)
{
    QByteArray body = be32(0) + be32(0) + be32(600) + be32(0); // times, time scale, duration
    // Rate 1.0 as 16.16, volume 1.0 as 8.8, ten reserved bytes, the matrix, then 24 bytes of
    // preview, poster, selection and current times.
    body += be32(0x10000) + be16(0x100) + QByteArray(10, '\0') + unityMatrix() + QByteArray(24, '\0');
    return fullBox("mvhd", 0, body + be32(nextTrackId));
}

QByteArray QuickTimeFixtures::sampleTables(const Track &track)
{
    const bool any = track.samples > 0;
    // At least one chunk, so the division below never divides by zero.
    const quint32 chunks = std::max<quint32>(1, track.chunks);
    // Rounds up: 10 samples over 3 chunks give 4 per chunk.
    const quint32 perChunk = track.samplesPerChunk ? track.samplesPerChunk : (track.samples + chunks - 1) / chunks;
    const QByteArray stsd = fullBox("stsd", 0, be32(1) + sampleEntry(track));
    // A single entry gives every sample the same duration; with no samples the table has no
    // entries.
    const QByteArray stts = fullBox("stts", 0, any ? be32(1) + be32(track.samples) + be32(track.sampleDuration) : be32(0));
    const QByteArray stsc = fullBox("stsc", 0, any ? be32(1) + be32(1) + be32(perChunk) + be32(1) : be32(0));
    // A uniform size of 1 with the count, so the table claims the samples without listing any
    // sizes; it is written even for zero samples.
    const QByteArray stsz = fullBox("stsz", 0, be32(1) + be32(track.samples)); // every sample one byte
    QByteArray offsets = be32(any ? chunks : 0);
    // Every chunk starts at the same byte, so with several chunks they all share the one-byte
    // media.
    for (quint32 i = 0; any && i < chunks; ++i)
        offsets += be32(firstSampleOffset);
    return stsd + stts + stsc + (track.sizesElsewhere ? QByteArray() : stsz) + fullBox("stco", 0, offsets);
}

QByteArray QuickTimeFixtures::trackBox(const Track &track, quint32 trackId)
{
    const bool sound = track.handler == "soun";
    // 250 samples of 24 units give 6000, the figure used by the track header, each edit and the
    // media header.
    const quint32 duration = track.samples * track.sampleDuration;
    QByteArray tkhd = be32(0) + be32(0) + be32(trackId) + be32(0) + be32(duration) + QByteArray(8, '\0');
    tkhd += be16(0) + be16(0) + be16(sound ? 0x100 : 0) + be16(0) + unityMatrix();
    // Width and height as 16.16 fixed point; sound tracks leave them zero and take volume 1.0
    // instead.
    tkhd += be32(sound ? 0 : 320u << 16) + be32(sound ? 0 : 180u << 16);

    QByteArray edits;
    if (track.edits > 0) {
        QByteArray entries = be32(track.edits);
        for (quint32 i = 0; i < track.edits; ++i)
            entries += be32(duration) + be32(0) + be32(0x10000); // the whole track at normal speed
        edits = box("edts", fullBox("elst", 0, entries));
    }

    const QByteArray mdhd = fullBox("mdhd", 0, be32(0) + be32(0) + be32(track.timeScale) + be32(duration) + be16(0x55C4) + be16(0));
    const QByteArray hdlr = fullBox("hdlr", 0, "mhlr" + track.handler + QByteArray(13, '\0'));
    const QByteArray mediaHeader = sound ? fullBox("smhd", 0, QByteArray(4, '\0')) : fullBox("vmhd", 1, QByteArray(8, '\0'));
    // One data reference with flag 1, which says the media is in this file.
    const QByteArray dinf = box("dinf", fullBox("dref", 0, be32(1) + fullBox("url ", 1, {})));
    const QByteArray minf = box("minf", mediaHeader + dinf + box("stbl", sampleTables(track)));
    // The track header carries flags 0xF, and inTrack lands after the media box.
    return box("trak", fullBox("tkhd", 0xF, tkhd) + edits + box("mdia", mdhd + hdlr + minf) + track.inTrack);
}

QByteArray QuickTimeFixtures::movie(const QList<Track> &tracks, qsizetype mdatBytes)
{
    // Track IDs run from 1, so the next free ID is one past the count.
    QByteArray moov = movieHeader(quint32(tracks.size() + 1));
    for (qsizetype i = 0; i < tracks.size(); ++i)
        moov += trackBox(tracks.at(i), quint32(i + 1));
    return fileType() + box("mdat", QByteArray(mdatBytes, '\0')) + box("moov", moov);
}

QByteArray QuickTimeFixtures::fragmented(quint32 samples)
{
    // Defaults for track 1: description 1, duration 1, size 1, no sample flags.
    const QByteArray trex = fullBox("trex", 0, be32(1) + be32(1) + be32(1) + be32(1) + be32(0));
    const QByteArray moov = box("moov", movieHeader(2) + trackBox(Track{}, 1) + box("mvex", trex));
    const QByteArray traf = box("traf", fullBox("tfhd", 0x20000, be32(1)) // the base is the moof
                                            + fullBox("tfdt", 0, be32(0)) + fullBox("trun", 0, be32(samples)));
    const QByteArray moof = box("moof", fullBox("mfhd", 0, be32(1)) + traf);
    return box("ftyp", "isom" + be32(0x200) + "isom") + moov + moof + box("mdat", QByteArray(64, '\0'));
}

QByteArray QuickTimeFixtures::fragmentPerFrame(quint32 frames, quint32 frameBytes, quint32 tracks)
{
    constexpr quint32 frameTicks = 24; // of the track's 600 a second
    const QByteArray trex = fullBox("trex", 0, be32(1) + be32(1) + be32(frameTicks) + be32(frameBytes) + be32(0));
    QByteArray trackBoxes;
    for (quint32 id = 1; id <= std::max<quint32>(1, tracks); ++id)
        trackBoxes += trackBox(Track{}, id);
    const QByteArray head = box("ftyp", "isom" + be32(0x200) + "isom")
        + box("moov", movieHeader(std::max<quint32>(1, tracks) + 1) + trackBoxes + box("mvex", trex));

    // One fragment, its number and start time written in place for each frame. The run's data
    // starts after the moof and the mdat header: 96 and 8 bytes.
    const QByteArray traf = box("traf", fullBox("tfhd", 0x020018, be32(1) + be32(frameTicks) + be32(frameBytes))
                                            + fullBox("tfdt", 0x01000000, be32(0) + be32(0))
                                            + fullBox("trun", 0x000001, be32(1) + be32(96 + 8)));
    // The moof is 96 bytes: an 8-byte header, mfhd of 16 and a traf of 72 (tfhd 24, tfdt 20, trun
    // 20); that 96 and the mdat header's 8 make the run's data offset of 104.
    QByteArray fragment = box("moof", fullBox("mfhd", 0, be32(0)) + traf) + box("mdat", QByteArray(frameBytes, '\0'));
    // 20 is the moof header, the mfhd header and its version word (8 + 8 + 4); 72 is 24 to the
    // traf, its 8-byte header, tfhd's 24, tfdt's header and version 12, then the high half 4.
    constexpr qsizetype sequenceAt = 20, timeAt = 72; // in mfhd; the low half of tfdt's time
    QByteArray bytes;
    bytes.reserve(head.size() + qsizetype(frames) * fragment.size());
    bytes += head;
    // The same buffer is patched and appended each time: frame 2 gets sequence 3 and start time
    // 48.
    for (quint32 i = 0; i < frames; ++i) {
        fragment.replace(sequenceAt, 4, be32(i + 1));
        fragment.replace(timeAt, 4, be32(i * frameTicks));
        bytes += fragment;
    }
    return bytes;
}

QByteArray QuickTimeFixtures::emptyFragments(const QByteArray &movie, qsizetype size)
{
    const QByteArray empty = box("moof", {});
    QByteArray bytes = movie;
    bytes.reserve(size);
    // Stops before passing size, so the result can fall short by up to seven bytes; a movie
    // already at or past size comes back unchanged.
    while (bytes.size() + empty.size() <= size)
        bytes += empty;
    return bytes;
}

QByteArray QuickTimeFixtures::sampleEveryByte(const QByteArray &movie, qsizetype size)
{
    // Samples of one tick and one byte each, after whatever the movie holds (its time is long
    // past at tick 2^32 of the 64-bit start).
    const auto run = [](quint32 samples) {
        const QByteArray traf = box("traf", fullBox("tfhd", 0x020018, be32(1) + be32(1) + be32(1))
                                                + fullBox("tfdt", 0x01000000, be32(1) + be32(0))
                                                + fullBox("trun", 0, be32(samples)));
        // The moof's size does not depend on the sample count, which is a fixed 4-byte field.
        return box("moof", fullBox("mfhd", 0, be32(1 << 20)) + traf);
    };
    // Because of that, run(0) measures the final moof. Example: a 1000-byte movie and size 2000
    // give a 92-byte moof, padding 2000 - 1000 - 92 - 8 = 900, a run of 1000 samples and a file of
    // exactly 2000 bytes.
    const qsizetype padding = size - movie.size() - run(0).size() - 8;
    // A negative padding is clamped to zero, and the file then ends up longer than size.
    return movie + run(quint32(size - movie.size())) + box("mdat", QByteArray(std::max<qsizetype>(0, padding), '\0'));
}
