#include "MediaAsset.h"

#include "DeclaredSamples.h"
#include "LibavInput.h"
#include "RegularFile.h"
#include "support/MediaFixtures.h"
#include "support/ProcessorClock.h"
#include "support/QuickTimeFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QTest>

#include <limits>

#include <sys/stat.h>

class TestMediaAsset : public QObject
{
    Q_OBJECT

    TempTree m_tree;

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QVERIFY(MediaFixtures::stillImage(m_tree.path("cover.jpg"), 64, 64));
        // A song with its cover art: the picture is a video stream that is no video track.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1", "-i", m_tree.path("cover.jpg"),
                                     "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                                     "-disposition:v", "attached_pic"},
                                    m_tree.path("song.mp3")));
        QVERIFY(MediaFixtures::videoClip(m_tree.path("tc.mov"), 1.0, 64, 32,
                                         {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1", "-c:v", "mpeg4",
                                          "-c:a", "pcm_s24le", "-timecode", "00:59:59:24"}));
    }

    void coverArtIsNotVideo()
    {
        const MediaAsset asset(m_tree.path("song.mp3"));
        QVERIFY(asset.isOpen());
        QVERIFY(asset.isReadable());
        QVERIFY(asset.tracks(MediaAsset::TrackKind::video).isEmpty());
        QCOMPARE(asset.tracks(MediaAsset::TrackKind::audio).size(), 1);
        const auto format = asset.audioFormat(asset.tracks(MediaAsset::TrackKind::audio).first());
        QVERIFY(format);
        QCOMPARE(format->sampleRate, 44100.0);
        QCOMPARE(format->bitsPerChannel, 0); // compressed: no bit depth
    }

    void movieFacts()
    {
        const MediaAsset asset(m_tree.path("tc.mov"));
        const QList<int> video = asset.tracks(MediaAsset::TrackKind::video);
        const QList<int> audio = asset.tracks(MediaAsset::TrackKind::audio);
        QCOMPARE(video.size(), 1);
        QCOMPARE(audio.size(), 1);
        QCOMPARE(asset.tracks(MediaAsset::TrackKind::timecode).size(), 1);
        QCOMPARE(asset.naturalSize(video.first()), std::optional<QSize>(QSize(64, 32)));
        QVERIFY(asset.preferredTransform(video.first()).isIdentity());
        QCOMPARE(asset.nominalFrameRate(video.first()), 25.0f);
        QCOMPARE(asset.audioFormat(audio.first())->bitsPerChannel, 24);
        QCOMPARE(asset.audioFormat(audio.first())->channels, 1);
        QVERIFY(asset.hasTimecodeTrack());
        QCOMPARE(asset.startTimecode(), QStringLiteral("00:59:59:24"));
        QVERIFY(qAbs(*asset.durationSeconds() - 1.0) < 0.05);
        QVERIFY(!asset.naturalSize(audio.first()));
        QVERIFY(!asset.naturalSize(99));
    }

    // A live recorder writes a fragment for every frame, and the demuxer reads them all before
    // it answers: the deadline grows with the boxes the file holds, so that a long recording
    // keeps its facts. 40,000 frames (280,000 boxes, half a second to open here) outlast a
    // deadline of a millisecond; no file earns more than two minutes.
    void fragmentedMovieOutlastsTheDeadline()
    {
        QCOMPARE(LibavInput::openingAllowance(std::numeric_limits<quint64>::max()), std::chrono::minutes(2));
        const QString path = m_tree.write("live.mov", QuickTimeFixtures::fragmentPerFrame(40'000, 1));
        const auto allowance = LibavInput::openingAllowance(DeclaredSamples::count(RegularFile(path)).boxes);
        // The allowance covers what the open costs the processor several times over, whatever
        // else the machine runs.
        ProcessorClock cost;
        cost.start();
        QVERIFY(MediaAsset(path, Waits::hangMs).isOpen());
        const qint64 costMs = cost.elapsed();
        QVERIFY2(allowance.count() >= 3 * costMs,
                 qPrintable(QStringLiteral("%1 ms allowed, %2 ms to open").arg(allowance.count()).arg(costMs)));

        QElapsedTimer clock;
        clock.start();
        const MediaAsset asset(path, 1);
        // A machine so busy that the open outlasts even the allowance cuts it short, as it should.
        if (!asset.isOpen() && clock.elapsed() >= allowance.count())
            QSKIP(qPrintable(QStringLiteral("the machine took %1 ms to open the file, past its allowance of %2 ms")
                                 .arg(clock.elapsed())
                                 .arg(allowance.count())));
        QVERIFY2(asset.isOpen(), qPrintable(QStringLiteral("refused after %1 ms").arg(clock.elapsed())));
        QCOMPARE(asset.durationSeconds(), std::optional<double>(1600.0));
    }

    // A deadline that passes while the demuxer reads the fragments leaves it with the first
    // part of the file, and a duration of that part: no facts are better than wrong ones.
    void movieCutShortByTheDeadlineHasNoFacts()
    {
        const QString path = m_tree.write("cut.mov", QuickTimeFixtures::fragmentPerFrame(40'000, 1));
        // The deadline passes 50 ms after the walk, well before the half second the demuxer needs.
        const auto allowance = LibavInput::openingAllowance(DeclaredSamples::count(RegularFile(path)).boxes);
        const MediaAsset asset(path, 50 - int(allowance.count()));
        QVERIFY(!asset.isOpen());
        QVERIFY(!asset.durationSeconds());
    }

    void whatIsNotMedia()
    {
        const QString junk = m_tree.write("junk.mov", QByteArray(4096, 'j'));
        const MediaAsset asset(junk);
        QVERIFY(!asset.isOpen());
        QVERIFY(!asset.isReadable());
        QVERIFY(asset.tracks(MediaAsset::TrackKind::video).isEmpty());
        QVERIFY(!asset.durationSeconds());
        QCOMPARE(asset.startTimecode(), QString());

        // A FIFO named like a clip would block the open for ever.
        const QString fifo = m_tree.path("pipe.mov");
        QCOMPARE(mkfifo(fifo.toUtf8().constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!MediaAsset(fifo).isOpen());
        QVERIFY(clock.elapsed() < Waits::promptMs);
    }
};

QTEST_GUILESS_MAIN(TestMediaAsset)
#include "tst_MediaAsset.moc"
