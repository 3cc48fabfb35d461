#include "MediaAsset.h"

#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QTest>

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
