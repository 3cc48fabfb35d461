/*
 * Runs MediaInfoLoader::loadThumbnail end to end on fixtures made once in initTestCase, checking
 * both the picture and, through LogCapture, the order of attempts. For video, timestamp attempts
 * come first, then the AVAssetReader, QuickLook and ffmpeg generators in turn. Stills and audio
 * come back on a 640x360 canvas. init switches off desktop thumbnailers by pointing the XDG data
 * paths at an empty directory and resets the ffmpeg tool override; useThumbnailer installs a
 * scripted thumbnailer when a test needs one. The generators' own error kinds and texts are also
 * checked directly.
 */
#include "AVAssetReaderThumbnailGenerator.h"
#include "CompactImage.h"
#include "FFmpegThumbnailGenerator.h"
#include "MediaInfoLoader.h"
#include "QuickLookThumbnailGenerator.h"
#include "ThumbnailBank.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/QuickTimeFixtures.h"
#include "support/StillFixtures.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

// Separator between a log message and the clip's file name in the expected log lines.
const QString dash = QStringLiteral(" \u2014 ");

// ffmpeg filter graph that stacks four 160x90 solid colours into a 320x180 frame: red top left,
// lime top right, blue bottom left, yellow bottom right. Turns and flips can then be told from the
// corners.
const QString quadrants = QStringLiteral(
    "color=c=red:s=160x90:d=1[a];color=c=lime:s=160x90:d=1[b];color=c=blue:s=160x90:d=1[c];"
    "color=c=yellow:s=160x90:d=1[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack");

// True when each RGB channel differs by at most slack; alpha is not compared.
bool near(const QColor &a, const QColor &b, int slack = 30)
{
    return qAbs(a.red() - b.red()) <= slack && qAbs(a.green() - b.green()) <= slack && qAbs(a.blue() - b.blue()) <= slack;
}

// The ground of still canvases, which tests match with a slack of 3.
const QColor ground(20, 20, 20);

} // namespace

class TestThumbnailPipeline : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;
    // Path of a fixture in the tree's media directory.
    QString f(const QString &name) const { return tree->path(QStringLiteral("media/") + name); }

    // A thumbnailer entry that claims every file, run by a script with the given body.
    void useThumbnailer(const QByteArray &body)
    {
        // The loop `for last; do :; done` leaves the final argument, the %o output path, in $last,
        // which the body writes to.
        const QString script = tree->write("bin/thumb", "#!/bin/sh\nfor last; do :; done\n" + body + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        // The entry's file name, fake.thumbnailer, is the name that the QuickLook failure texts
        // below report.
        tree->write("with/thumbnailers/fake.thumbnailer",
                    "[Thumbnailer Entry]\nExec=" + script.toUtf8() + " %i %o\nMimeType=application/octet-stream;\n");
        // This overrides init's XDG_DATA_DIRS so the thumbnailers directory under with is
        // searched; init resets it before the next test.
        qputenv("XDG_DATA_DIRS", tree->path("with").toUtf8());
    }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        tree = std::make_unique<TempTree>();
        tree->mkdir("media");
        const QStringList h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        // A001.mov is the clip whose first timestamp gives a readable frame.
        QVERIFY(MediaFixtures::make(QStringList{"-filter_complex", quadrants} + h264, f("A001.mov")));
        // The stream copy with rotate=90 changes only the display rotation and leaves the stored
        // frames as they were.
        QVERIFY(MediaFixtures::make({"-i", f("A001.mov"), "-c", "copy", "-metadata:s:v:0", "rotate=90"}, f("turned.mp4")));
        // ffmpeg's own decode of the first frame, with the rotation applied, is the reference
        // picture for rotatedClipStandsUpright.
        QVERIFY(MediaFixtures::make({"-i", f("turned.mp4"), "-frames:v", "1"}, tree->path("turned.png")));
        // A one-second MXF, so the first timestamp tried, 3.79 s, lies past its end.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=1", "-c:v", "mpeg2video"},
                                    f("A001.mxf")));
        // A six-second MXF, long enough for the first try at 3.79 s.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=6", "-c:v", "mpeg2video"},
                                    f("A002.mxf")));
        // Sound only, under a camera format's name in capitals.
        QVERIFY(MediaFixtures::wavFile(f("A003.MXF"), 1.0, 48000, {"-f", "mp4", "-c:a", "aac"}));
        // A transport stream cut in the middle of a group of pictures: its first frames cannot be
        // decoded, so the first picture lies well after the track's start.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=3", "-c:v", "libx264", "-g", "25"},
                                    tree->path("full.ts")));
        // 188 bytes is the MPEG transport stream packet size, so dropping 40 packets keeps packet
        // alignment while cutting into the first group of pictures made with -g 25.
        tree->write("media/cut.ts", TempTree::read(tree->path("full.ts")).mid(188 * 40));
        // 8192 filler bytes under camera-raw extensions, which no decoder opens as media.
        tree->write("media/junk.braw", QByteArray(8192, 'b'));
        // A QuickTime movie with one default track and no samples, for the reader's
        // no-sample-buffer case.
        tree->write("media/empty.mov", QuickTimeFixtures::movie({QuickTimeFixtures::Track{}}));
        tree->write("media/junk.r3d", QByteArray(8192, 'r'));
        // A 4000x3000 still, larger than the canvas, to check downscaling to 480x360.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "color=c=red:s=4000x3000", "-frames:v", "1"}, f("big.jpg")));
        // Stored at 400x200 with orientation 6, so upright it is 200x400.
        tree->write("media/portrait.jpg", StillFixtures::jpegWithOrientation(StillFixtures::twoHalves(400, 200), 6));
        QVERIFY(MediaFixtures::wavFile(f("tone.wav"), 1.0));
        // A 1280x720 grey picture that the scripted thumbnailer copies out, to show its output is
        // halved to 640x360.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "color=c=gray:s=1280x720", "-frames:v", "1"},
                                    tree->path("wide.png")));
        // Photographs with detail up to their edges, in the shapes cameras take them.
        for (const QString &size : {QStringLiteral("1620x1080"), QStringLiteral("1440x1080"), QStringLiteral("1836x1080"),
                                    QStringLiteral("2160x1080"), QStringLiteral("1080x1440")})
            QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc2=s=" + size + ",noise=alls=24:allf=u:all_seed=3",
                                         "-frames:v", "1", "-q:v", "2"},
                                        f("photo-" + size + ".jpg")));
    }

    void init()
    {
        // No desktop thumbnailers unless a test brings its own.
        qputenv("XDG_DATA_HOME", tree->path("none").toUtf8());
        // Both XDG variables point at a directory that is never created, so no thumbnailer entry
        // can be found.
        qputenv("XDG_DATA_DIRS", tree->path("none").toUtf8());
        // An empty override before each test stops a fake ffmpeg set in one test from carrying
        // into the next.
        FFmpegThumbnailGenerator::setToolOverride({});
    }

    void readableMovieAtItsStart()
    {
        LogCapture log;
        const QImage image = MediaInfoLoader::loadThumbnail(f("A001.mov"), ClipFileType::video);
        // A readable clip whose first timestamp succeeds logs only the readability line and starts
        // no fallback.
        QCOMPARE(log.lines(), QStringList{"[MOV] isReadable: true" + dash + "A001.mov"});
        // The frame keeps the clip's own 320x180. The centres of the top-left and bottom-right
        // quadrants show it is neither flipped nor turned.
        QCOMPARE(image.size(), QSize(320, 180));
        QVERIFY(near(image.pixelColor(80, 45), Qt::red));
        QVERIFY(near(image.pixelColor(240, 135), Qt::yellow));
    }

    void rotatedClipStandsUpright()
    {
        const QImage image = MediaInfoLoader::loadThumbnail(f("turned.mp4"), ClipFileType::video);
        // The 320x180 frame turned a quarter is 180x320. Scaled to 180 high it is 180*180/320 =
        // 101.25 wide, kept as 101.
        QCOMPARE(image.size(), QSize(101, 180));
        // Each quadrant as the ffmpeg command line shows the clip.
        const QImage shown(tree->path("turned.png"));
        // Sampling at fractions of the width and height compares the two pictures despite their
        // different sizes.
        for (const QPointF at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
            const QColor ours = image.pixelColor(int(at.x() * image.width()), int(at.y() * image.height()));
            const QColor theirs = shown.pixelColor(int(at.x() * shown.width()), int(at.y() * shown.height()));
            QVERIFY2(near(ours, theirs), qPrintable(ours.name() + " vs " + theirs.name()));
        }
    }

    // Timestamps are tried in the order 3.79, 2.0, 5.0 and 0.5 s, with each failure logged, before
    // the fallback chain starts.
    void proFormatTimesInOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines"); // each line or the start of it
        QTest::addColumn<bool>("picture");
        // Six seconds long, so the first try at 3.79 s succeeds and only the readability line is
        // logged.
        QTest::newRow("frame at 3.79 s") << "A002.mxf" << QStringList{"[MXF] isReadable: true" + dash + "A002.mxf"} << true;
        // 3.79 s is past the end of the one-second clip and fails; the try at 2.0 s then yields a
        // picture.
        QTest::newRow("one second long: 2.0 s reaches its end")
            << "A001.mxf"
            << QStringList{"[MXF] isReadable: true" + dash + "A001.mxf",
                           "Thumbnail failed at 3.79s for A001.mxf: Error Domain="}
            << true;
        // Sound only, so all four times fail, then each fallback fails in turn, and no picture is
        // returned.
        QTest::newRow("no picture at any time")
            << "A003.MXF"
            << QStringList{"[MXF] isReadable: true" + dash + "A003.MXF",
                           "Thumbnail failed at 3.79s for A003.MXF: Error Domain=",
                           "Thumbnail failed at 2.0s for A003.MXF: Error Domain=",
                           "Thumbnail failed at 5.0s for A003.MXF: Error Domain=",
                           "Thumbnail failed at 0.5s for A003.MXF: Error Domain=",
                           "[MXF] All AVFoundation timestamps failed, trying fallback chain",
                           "[MXF] AVAssetReader fallback failed: No video track found in asset",
                           "[MXF] QuickLook fallback failed: QuickLook returned only the file icon, no video frame available",
                           "[MXF] ffmpeg fallback failed: ffmpeg exited with code "}
            << false;
    }
    void proFormatTimesInOrder()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QFETCH(bool, picture);
        LogCapture log;
        const QImage image = MediaInfoLoader::loadThumbnail(f(file), ClipFileType::video);
        const QStringList got = log.lines();
        // Counts are compared first, so a missing or extra attempt fails the test even when every
        // prefix matches.
        QCOMPARE(got.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(got[i].startsWith(lines[i]), qPrintable(got[i]));
        QCOMPARE(!image.isNull(), picture);
    }

    // Unreadable files skip the timestamp tries and go straight to the fallbacks.
    void junkCameraFilesRunTheWholeChain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ext");
        QTest::newRow("braw") << "junk.braw" << "BRAW";
        QTest::newRow("r3d") << "junk.r3d" << "R3D";
    }
    void junkCameraFilesRunTheWholeChain()
    {
        QFETCH(QString, file);
        QFETCH(QString, ext);
        LogCapture log;
        QVERIFY(MediaInfoLoader::loadThumbnail(f(file), ClipFileType::video).isNull());
        const QStringList got = log.lines();
        // The four lines are readability, then the reader, QuickLook and ffmpeg failures in that
        // order. With init's empty XDG paths, QuickLook finds no thumbnailer and reports only the
        // icon.
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0], "[" + ext + "] isReadable: false" + dash + file);
        QVERIFY2(got[1].startsWith("[" + ext + "] AVAssetReader fallback failed: AVAssetReader setup failed: "), qPrintable(got[1]));
        QCOMPARE(got[2], "[" + ext + "] QuickLook fallback failed: QuickLook returned only the file icon, no video frame available");
        QVERIFY2(got[3].startsWith("[" + ext + "] ffmpeg fallback failed: ffmpeg exited with code 1: "), qPrintable(got[3]));
    }

    // Three scenarios, each reaching one step further down the fallback chain than the one before.
    void eachFallbackAfterTheOneBefore()
    {
        // The reader's first frame, when no frame lies near the start.
        {
            LogCapture log;
            const QImage image = MediaInfoLoader::loadThumbnail(f("cut.ts"), ClipFileType::video);
            QVERIFY(!image.isNull());
            // The four lines are readability, the single failed timestamp at 0.0 s, the switch to
            // the fallback chain, and the reader's success, which ends the chain before QuickLook.
            QCOMPARE(log.lines().size(), 4);
            QVERIFY(log.lines()[1].startsWith("Thumbnail failed at 0.0s for cut.ts: Error Domain="));
            QCOMPARE(log.lines().mid(2), (QStringList{"[TS] All AVFoundation timestamps failed, trying fallback chain",
                                                      "[TS] AVAssetReader fallback succeeded" + dash + "cut.ts"}));
        }
        // The desktop thumbnailer, kept no larger than 640x360.
        {
            // The script copies wide.png, 1280x720, as the thumbnail, and the result is halved to
            // 640x360.
            useThumbnailer("cp '" + tree->path("wide.png").toUtf8() + "' \"$last\"");
            LogCapture log;
            const QImage image = MediaInfoLoader::loadThumbnail(f("junk.braw"), ClipFileType::video);
            QCOMPARE(image.size(), QSize(640, 360));
            // Three lines: the reader fails on junk, then QuickLook succeeds, so ffmpeg is never
            // run.
            QCOMPARE(log.lines().size(), 3);
            QCOMPARE(log.lines()[2], "[BRAW] QuickLook fallback succeeded" + dash + "junk.braw");
        }
        // A thumbnailer that fails, then ffmpeg (a stand-in that writes a JPEG).
        {
            // This thumbnailer fails with text on stderr, and that text appears at the end of the
            // QuickLook failure line.
            useThumbnailer("echo 'no idea' >&2; exit 1");
            // The fake ffmpeg copies big.jpg to its last argument, the output path, whatever the
            // other arguments are.
            const QString ffmpeg = tree->write("bin/ffmpeg", "#!/bin/sh\nfor last; do :; done\ncp '"
                                                                 + f("big.jpg").toUtf8() + "' \"$last\"\n");
            QFile::setPermissions(ffmpeg, QFile::permissions(ffmpeg) | QFileDevice::ExeOwner);
            // Routes FFmpegThumbnailGenerator to the script for this block; init clears the
            // override again.
            FFmpegThumbnailGenerator::setToolOverride({{}, ffmpeg, 0});
            LogCapture log;
            const QImage image = MediaInfoLoader::loadThumbnail(f("junk.braw"), ClipFileType::video);
            QCOMPARE(log.lines().size(), 4);
            QCOMPARE(log.lines()[2],
                     "[BRAW] QuickLook fallback failed: QuickLook failed: fake.thumbnailer exited with code 1: no idea");
            QCOMPARE(log.lines()[3], "[BRAW] ffmpeg fallback succeeded" + dash + "junk.braw");
            // ffmpeg's 4000x3000 frame is kept at 480x360.
            QCOMPARE(image.size(), QSize(480, 360));
        }
    }

    void generatorErrorTexts()
    {
        using R = AVAssetReaderThumbnailGenerator::ReaderError;
        // Without an underlying error value the reason reads unknown; with one, its description
        // text follows the prefix.
        QCOMPARE(R(R::readerSetupFailed).errorDescription(), "AVAssetReader setup failed: unknown");
        QCOMPARE(R(R::readerSetupFailed, ErrorValue{"d", 2, "broken"}).errorDescription(), "AVAssetReader setup failed: broken");
        QCOMPARE(R(R::noSampleBuffer).errorDescription(), "No sample buffer returned from reader");
        QCOMPARE(R(R::imageConversionFailed).errorDescription(), "Could not convert sample buffer to image");
        using Q = QuickLookThumbnailGenerator::QuickLookError;
        QCOMPARE(Q(Q::generationFailed).errorDescription(), "QuickLook failed: unknown");
        QCOMPARE(Q(Q::noThumbnailReturned).errorDescription(), "QuickLook returned no thumbnail");

        // The reader's frame is the first one as stored: not turned, not enlarged.
        R error;
        // The reader ignores rotate=90: it gives 320x180 with red at (80, 45), just as in
        // A001.mov.
        const QImage frame = AVAssetReaderThumbnailGenerator::generateThumbnail(f("turned.mp4"), &error);
        QCOMPARE(frame.size(), QSize(320, 180));
        QVERIFY(near(frame.pixelColor(80, 45), Qt::red));
        // A sound-only file gives a null image and sets the error's kind to noVideoTrack through
        // the out-parameter.
        QVERIFY(AVAssetReaderThumbnailGenerator::generateThumbnail(f("tone.wav"), &error).isNull());
        QCOMPARE(error.kind, R::noVideoTrack);
    }

    // Each way the first-frame read can fail is told as its own case, and so logged.
    void readerFailureCases_data()
    {
        using R = AVAssetReaderThumbnailGenerator::ReaderError;
        QTest::addColumn<QString>("file");
        // Kinds are carried as int, so the column needs no meta-type registration for the enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // or its start
        // Junk fails at reader setup. The rest of its text comes from the underlying error, so
        // only the prefix is compared.
        QTest::newRow("not a movie") << "junk.braw" << int(R::readerSetupFailed) << "AVAssetReader setup failed: ";
        QTest::newRow("sound only") << "tone.wav" << int(R::noVideoTrack) << "No video track found in asset";
        QTest::newRow("a video track without a frame")
            << "empty.mov" << int(R::noSampleBuffer) << "No sample buffer returned from reader";
    }
    void readerFailureCases()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, text);
        AVAssetReaderThumbnailGenerator::ReaderError error;
        QVERIFY(AVAssetReaderThumbnailGenerator::generateThumbnail(f(file), &error).isNull());
        QCOMPARE(int(error.kind), kind);
        QVERIFY2(error.errorDescription().startsWith(text), qPrintable(error.errorDescription()));
    }

    // Each way the desktop thumbnailer can fail is told as its own case.
    void quickLookFailureCases_data()
    {
        using Q = QuickLookThumbnailGenerator::QuickLookError;
        QTest::addColumn<QByteArray>("thumbnailer"); // its script; none installed when empty
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // Without a script, init's empty XDG paths leave no thumbnailer at all, which is reported
        // as icon only.
        QTest::newRow("nothing claims the file")
            << QByteArray() << int(Q::iconOnly) << "QuickLook returned only the file icon, no video frame available";
        QTest::newRow("it fails") << QByteArray("echo 'no idea' >&2; exit 1") << int(Q::generationFailed)
                                  << "QuickLook failed: fake.thumbnailer exited with code 1: no idea";
        // Exiting 0 without writing $last, and writing text that is no image, both count as no
        // thumbnail returned.
        QTest::newRow("it ends well and leaves nothing")
            << QByteArray("exit 0") << int(Q::noThumbnailReturned) << "QuickLook returned no thumbnail";
        QTest::newRow("it leaves no picture") << QByteArray("echo junk > \"$last\"") << int(Q::noThumbnailReturned)
                                              << "QuickLook returned no thumbnail";
    }
    void quickLookFailureCases()
    {
        QFETCH(QByteArray, thumbnailer);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Only rows that carry a script install the fake entry.
        if (!thumbnailer.isEmpty())
            useThumbnailer(thumbnailer);
        QuickLookThumbnailGenerator::QuickLookError error;
        QVERIFY(QuickLookThumbnailGenerator::generateThumbnail(f("junk.braw"), &error).isNull());
        QCOMPARE(int(error.kind), kind);
        QCOMPARE(error.errorDescription(), text);
    }

    // The picture centred on a 640x360 canvas of grey 0.08, with grey bands on two sides.
    void stillsAreLetterboxed()
    {
        // 640x360 device pixels with a 320x180 device-independent size means a device pixel ratio
        // of 2.
        const QImage big = MediaInfoLoader::loadThumbnail(f("big.jpg"), ClipFileType::image);
        QCOMPARE(big.size(), QSize(640, 360));
        QCOMPARE(big.deviceIndependentSize(), QSizeF(320, 180));
        // 4000x3000 becomes 640x480, drawn at 480x360 from x = 80.
        QVERIFY(near(big.pixelColor(78, 180), ground, 3));
        QVERIFY(near(big.pixelColor(82, 180), Qt::red));
        QVERIFY(near(big.pixelColor(557, 180), Qt::red));
        QVERIFY(near(big.pixelColor(562, 180), ground, 3));

        // Orientation 6: 400x200 stored, shown 200x400 with red on top; drawn 180x360 from x = 230.
        const QImage portrait = MediaInfoLoader::loadThumbnail(f("portrait.jpg"), ClipFileType::image);
        QCOMPARE(portrait.size(), QSize(640, 360));
        // Samples at 227 and 413 lie just outside the picture's 230 to 410 span; y 60 and 300 fall
        // in its top and bottom halves.
        QVERIFY(near(portrait.pixelColor(227, 180), ground, 3));
        QVERIFY(near(portrait.pixelColor(320, 60), Qt::red));
        QVERIFY(near(portrait.pixelColor(320, 300), Qt::blue));
        QVERIFY(near(portrait.pixelColor(413, 180), ground, 3));
    }

    // The bands beside a still stay one flat grey up to the picture's edge once the import has
    // kept it, wherever it is shown: at its own size, on cards and in rows, at 1x and 2x. Only the
    // one pixel that a scaling blends with the picture's edge is left out.
    void keptStillsHaveFlatBands_data()
    {
        // Each photo shape is paired with each display size, an empty size meaning the canvas as
        // stored: five shapes by six sizes make 30 rows.
        QTest::addColumn<QString>("photo");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSize>("size");
        const struct
        {
            const char *name;
            double aspect;
        } photos[] = {{"1620x1080", 1.5}, {"1440x1080", 4.0 / 3}, {"1836x1080", 1.7}, {"2160x1080", 2.0}, {"1080x1440", 0.75}};
        // 192x108 and 96x54 are exact fractions of 640x360, while 380x214 and 190x107 are not, so
        // their scaling falls between pixels.
        const QSize sizes[] = {QSize(), QSize(640, 360), QSize(380, 214), QSize(190, 107), QSize(192, 108), QSize(96, 54)};
        for (const auto &photo : photos)
            for (const QSize &size : sizes) {
                const QString shown = size.isEmpty() ? QStringLiteral("as kept")
                                                     : QStringLiteral("at %1x%2").arg(size.width()).arg(size.height());
                QTest::addRow("%s %s", photo.name, qPrintable(shown))
                    << QStringLiteral("photo-%1.jpg").arg(QLatin1String(photo.name)) << photo.aspect << size;
            }
    }
    void keptStillsHaveFlatBands()
    {
        QFETCH(QString, photo);
        QFETCH(double, aspect);
        QFETCH(QSize, size);
        // The still's thumbnail canvas is 640x360 whatever the photo's shape.
        const QImage canvas = MediaInfoLoader::loadStill(f(photo), true).thumbnail;
        QCOMPARE(canvas.size(), QSize(640, 360));
        // The band colour is read at the top-left corner. No shape here is exactly 16:9, so that
        // corner always lies in a band.
        const QColor band = canvas.pixelColor(0, 0);
        ThumbnailBank bank;
        const QUuid id = QUuid::createUuid();
        // The canvas goes through CompactImage::encode before the bank stores it, so whatever the
        // encoding changes in the bands is part of the check.
        bank.insert(id, CompactImage::encode(canvas));
        // An empty size: the picture as the bank keeps it.
        const QImage shown = size.isEmpty() ? bank.value(id) : bank.scaled(id, size);
        QCOMPARE(shown.size(), size.isEmpty() ? canvas.size() : size);

        // The picture's place on the 640x360 canvas: shapes wider than 16:9 fit the width, others
        // fit the height. Aspect 2.0 gives 640x320 with 20-pixel bands above and below, and 1.5
        // gives 540x360 with 50-pixel bands at the sides.
        const QSizeF fitted = aspect > 16.0 / 9 ? QSizeF(640, 640 / aspect) : QSizeF(360 * aspect, 360);
        // These scale factors carry that rectangle to the shown size.
        const double sx = shown.width() / 640.0, sy = shown.height() / 360.0;
        const QRectF picture((640 - fitted.width()) / 2 * sx, (360 - fitted.height()) / 2 * sy, fitted.width() * sx,
                             fitted.height() * sy);
        // One pixel around the picture is left out, the pixel a scaling may blend with its edge.
        const QRectF blended = picture.adjusted(-1, -1, 1, 1);
        int bandPixels = 0, off = 0, worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (blended.intersects(QRectF(x, y, 1, 1)))
                    continue;
                const QColor c = shown.pixelColor(x, y);
                const int most = std::max({qAbs(c.red() - band.red()), qAbs(c.green() - band.green()),
                                           qAbs(c.blue() - band.blue())});
                ++bandPixels;
                off += most > 4;
                worst = std::max(worst, most);
            }
        // At least a full row or column of band must be tested. At 96x54 with aspect 1.7 the
        // picture starts at x 2.1, so only columns 0 and 95 lie outside the blended rectangle: 108
        // pixels against the 54 needed.
        QVERIFY(bandPixels >= std::min(shown.width(), shown.height()));
        // No band pixel may differ from the corner colour by more than 4 levels in any channel.
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("%1 of %2 band pixels off by more than 4 levels, up to %3")
                                            .arg(off)
                                            .arg(bandPixels)
                                            .arg(worst)));
    }

    void heicIsLetterboxedUpright()
    {
        // writeHeic returns an empty path when it cannot encode, and the test is then skipped
        // rather than failed.
        const QString heic = StillFixtures::writeHeic(f("IMG_0001.HEIC"), StillFixtures::twoHalves(400, 200), 6);
        if (heic.isEmpty())
            QSKIP("libheif has no HEVC encoder here: no HEIC fixture can be made");
        const QImage image = MediaInfoLoader::loadThumbnail(heic, ClipFileType::image);
        QCOMPARE(image.size(), QSize(640, 360));
        // x 200 lies in the left band, since the upright 200x400 picture spans x 230 to 410. The
        // halves get a wider slack than the ground.
        QVERIFY(near(image.pixelColor(200, 180), ground, 3));
        QVERIFY(near(image.pixelColor(320, 60), Qt::red, 40));
        QVERIFY(near(image.pixelColor(320, 300), Qt::blue, 40));
    }

    void rawIsLetterboxedUpright()
    {
        // A minimal linear DNG with orientation 6. A null thumbnail means the raw decoder cannot
        // read it, and the test is skipped.
        const QString raw = tree->write("media/RAW_0001.DNG", StillFixtures::linearDng(StillFixtures::twoHalves(400, 200), 6));
        const QImage image = MediaInfoLoader::loadThumbnail(raw, ClipFileType::image);
        if (image.isNull())
            QSKIP("libraw here does not read the minimal linear DNG this test can write");
        QCOMPARE(image.size(), QSize(640, 360));
        QVERIFY(near(image.pixelColor(200, 180), ground, 3));
        // The halves are allowed a slack of 60 for colour shifts, while both side bands must stay
        // within 3 of the ground.
        QVERIFY(near(image.pixelColor(320, 60), Qt::red, 60));
        QVERIFY(near(image.pixelColor(320, 300), Qt::blue, 60));
        QVERIFY(near(image.pixelColor(440, 180), ground, 3));
    }

    void audioGetsItsWaveform()
    {
        // Audio gives a waveform on the same 640x360 canvas at device pixel ratio 2 as stills.
        const QImage image = MediaInfoLoader::loadThumbnail(f("tone.wav"), ClipFileType::audio);
        QCOMPARE(image.size(), QSize(640, 360));
        QCOMPARE(image.deviceIndependentSize(), QSizeF(320, 180));
    }

    // Image and audio loading return a null image for junk and log nothing: the logged fallback
    // chain is used only for video.
    void nothingForWhatCannotBeRead()
    {
        LogCapture log;
        QVERIFY(MediaInfoLoader::loadThumbnail(f("junk.braw"), ClipFileType::image).isNull());
        QVERIFY(MediaInfoLoader::loadThumbnail(f("junk.braw"), ClipFileType::audio).isNull());
        QVERIFY(log.lines().isEmpty());
    }
};

// QTEST_MAIN builds an application object before the slots run, unlike the appless main used for
// the parser and text tests.
QTEST_MAIN(TestThumbnailPipeline)
#include "tst_ThumbnailPipeline.moc"
