/*
 * Exercises FrameGrabber and AudioSamples against media files that initTestCase makes with ffmpeg
 * before any test runs. The files are a four-colour quadrant clip and variants of it with rotation
 * metadata or rewritten display matrices, a red-then-blue clip in MP4 and MPEG-TS, a clip with
 * wide pixels, a sound-only file and a file of junk. Each test opens a grabber on one file and
 * calls frameAt(seconds, tolerance, box) or firstFrame(box), then checks the Result's size,
 * failure and error text. Colours are checked at a few sampled points, within a per-channel slack,
 * either against fixed colours or against PNGs rendered by the ffmpeg command line.
 */
#include "AudioSamples.h"
#include "FrameGrabber.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Four solid quadrants: red, green / blue, yellow.
const QString quadrants = QStringLiteral(
    "color=c=red:s=160x90:d=1[a];color=c=lime:s=160x90:d=1[b];color=c=blue:s=160x90:d=1[c];"
    "color=c=yellow:s=160x90:d=1[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack");

// The colours at the centres of the four quadrants, top-left, top-right, bottom-left, bottom-right.
QList<QColor> quadrantColours(const QImage &image)
{
    // Quarter points fall in the middle of each quadrant. For a 101x180 frame they are x 25 and
    // 75, and y 45 and 135.
    const int w = image.width(), h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4), image.pixelColor(w / 4, 3 * h / 4),
            image.pixelColor(3 * w / 4, 3 * h / 4)};
}

// Each of red, green and blue must lie within slack, and alpha is ignored. For example, (200,10,0)
// is not near red with slack 24, because its red channel is 55 away.
bool near(const QColor &a, const QColor &b, int slack)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
           && std::abs(a.blue() - b.blue()) <= slack;
}

// The file with the display matrix of its one track replaced: (a, b, c, d) as the track header
// stores them, 1 meaning 1.0.
bool withDisplayMatrix(const QString &from, const QString &to, int a, int b, int c, int d)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole file is read into memory, and only the copy in memory is patched before it is
    // written to the new path.
    QByteArray bytes = in.readAll();
    const qsizetype tkhd = bytes.indexOf("tkhd");
    // Refuses unless "tkhd" occurs exactly once, at least 4 bytes in so that the box size field
    // lies before it, and the version byte right after the four letters is 0. On refusal nothing
    // is written to the new path.
    if (tkhd < 4 || bytes.indexOf("tkhd", tkhd + 1) >= 0 || bytes.at(tkhd + 4) != 0)
        return false;
    // Version 0 header: the matrix follows 40 bytes of other fields.
    const qsizetype matrix = tkhd - 4 + 48;
    // ISO base media order is a, b, u, c, d, v, x, y, w. The a, b, c and d entries are 16.16 fixed
    // point, and w is 1.0 in 2.30 fixed point. For example, a = -1 becomes -65536.
    const qint32 values[9] = {a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 0x40000000};
    // Each value is stored big-endian: k = 0 takes the top byte, so -65536 is written as FF FF 00
    // 00.
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[matrix + 4 * i + k] = char(quint32(values[i]) >> (24 - 8 * k));
    QFile out(to);
    // Succeeds only if every byte was written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Builds failure messages such as "(255,0,0) (0,255,0)".
QString describe(const QList<QColor> &colours)
{
    QStringList parts;
    for (const QColor &c : colours)
        parts << QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestFrameGrabber : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;
    // The tree is created in initTestCase, so this may only be called after it.
    QString fixture(const QString &name) const { return tree->path(name); }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        tree = std::make_unique<TempTree>();
        // libx264 in yuv420p, with a keyframe every 10 frames, so a seek has to decode from a
        // keyframe up to the frame asked for.
        const QStringList h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
        // Two 160x90 quadrants side by side, stacked twice, give a 320x180 picture one second
        // long.
        QVERIFY(MediaFixtures::make(QStringList{"-filter_complex", quadrants} + h264, fixture("q.mp4")));
        for (int degrees : {90, 180, 270}) {
            const QString name = QStringLiteral("q%1.mp4").arg(degrees);
            // Copying the stream leaves the picture bytes as in q.mp4; only the rotate tag, and
            // with it the displayed orientation, differs.
            QVERIFY(MediaFixtures::make({"-i", fixture("q.mp4"), "-c", "copy", "-metadata:s:v:0",
                                         QStringLiteral("rotate=%1").arg(degrees)},
                                        fixture(name)));
            // What the ffmpeg command line shows for it (it applies the display matrix).
            QVERIFY(MediaFixtures::make({"-i", fixture(name), "-frames:v", "1"}, fixture(name + ".png")));
        }
        // Mirrored display matrices: a plain mirror, and a mirror across the diagonal.
        QVERIFY(withDisplayMatrix(fixture("q.mp4"), fixture("mirror.mp4"), -1, 0, 0, 1));
        // With x' = y and y' = x the picture is mirrored across its diagonal, so width and height
        // swap.
        QVERIFY(withDisplayMatrix(fixture("q.mp4"), fixture("transpose.mp4"), 0, 1, 1, 0));
        // One red second, then one blue second; in MPEG-TS the track starts at 1.4 s.
        const QString redThenBlue =
            QStringLiteral("color=c=red:s=320x180:r=25:d=1[a];color=c=blue:s=320x180:r=25:d=1[b];[a][b]concat");
        QVERIFY(MediaFixtures::make(QStringList{"-filter_complex", redThenBlue} + h264, fixture("rb.mp4")));
        // The same filter graph is used; the extension picks the container.
        QVERIFY(MediaFixtures::make(QStringList{"-filter_complex", redThenBlue} + h264, fixture("rb.ts")));
        // Wide pixels: 320x180 stored, twice as wide shown.
        QVERIFY(MediaFixtures::make(QStringList{"-f", "lavfi", "-i", "color=c=gray:s=320x180:d=0.2", "-vf", "setsar=2"}
                                        + h264,
                                    fixture("sar.mp4")));
        QVERIFY(MediaFixtures::wavFile(fixture("tone.m4a"), 1.0, 48000, {"-ac", "2"}));
        // 4096 bytes of one letter, which no demuxer can open.
        tree->write("junk.mov", QByteArray(4096, 'j'));
    }

    void rotationFollowsTheDisplayMatrix_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::newRow("90") << 90;
        QTest::newRow("180") << 180;
        QTest::newRow("270") << 270;
    }
    void rotationFollowsTheDisplayMatrix()
    {
        QFETCH(int, degrees);
        const QString name = QStringLiteral("q%1.mp4").arg(degrees);
        FrameGrabber grabber(fixture(name));
        // A sideways picture is shown as 180x320. Fitted into the 320x180 box it becomes 180 high
        // and 180*180/320 = 101.25 wide, so 101.
        const FrameGrabber::Result frame = grabber.frameAt(0.0, 0.1, QSize(320, 180));
        QVERIFY2(frame.ok(), qPrintable(frame.error.description()));
        // Only 90 and 270 degrees swap width and height.
        const bool sideways = degrees != 180;
        QCOMPARE(frame.image.size(), sideways ? QSize(101, 180) : QSize(320, 180));

        const QImage shown(fixture(name + ".png"));
        QVERIFY(!shown.isNull());
        const QList<QColor> expected = quadrantColours(shown);
        const QList<QColor> actual = quadrantColours(frame.image);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(actual[i], expected[i], 24),
                     qPrintable(QStringLiteral("got %1, the command line shows %2").arg(describe(actual), describe(expected))));
        // And it is really turned: red is no longer at the top left.
        QVERIFY(!near(actual[0], Qt::red, 60));
    }

    // x' = a x + c y, y' = b x + d y: the display matrix maps the stored picture onto the shown one.
    void mirroredDisplayMatrices_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("colours");
        const QColor lime(0, 255, 0);
        // Mirroring swaps left and right: lime, red on top, and yellow, blue below.
        QTest::newRow("mirror") << "mirror.mp4" << QSize(320, 180)
                                << QList<QColor>{lime, Qt::red, Qt::yellow, Qt::blue};
        // The diagonal mirror swaps the top-right and bottom-left quadrants: red and blue on top,
        // lime and yellow below.
        QTest::newRow("transpose") << "transpose.mp4" << QSize(101, 180)
                                   << QList<QColor>{Qt::red, Qt::blue, lime, Qt::yellow};
    }
    void mirroredDisplayMatrices()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, colours);
        FrameGrabber grabber(fixture(file));
        const FrameGrabber::Result frame = grabber.frameAt(0.0, 0.1, QSize(320, 180));
        QVERIFY2(frame.ok(), qPrintable(frame.error.description()));
        QCOMPARE(frame.image.size(), size);
        const QList<QColor> actual = quadrantColours(frame.image);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(actual[i], colours[i], 24),
                     qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(colours))));
    }

    void firstFrameIsAsStored()
    {
        FrameGrabber grabber(fixture("q90.mp4"));
        // The box is larger than the picture but the result stays 320x180. The quadrants come in
        // stored order despite the rotate tag.
        const FrameGrabber::Result frame = grabber.firstFrame(QSize(640, 360));
        QVERIFY2(frame.ok(), qPrintable(frame.error.description()));
        QCOMPARE(frame.image.size(), QSize(320, 180)); // never enlarged
        const QList<QColor> colours = quadrantColours(frame.image);
        QVERIFY2(near(colours[0], Qt::red, 24) && near(colours[1], QColor(0, 255, 0), 24)
                     && near(colours[2], Qt::blue, 24) && near(colours[3], Qt::yellow, 24),
                 qPrintable(describe(colours)));
    }

    void frameTimesAndTolerance_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QString>("colour"); // empty: no frame within the tolerance
        QTest::newRow("start") << "rb.mp4" << 0.0 << 0.1 << "red";
        QTest::newRow("second half") << "rb.mp4" << 1.5 << 0.1 << "blue";
        QTest::newRow("back to the first half") << "rb.mp4" << 0.5 << 0.1 << "red";
        // Fifty frames at 25 fps put the last one at 1.96 s. From 5.0 it is 3.04 s away, beyond
        // the 2.0 s tolerance; from 3.0 it is 1.04 s away, within it.
        QTest::newRow("past the end, out of reach") << "rb.mp4" << 5.0 << 2.0 << "";
        QTest::newRow("past the end, within reach") << "rb.mp4" << 3.0 << 2.0 << "blue";
        // Times count from the track's own start, so 0.0 and 1.5 in the late-starting TS give the
        // same colours as in the MP4.
        QTest::newRow("track starting late, at its start") << "rb.ts" << 0.0 << 0.1 << "red";
        QTest::newRow("track starting late, later") << "rb.ts" << 1.5 << 0.1 << "blue";
        // A time that is no time at all asks for the start, never for a seek to nowhere.
        QTest::newRow("negative") << "rb.mp4" << -3.0 << 0.1 << "red";
        QTest::newRow("not a number") << "rb.mp4" << std::nan("") << 0.1 << "red";
        QTest::newRow("infinite") << "rb.mp4" << HUGE_VAL << 0.1 << "red";
    }
    void frameTimesAndTolerance()
    {
        QFETCH(QString, file);
        QFETCH(double, seconds);
        QFETCH(double, tolerance);
        QFETCH(QString, colour);
        FrameGrabber grabber(fixture(file));
        // A grabber is reused for several times, as the pipeline does.
        QVERIFY(grabber.frameAt(1.2, 0.1, QSize(320, 180)).ok());
        const FrameGrabber::Result frame = grabber.frameAt(seconds, tolerance, QSize(320, 180));
        if (colour.isEmpty()) {
            QCOMPARE(int(frame.failure), int(FrameGrabber::Failure::noFrame));
            QVERIFY(frame.image.isNull());
            // The message gives the tolerance with one decimal.
            QVERIFY(frame.error.localizedDescription.contains(QStringLiteral("No frame within 2.0 s")));
            // Having read to the end, the grabber still seeks back for the next request.
            QVERIFY(near(grabber.frameAt(0.5, 0.1, QSize(320, 180)).image.pixelColor(160, 90), Qt::red, 30));
            return;
        }
        QVERIFY2(frame.ok(), qPrintable(frame.error.description()));
        // (160, 90) is the centre of a 320x180 frame.
        QVERIFY(near(frame.image.pixelColor(160, 90), QColor(colour), 30));
    }

    void sampleAspectWidensThePicture()
    {
        FrameGrabber grabber(fixture("sar.mp4"));
        // Shown at twice the width the picture is 640x180; fitted into 320x180 that is 320x90.
        // firstFrame ignores the sample aspect.
        QCOMPARE(grabber.frameAt(0.0, 0.1, QSize(320, 180)).image.size(), QSize(320, 90));
        QCOMPARE(grabber.firstFrame(QSize(320, 180)).image.size(), QSize(320, 180));
    }

    // A colour keeps its value when the decoder uses the matrix the file is tagged with.
    void colourMatrixFollowsTheTag_data()
    {
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<QString>("size");
        QTest::newRow("bt709 HD") << "bt709" << "1280x720";
        QTest::newRow("bt601 SD") << "bt470bg" << "640x360";
        QTest::newRow("bt601 tag on HD") << "bt470bg" << "1280x720";
    }
    void colourMatrixFollowsTheTag()
    {
        QFETCH(QString, matrix);
        QFETCH(QString, size);
        const QString out = fixture(QStringLiteral("colour-%1-%2.mp4").arg(matrix, size));
        // The colour is converted to limited-range YUV with the named matrix and tagged with it.
        // The third row tags an HD size with bt601, so a decoder that picked the matrix by picture
        // size would shift the colour beyond the slack of 6.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", QStringLiteral("color=c=0xC83C28:s=%1:d=0.2").arg(size), "-vf",
                                     QStringLiteral("scale=out_color_matrix=%1:out_range=tv").arg(matrix),
                                     "-colorspace", matrix, "-c:v", "libx264", "-pix_fmt", "yuv420p"},
                                    out));
        FrameGrabber grabber(out);
        const FrameGrabber::Result frame = grabber.frameAt(0.0, 0.1, QSize(320, 180));
        QVERIFY2(frame.ok(), qPrintable(frame.error.description()));
        const QColor got = frame.image.pixelColor(frame.image.width() / 2, frame.image.height() / 2);
        QVERIFY2(near(got, QColor(0xC8, 0x3C, 0x28), 6),
                 qPrintable(describe({got})));
    }

    void durationOfTheVideoTrack()
    {
        FrameGrabber grabber(fixture("rb.mp4"));
        const std::optional<double> seconds = grabber.durationSeconds();
        QVERIFY(seconds.has_value());
        QVERIFY2(std::abs(*seconds - 2.0) < 0.05, qPrintable(QString::number(*seconds)));
        // Asking for the length leaves the grabber ready for frames.
        QVERIFY(near(grabber.frameAt(1.5, 0.1, QSize(320, 180)).image.pixelColor(160, 90), Qt::blue, 30));
        // Neither the junk file nor the sound-only file yields a video duration.
        QVERIFY(!FrameGrabber(fixture("junk.mov")).durationSeconds().has_value());
        QVERIFY(!FrameGrabber(fixture("tone.m4a")).durationSeconds().has_value());
    }

    void failuresSayWhatWentWrong_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("failure");
        QTest::newRow("junk") << "junk.mov" << int(FrameGrabber::Failure::openFailed);
        QTest::newRow("missing") << "nothing.mov" << int(FrameGrabber::Failure::openFailed);
        QTest::newRow("sound only") << "tone.m4a" << int(FrameGrabber::Failure::noVideoTrack);
    }
    void failuresSayWhatWentWrong()
    {
        QFETCH(QString, file);
        QFETCH(int, failure);
        FrameGrabber grabber(fixture(file));
        const FrameGrabber::Result frame = grabber.frameAt(0.0, 0.1, QSize(320, 180));
        QCOMPARE(int(frame.failure), failure);
        QVERIFY(!frame.error.localizedDescription.isEmpty());
        // firstFrame reports the same failure as frameAt.
        QCOMPARE(int(grabber.firstFrame(QSize(320, 180)).failure), failure);
    }

    void audioSamplesAreMonoAt8000Hz()
    {
        AudioSamples samples(fixture("tone.m4a"));
        QVERIFY(samples.open());
        QVERIFY(std::abs(samples.durationSeconds() - 1.0) < 0.05);
        qint64 count = 0;
        int loudest = 0;
        // The callback receives blocks of n mono samples; count sums their lengths and loudest
        // tracks the peak magnitude.
        QVERIFY(samples.read([&](const int16_t *s, int n) {
            count += n;
            for (int i = 0; i < n; ++i)
                loudest = std::max(loudest, std::abs(int(s[i])));
        }));
        // One second at 8000 Hz, give or take the codec's priming and padding.
        QVERIFY2(count > 7800 && count < 8600, qPrintable(QString::number(count)));
        // A tone, not silence, must come through: its peak exceeds 1000 of the 32767 a 16-bit
        // sample allows.
        QVERIFY(loudest > 1000);

        // The quadrant clip has no sound, so both open and read fail.
        AudioSamples none(fixture("q.mp4"));
        QVERIFY(!none.open());
        QVERIFY(!none.read([](const int16_t *, int) {}));
    }
};

// QImage and QColor need no GUI application, so a core application suffices.
QTEST_GUILESS_MAIN(TestFrameGrabber)
#include "tst_FrameGrabber.moc"
