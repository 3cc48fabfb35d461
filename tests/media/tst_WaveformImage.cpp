#include "WaveformImage.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QTest>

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

// A WAV of 16-bit mono samples at 8000 Hz whose header gives no length, as a recorder that
// was cut off leaves it: its duration is unknown until the samples are read.
QByteArray wavOfUnknownLength(const QList<qint16> &samples)
{
    auto le = [](quint32 v, int size) {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray wav = "RIFF" + le(0xFFFFFFFF, 4) + "WAVE";
    wav += "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    wav += "data" + le(0xFFFFFFFF, 4);
    for (const qint16 s : samples)
        wav += le(quint16(s), 2);
    return wav;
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

    void narrowestWaveformHasOneBar()
    {
        const QImage image = makeWaveformImage(tree->path("ramp.wav"), QSizeF(2, 180));
        QVERIFY(!image.isNull());
        QVERIFY(qAbs(barHeight(image, 0) - 288) <= 3);
    }
};

QTEST_MAIN(TestWaveformImage)
#include "tst_WaveformImage.moc"
