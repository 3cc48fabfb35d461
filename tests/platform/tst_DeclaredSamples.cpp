#include "DeclaredSamples.h"

#include "RegularFile.h"
#include "support/MediaFixtures.h"
#include "support/ProcessorClock.h"
#include "support/QuickTimeFixtures.h"
#include "support/TempTree.h"

#include <QFileInfo>
#include <QTest>

using QT = QuickTimeFixtures;

namespace {

QT::Track track(quint32 samples)
{
    QT::Track t;
    t.samples = samples;
    return t;
}

// A movie whose only track is `t`, with its moov as the demuxer finds it at the top level.
QByteArray movieOf(const QT::Track &t, qsizetype mdatBytes = 1024)
{
    return QT::movie({t}, mdatBytes);
}

QByteArray moovBody(const QT::Track &t)
{
    return QT::movieHeader(2) + QT::trackBox(t, 1);
}

quint64 entriesOf(const QString &path)
{
    return DeclaredSamples::indexEntries(RegularFile(path));
}

} // namespace

class TestDeclaredSamples : public QObject
{
    Q_OBJECT

    TempTree m_tree;

private slots:
    // Real movies as ffmpeg writes them: counted, and well within their sizes.
    void realMoviesFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("atLeast"); // entries the walk must have found
        const QStringList video = {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=2"};
        const QStringList tone = {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=3"};
        QTest::newRow("QuickTime with PCM sound")
            << "pcm.mov" << video + tone + QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s24le"} << 50;
        QTest::newRow("MP4 with AAC") << "aac.mp4" << video + tone + QStringList{"-c:v", "libx264", "-c:a", "aac"} << 50;
        QTest::newRow("fragmented MP4")
            << "frag.mp4" << video + QStringList{"-c:v", "libx264", "-g", "10", "-movflags", "frag_keyframe+empty_moov"} << 50;
        QTest::newRow("M4A") << "tone.m4a" << tone + QStringList{"-c:a", "aac"} << 20;
        QTest::newRow("mono IMA ADPCM QuickTime") << "ima4.mov" << tone + QStringList{"-c:a", "adpcm_ima_qt", "-ac", "1"} << 1;
        QTest::newRow("8-bit mono QuickTime") << "u8.mov" << tone + QStringList{"-c:a", "pcm_u8", "-ac", "1"} << 1;
        QTest::newRow("MXF is no QuickTime file") << "clip.mxf" << video + QStringList{"-c:v", "mpeg2video"} << 0;
        QTest::newRow("MPEG-TS is no QuickTime file") << "clip.ts" << video + QStringList{"-c:v", "mpeg2video"} << 0;
    }
    void realMoviesFit()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(int, atLeast);
        const QString path = m_tree.path(name);
        QString error;
        QVERIFY2(MediaFixtures::make(args, path, &error), qPrintable(error));
        const quint64 entries = entriesOf(path);
        QVERIFY2(entries >= quint64(atLeast) && (atLeast > 0 || entries == 0), qPrintable(QString::number(entries)));
        QVERIFY2(entries <= quint64(QFileInfo(path).size()), qPrintable(QString::number(entries)));
        QVERIFY(DeclaredSamples::fitFile(path));
    }

    // Every shape in which the demuxer reads a sample count, wherever it stands.
    void impossibleCountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a track of fifty million samples") << movieOf(track(50'000'000));
        QTest::newRow("eight tracks of a million samples")
            << QT::movie(QList<QT::Track>(8, track(1'000'000)), 1024);
        QT::Track replayed = track(2'000);
        replayed.edits = 20;
        QTest::newRow("edits that play a track again and again") << movieOf(replayed, 20'000);
        QTest::newRow("a fragment run") << QT::fragmented(50'000'000);
        QTest::newRow("a run at the top level")
            << QT::fileType() + QT::fullBox("trun", 0, QT::be32(50'000'000)) + QT::box("mdat", QByteArray(64, '\0'));
        // Ten samples, encrypted with a constant key and IV: every entry of the encryption
        // table is a copy of the default, read from no bytes at all.
        QT::Track encrypted = track(10);
        encrypted.format = "encv";
        const QByteArray keys = QT::fullBox("tenc", 0, QByteArray("\0\0\x01\0", 4) + QByteArray(16, 'k') + "\x08" + QByteArray(8, 'i'));
        encrypted.inDescription = QT::box("sinf", QT::box("frma", "jpeg") + QT::fullBox("schm", 0, "cenc" + QT::be32(0x10000))
                                                      + QT::box("schi", keys));
        encrypted.inTrack = QT::fullBox("senc", 0, QT::be32(50'000'000));
        QTest::newRow("sample encryption for fifty million samples") << movieOf(encrypted);

        // The demuxer reads a table by its type wherever it finds it in a box it reads.
        const QByteArray sizes = QT::fullBox("stsz", 0, QT::be32(1) + QT::be32(50'000'000));
        QT::Track elsewhere = track(50'000'000);
        elsewhere.sizesElsewhere = true;
        QT::Track direct = elsewhere;
        direct.inTrack = sizes;
        QTest::newRow("sample sizes straight in the track box") << movieOf(direct);
        QT::Track userData = elsewhere;
        userData.inTrack = QT::box("udta", sizes);
        QTest::newRow("sample sizes in the track's user data") << movieOf(userData);
        QT::Track described = elsewhere;
        described.inDescription = sizes;
        QTest::newRow("sample sizes after a sample description") << movieOf(described);

        const QByteArray bomb = moovBody(track(50'000'000));
        QTest::newRow("a movie inside top-level user data")
            << QT::fileType() + QT::box("udta", QT::box("moov", bomb)) + QT::box("mdat", QByteArray(64, '\0'));
        QTest::newRow("a movie header in a hoov box") << QT::fileType() + QT::box("hoov", bomb);
        QTest::newRow("a compressed movie header")
            << QT::fileType()
                   + QT::box("moov", QT::box("cmov", QT::box("dcom", "zlib") + QT::box("cmvd", qCompress(bomb))));
        // A 64-bit size: 1 in the size field, the real size after the type.
        const QByteArray trak = QT::trackBox(track(50'000'000), 1);
        const QByteArray wideTrak = QT::be32(1) + "trak" + QT::be32(0) + QT::be32(quint32(trak.size() + 8)) + trak.mid(8);
        QTest::newRow("a track with a 64-bit size") << QT::fileType() + QT::box("moov", QT::movieHeader(2) + wideTrak);

        // Uncompressed sound timed by the sample is indexed by chunk; chunks of a billion
        // samples each are still indexed a thousand samples at a time.
        QT::Track sound;
        sound.handler = "soun";
        sound.format = "raw ";
        sound.samples = 10;
        sound.sampleDuration = 1;
        sound.chunks = 40;
        sound.samplesPerChunk = 1'000'000'000;
        QTest::newRow("sound chunks of a billion samples each") << movieOf(sound);
    }
    void impossibleCountsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_tree.write(QStringLiteral("hostile.mov"), bytes);
        ProcessorClock clock;
        clock.start();
        const quint64 entries = entriesOf(path);
        QVERIFY2(entries > quint64(bytes.size()), qPrintable(QString::number(entries)));
        QVERIFY(!DeclaredSamples::fitFile(path));
        QVERIFY(clock.elapsed() < 500);
    }

    // One index entry for each byte of the file is the most a file may declare.
    void oneEntryPerByteAtTheMost_data()
    {
        QTest::addColumn<int>("edits");
        QTest::newRow("no edit list") << 0;
        QTest::newRow("one edit") << 1;
        QTest::newRow("two edits, each playing every sample") << 2;
        QTest::newRow("five edits") << 5;
    }
    void oneEntryPerByteAtTheMost()
    {
        QFETCH(int, edits);
        constexpr qsizetype size = 100'000;
        QT::Track t = track(size / std::max(1, edits));
        t.edits = quint32(edits);
        const QByteArray exact = movieOf(t, size - movieOf(t, 0).size());
        QCOMPARE(exact.size(), size);
        const QString path = m_tree.write(QStringLiteral("exact.mov"), exact);
        QCOMPARE(entriesOf(path), quint64(size));
        QVERIFY(DeclaredSamples::fitFile(path));
        t.samples += 1; // the same size of file
        QVERIFY(!DeclaredSamples::fitFile(m_tree.write(QStringLiteral("over.mov"), movieOf(t, size - movieOf(t, 0).size()))));
    }

    // Sound timed by the sample and stored in few chunks is indexed by chunk. Old QuickTime
    // files count compressed sound in decoded samples, more of them than the file has bytes
    // (IMA at four bits, MACE at one or two): five million samples in half a megabyte fit.
    void soundIndexedByChunk()
    {
        QT::Track sound;
        sound.handler = "soun";
        sound.format = "raw ";
        sound.samples = 5'000'000;
        sound.sampleDuration = 1;
        sound.chunks = 100;
        const QString path = m_tree.write(QStringLiteral("sound.mov"), movieOf(sound, 500'000));
        QVERIFY(entriesOf(path) < 100 + 5'000'000 / 160 + 2);
        QVERIFY(DeclaredSamples::fitFile(path));
        // The same table timed in two steps is indexed sample by sample.
        sound.sampleDuration = 2;
        QVERIFY(!DeclaredSamples::fitFile(m_tree.write(QStringLiteral("timed.mov"), movieOf(sound, 500'000))));
    }

    void whatCannotBeReadIsLeftToTheDemuxer()
    {
        QVERIFY(DeclaredSamples::fitFile(m_tree.path(QStringLiteral("missing.mov"))));
        QVERIFY(DeclaredSamples::fitFile(m_tree.mkdir(QStringLiteral("folder.mov"))));
        QVERIFY(DeclaredSamples::fitFile(m_tree.write(QStringLiteral("empty.mov"))));
        QVERIFY(DeclaredSamples::fitFile(m_tree.write(QStringLiteral("junk.mov"), QByteArray(5000, 'j'))));
        QCOMPARE(entriesOf(m_tree.path(QStringLiteral("junk.mov"))), quint64(0));
    }

    // Live recorders write a fragment for every frame: two and a half hours at 25 frames a
    // second hold 4.5 million boxes, each in its own bytes. Such a file is walked to its end
    // and every run counted; it was refused once the walk had met four million boxes.
    void aFragmentForEveryFrameIsWalkedToTheEnd()
    {
        constexpr quint32 frames = 600'000; // 4.2 million boxes, 6 h 40 min
        const QString path = m_tree.write(QStringLiteral("live.mov"), QT::fragmentPerFrame(frames, 1));
        QCOMPARE(entriesOf(path), quint64(frames));
        QVERIFY(DeclaredSamples::fitFile(path));
    }

    // Within its size a file can cost the demuxer far more than its bytes: an entry of its
    // fragment index for every track in every fragment, and an index entry for every declared
    // sample, read or not. Sixteen megabytes of either took seconds and most of a gigabyte to
    // open, and eight of them side by side several gigabytes.
    void costlyIndexesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray movie = QT::fragmentPerFrame(25, 1);
        constexpr qsizetype size = 16 << 20;
        QTest::newRow("empty fragments") << QT::emptyFragments(movie, size);
        QTest::newRow("a run declaring a sample for every byte") << QT::sampleEveryByte(movie, size);
        // A segment index holds up to 65,535 references of twelve bytes, each a fragment.
        QByteArray references;
        for (int i = 0; i < 0xFFFF; ++i)
            references += QT::be32(8) + QT::be32(1) + QT::be32(0x90000000);
        const QByteArray index = QT::fullBox("sidx", 0, QT::be32(1) + QT::be32(25) + QT::be32(0) + QT::be32(0)
                                                            + QT::be32(0xFFFF) + references);
        QByteArray indexed = movie;
        while (indexed.size() < size + (size >> 1))
            indexed += index;
        QTest::newRow("segment index references") << indexed;
        // Every fragment costs an entry for each track: a megabyte of them after a hundred tracks.
        QTest::newRow("empty fragments after a hundred tracks")
            << QT::emptyFragments(QT::movie(QList<QT::Track>(100, QT::Track{})), 1 << 20);
    }
    void costlyIndexesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_tree.write(QStringLiteral("costly.mp4"), bytes);
        // No more entries than bytes: only the cost tells it from a real movie.
        QVERIFY(entriesOf(path) <= quint64(bytes.size()));
        QVERIFY(!DeclaredSamples::fitFile(path));
    }

    // A live recorder's two and a half hours with a fragment for every video frame and every
    // sound packet (646,875 fragments) over its two tracks still fit.
    void aLongRecordingWithAFragmentForEverySampleFits()
    {
        const QString path = m_tree.write(QStringLiteral("long.mov"), QT::fragmentPerFrame(646'875, 1, 2));
        DeclaredSamples::Count counted;
        QVERIFY(DeclaredSamples::fitFile(path, &counted));
        QCOMPARE(counted.fragments, quint64(646'875));
        QCOMPARE(counted.tracks, quint64(2));
    }

    // A walk meets no more boxes than the bytes it reads can hold. A file of nothing but empty
    // boxes has as many as it can hold and is walked whole; sample descriptions that run on
    // over the rest of the file read the same bytes again for every track, and are refused
    // as soon as the walk has met more boxes than there is room for.
    void theWalkIsBoundedByTheFileSize()
    {
        const QByteArray free = QT::box("free", {});
        QByteArray padding;
        for (int i = 0; i < 150'000; ++i)
            padding += free;
        const QString empty = m_tree.write(QStringLiteral("padding.mov"), padding);
        QCOMPARE(entriesOf(empty), quint64(0));
        QVERIFY(DeclaredSamples::fitFile(empty));

        // Descriptions that declare four billion entries, each read by its own size.
        const QByteArray runOn = QT::box("trak", QT::fullBox("stsd", 0, QT::be32(0xFFFFFFFF) + QT::box("jpeg", QByteArray(16, '\0'))));
        QByteArray tracks;
        for (int i = 0; i < 32; ++i)
            tracks += runOn;
        const QByteArray bytes = QT::fileType() + QT::box("moov", QT::movieHeader(33) + tracks) + padding;
        const QString path = m_tree.write(QStringLiteral("again.mov"), bytes);
        ProcessorClock clock;
        clock.start();
        QVERIFY(entriesOf(path) > quint64(bytes.size()));
        QVERIFY(!DeclaredSamples::fitFile(path));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestDeclaredSamples)
#include "tst_DeclaredSamples.moc"
