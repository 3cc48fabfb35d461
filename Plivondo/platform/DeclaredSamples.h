#pragma once

#include <QString>
#include <QtGlobal>

class RegularFile;

// What the boxes of a QuickTime-family file (MOV, MP4, M4A, 3GP, fragmented or not) make a
// demuxer index, counted from the boxes alone before anything is built. libavformat makes an
// index entry for every sample a track's tables declare, again for every edit that plays it,
// and one for every sample a fragment run declares, all before it reads a byte of media: a
// 2 KB file that claims fifty million samples costs gigabytes and many seconds, and no
// deadline fires because nothing is read. Every sample takes at least one byte of the file,
// so a file that declares more entries than it has bytes is damaged or hostile.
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

    // Those entries and the boxes the walk met (what a demuxer reads to build them).
    struct Count
    {
        quint64 indexEntries = 0;
        quint64 boxes = 0;
    };
    static Count count(const RegularFile &file);

    // Whether the file may be handed to a demuxer: false when it declares more index entries
    // than it has bytes. A file that cannot be opened is left to the demuxer to refuse. The
    // boxes met are stored in *boxes when it is given.
    static bool fitFile(const QString &path, quint64 *boxes = nullptr);

    // Why a file is refused, for log lines and error texts.
    static QString refusal();
};
