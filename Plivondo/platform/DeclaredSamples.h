#pragma once

#include "MemoryBudget.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class RegularFile;

// What the boxes of a QuickTime-family file (MOV, MP4, M4A, 3GP, fragmented or not) make a
// demuxer index, counted from the boxes alone before anything is built. libavformat makes an
// index entry for every sample a track's tables declare, again for every edit that plays it,
// and one for every sample a fragment run declares, all before it reads a byte of media: a
// 2 KB file that claims fifty million samples costs gigabytes and many seconds, and no
// deadline fires because nothing is read. Every sample takes at least one byte of the file,
// so a file that declares more entries than it has bytes is damaged or hostile.
//
// Within its size a file can still cost far more than its bytes: every fragment (a moof box of
// eight bytes, a reference of a segment index) costs the demuxer an entry of its fragment index
// for each track, and every declared sample an index entry, whether or not the file holds them.
// Sixteen megabytes of empty fragments took 700 MB and seconds to open, a run declaring a sample
// for each byte a gigabyte. What the walk counts gives the cost, and a file over a fixed cost is
// refused as a still over its buffer budget is.
//
// The boxes are walked the way the demuxer walks them: any box type it reads is read here
// wherever it stands, and what the demuxer reads at offsets that depend on the codec (the
// extensions of a sample description) is searched byte by byte.
//
// Every box takes at least eight bytes, and a walk that reads each byte once meets no more
// boxes than its bytes can hold: a live recorder's file with a fragment for every frame holds
// millions, and is walked to its end. A walk that meets more is reading the same bytes again
// (sample descriptions that run on over the rest of the file, movies found inside them) and
// its file is refused.
class DeclaredSamples
{
public:
    // The index entries the file declares: per track its sample count (uncompressed sound
    // timed one sample at a time is indexed by chunk: its chunk count) times the number of
    // its edits, plus the samples of every fragment run and sample encryption table. 0 for a
    // file that holds no such boxes; the largest value when the walk had to give up.
    static quint64 indexEntries(const RegularFile &file);

    // Those entries, the boxes the walk met (what a demuxer reads to build them), the fragments
    // and the tracks.
    struct Count
    {
        quint64 indexEntries = 0;
        quint64 boxes = 0;
        quint64 fragments = 0;
        quint64 tracks = 0;

        // The bytes the demuxer's indexes take, a little above what libavformat 5.1 was
        // measured to take: 96 bytes a fragment of a movie of one track, 160 of two, 2,050 of
        // 32; 32.5 an index entry.
        quint64 demuxerBytes() const;
    };
    static Count count(const RegularFile &file);

    // The most a file's indexes may cost. A live recorder's two and a half hours with a fragment
    // for every video frame and every sound packet (646,875 fragments over two tracks) cost
    // 142 MB; empty fragments cost more from 14 MB of them after one track, 9 MB after two.
    static constexpr quint64 mostDemuxerBytes = 192ULL << 20;

    // Whether the file may be handed to a demuxer: false when it declares more index entries
    // than it has bytes, or costs more than mostDemuxerBytes. A file that cannot be opened is
    // left to the demuxer to refuse. What was counted is stored in *counted when it is given.
    static bool fitFile(const QString &path, Count *counted = nullptr);

    // For a tool about to read the file with the same demuxers in a process of its own: nothing
    // when fitFile refuses the file, else what its indexes cost, taken of the memory budget
    // (waiting for it as MemoryBudget::reserve does), to be kept while the tool runs.
    static std::optional<MemoryBudget::Reservation> admit(const QString &path);

    // Why a file is refused, for log lines and error texts.
    static QString refusal();
};
