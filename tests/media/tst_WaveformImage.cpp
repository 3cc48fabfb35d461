#include "WaveformImage.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {

// The height in pixels of bar i (its pixels are green, the ground and centre line grey).
int barHeight(const QImage &image, int bar)
{
    const int x = int(2 * bar * image.devicePixelRatio()) + 1;
    int height = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.green() > c.red() + 30)
            ++height;
    }
    return height;
}

// v as size bytes, little-endian, as WAV headers and samples are written.
QByteArray le(quint32 v, int size)
{
    QByteArray b;
    for (int i = 0; i < size; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// A WAV of 16-bit mono samples at 8000 Hz whose header gives no length, as a recorder that
// was cut off leaves it: its duration is unknown until the samples are read.
QByteArray wavOfUnknownLength(const QList<qint16> &samples)
{
    QByteArray wav = "RIFF" + le(0xFFFFFFFF, 4) + "WAVE";
    wav += "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    wav += "data" + le(0xFFFFFFFF, 4);
    for (const qint16 s : samples)
        wav += le(quint16(s), 2);
    return wav;
}

// A WAV of integer samples at 48 kHz in which channel k alone sounds during turn k: a 400 Hz
// sine that starts and stops at a zero crossing, so that the channels mixed by averaging are one
// unbroken sine of a channel count'th of the amplitude. Its header is plain PCM, or
// WAVE_FORMAT_EXTENSIBLE with the given channel mask (0: the channels name no speakers, as
// polyphonic recorders write them).
QByteArray channelsInTurn(int channels, int bits, bool extensible, quint32 mask)
{
    constexpr int rate = 48000, turnFrames = 480, period = 120; // four periods a turn
    const int frameBytes = channels * bits / 8;
    QByteArray data(qsizetype(channels) * turnFrames * frameBytes, '\0');
    const double amplitude = 0.9 * double((1u << (bits - 1)) - 1);
    for (int turn = 0; turn < channels; ++turn)
        for (int i = 0; i < turnFrames; ++i) {
            const qint32 s = qint32(std::lround(amplitude * std::sin(2 * M_PI * i / period)));
            data.replace((qsizetype(turn) * turnFrames + i) * frameBytes + turn * bits / 8, bits / 8, le(quint32(s), bits / 8));
        }
    QByteArray fmt = le(extensible ? 0xFFFE : 1, 2) + le(quint32(channels), 2) + le(rate, 4)
        + le(quint32(rate * frameBytes), 4) + le(quint32(frameBytes), 2) + le(quint32(bits), 2);
    if (extensible) // valid bits, channel mask, the PCM sub-format GUID
        fmt += le(22, 2) + le(quint32(bits), 2) + le(mask, 4)
            + QByteArray::fromHex("0100000000001000800000aa00389b71");
    QByteArray wav = "WAVE" + ("fmt " + le(quint32(fmt.size()), 4) + fmt) + ("data" + le(quint32(data.size()), 4) + data);
    return "RIFF" + le(quint32(wav.size()), 4) + wav;
}

} // namespace

class TestWaveformImage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        tree = std::make_unique<TempTree>();
        // Loudness rising evenly from nothing to full scale over ten seconds.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "aevalsrc=exprs='t/10*sin(2*PI*440*t)':s=44100:d=10",
                                     "-ac", "2", "-c:a", "pcm_s16le"},
                                    tree->path("ramp.wav")));
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "2", "-c:a", "pcm_s16le"},
                                    tree->path("silence.wav")));
        QVERIFY(MediaFixtures::videoClip(tree->path("mute.mp4"), 0.5));
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc=s=160x90:d=2", "-f", "lavfi", "-i",
                                     "sine=frequency=300:d=2", "-shortest"},
                                    tree->path("talk.mov")));
    }

    void barsFollowTheLoudness()
    {
        const QImage image = makeWaveformImage(tree->path("ramp.wav"), QSizeF(320, 180));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(640, 360));
        QCOMPARE(image.deviceIndependentSize(), QSizeF(320, 180));
        // Ground and centre line.
        QCOMPARE(image.pixelColor(3, 10), QColor(20, 20, 20));
        QCOMPARE(image.pixelColor(3, 179), QColor(46, 46, 46));

        // The loudest bar reaches 80 % of the height; bar i is about (i + 1) / 160 of it.
        const double full = 360 * 0.8;
        QVERIFY(qAbs(barHeight(image, 159) - full) <= 3);
        for (int i = 0; i < 160; i += 8) {
            const double expected = full * (i + 1) / 160.0;
            QVERIFY2(qAbs(barHeight(image, i) - expected) <= 6,
                     qPrintable(QStringLiteral("bar %1 is %2 px, expected about %3").arg(i).arg(barHeight(image, i)).arg(expected)));
        }
        for (int i = 1; i < 160; ++i)
            QVERIFY(barHeight(image, i) >= barHeight(image, i - 1) - 2);
    }

    void silenceGivesOnePointBars()
    {
        const QImage image = makeWaveformImage(tree->path("silence.wav"), QSizeF(320, 180));
        QVERIFY(!image.isNull());
        for (int i : {0, 80, 159})
            QCOMPARE(barHeight(image, i), 2);
    }

    void aMovieWithSoundHasAWaveform()
    {
        QVERIFY(!makeWaveformImage(tree->path("talk.mov"), QSizeF(320, 180)).isNull());
    }

    void noImage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("no audio track") << "mute.mp4" << QSizeF(320, 180);
        QTest::newRow("missing file") << "none.wav" << QSizeF(320, 180);
        QTest::newRow("too narrow for a bar") << "ramp.wav" << QSizeF(1.5, 180);
        QTest::newRow("zero width") << "ramp.wav" << QSizeF(0, 180);
        QTest::newRow("negative width") << "ramp.wav" << QSizeF(-4, 180);
    }
    void noImage()
    {
        QFETCH(QString, file);
        QFETCH(QSizeF, size);
        QVERIFY(makeWaveformImage(tree->path(file), size).isNull());
    }

    // Without a duration the samples cannot be spread over the bars: sample k goes to bar k and
    // all after the last but one to the last bar.
    void withoutADurationOneSampleABar()
    {
        QList<qint16> samples(400, 0);
        for (int k = 80; k < 159; ++k)
            samples[k] = 16384; // half the loudest
        samples[300] = -32768;  // the loudest, long after bar 159 began
        const QImage image = makeWaveformImage(tree->write(QStringLiteral("cut.wav"), wavOfUnknownLength(samples)),
                                               QSizeF(320, 180));
        QVERIFY(!image.isNull());
        for (int bar : {0, 40, 79})
            QCOMPARE(barHeight(image, bar), 2);
        for (int bar : {80, 120, 158})
            QVERIFY2(qAbs(barHeight(image, bar) - 144) <= 3, qPrintable(QString::number(barHeight(image, bar))));
        QVERIFY(qAbs(barHeight(image, 159) - 288) <= 3);
    }

    // Every channel counts alike, whatever the count and whatever speakers the file names: a
    // polyphonic recording of isos and a mix, a surround mix with its centre and LFE. With one bar
    // a turn, every bar is as tall as the loudest.
    void everyChannelCountIsAveraged_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("extensible");
        QTest::addColumn<quint32>("mask");
        for (int n = 1; n <= 32; ++n) {
            QTest::addRow("%d channels, 16-bit, plain header", n) << n << 16 << false << 0u;
            QTest::addRow("%d channels, 24-bit, no channel mask", n) << n << 24 << true << 0u;
        }
        QTest::newRow("stereo") << 2 << 24 << true << 0x3u;
        QTest::newRow("5.1") << 6 << 24 << true << 0x3Fu;
        QTest::newRow("7.1") << 8 << 24 << true << 0x63Fu;
    }
    void everyChannelCountIsAveraged()
    {
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(bool, extensible);
        QFETCH(quint32, mask);
        const QString file = tree->write(QStringLiteral("turns/%1-%2-%3-%4.wav").arg(channels).arg(bits).arg(extensible).arg(mask),
                                         channelsInTurn(channels, bits, extensible, mask));
        const QImage image = makeWaveformImage(file, QSizeF(2.0 * channels, 180));
        QVERIFY(!image.isNull());
        for (int turn = 0; turn < channels; ++turn)
            QVERIFY2(qAbs(barHeight(image, turn) - 288) <= 3,
                     qPrintable(QStringLiteral("channel %1 gives a bar of %2 px").arg(turn).arg(barHeight(image, turn))));
    }

    void narrowestWaveformHasOneBar()
    {
        const QImage image = makeWaveformImage(tree->path("ramp.wav"), QSizeF(2, 180));
        QVERIFY(!image.isNull());
        QVERIFY(qAbs(barHeight(image, 0) - 288) <= 3);
    }
};

QTEST_MAIN(TestWaveformImage)
#include "tst_WaveformImage.moc"
