#pragma once

#include <QByteArray>
#include <QList>

// QuickTime movies built as bytes, for the shapes ffmpeg never writes: tracks without samples,
// sample tables that claim millions of samples in a few kilobytes, edit lists that replay a
// track, fragments whose runs declare samples without describing any. Every track's samples
// are one byte each, all in one chunk at the start of the media data.
class QuickTimeFixtures
{
public:
    struct Track
    {
        QByteArray handler = "vide";  // "vide" or "soun"
        QByteArray format = "jpeg";   // the sample description's four characters
        quint32 timeScale = 600;
        quint32 samples = 0;          // declared by the sample size and time-to-sample tables
        quint32 sampleDuration = 24;  // in time-scale units
        quint32 edits = 0;            // edit list entries, each playing the whole track
        quint32 chunks = 1;           // chunk offsets, every one at the first sample
        quint32 samplesPerChunk = 0;  // what the sample-to-chunk table says; 0: samples / chunks
        bool sizesElsewhere = false;  // no sample size table in the sample table box
        QByteArray inTrack;           // boxes added at the end of the track box
        QByteArray inDescription;     // boxes added at the end of the sample description
    };

    // ftyp, an mdat of mdatBytes zero bytes, then the moov with the tracks.
    static QByteArray movie(const QList<Track> &tracks, qsizetype mdatBytes = 1024);
    // A fragmented movie: one empty video track in the moov, then one fragment whose run
    // declares the samples with no per-sample fields, and a small mdat.
    static QByteArray fragmented(quint32 samples);
    // A movie as live recorders write it: an empty 320x180 video track at 25 frames a second
    // in the moov (and tracks - 1 more, left without fragments), then a fragment for every frame,
    // each with a run of one sample of frameBytes zero bytes in its own mdat (seven boxes a frame).
    static QByteArray fragmentPerFrame(quint32 frames, quint32 frameBytes, quint32 tracks = 1);
    // A movie followed by empty fragments (moof boxes of eight bytes) up to size bytes.
    static QByteArray emptyFragments(const QByteArray &movie, qsizetype size);
    // A movie followed by one fragment of track 1 whose run declares a sample for every byte it
    // adds to the movie, padded with an mdat to size bytes: with the movie's own samples, no more
    // than the file has bytes.
    static QByteArray sampleEveryByte(const QByteArray &movie, qsizetype size);

    // Pieces for files of other shapes.
    static QByteArray box(const char *type, const QByteArray &body);
    static QByteArray fullBox(const char *type, quint32 versionAndFlags, const QByteArray &body);
    static QByteArray be32(quint32 value);
    static QByteArray fileType();
    static QByteArray movieHeader(quint32 nextTrackId);
    static QByteArray trackBox(const Track &track, quint32 trackId);
    // The sample tables of a track (stsd, stts, stsc, stsz, stco) without their stbl box.
    static QByteArray sampleTables(const Track &track);
};
