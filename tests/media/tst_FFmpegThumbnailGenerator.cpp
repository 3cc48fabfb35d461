/*
 * Tests the generator's two probe calls and its thumbnail grab by pointing them, through the
 * static tool override, at small shell scripts written into a temporary tree. Those scripts can
 * log each argument to a side file, so the exact command lines can be compared. The parsers of
 * probe output are checked table-driven, with no process at all. initTestCase redirects TMPDIR so
 * the grab's temporary frame lands in a watched folder. cleanup then asserts that no frame is left
 * and clears the override, so each test function sets its own tools. A few cases run the installed
 * tools on generated clips and skip when those tools are absent.
 */
#include "FFmpegThumbnailGenerator.h"

#include "DeclaredSamples.h"
#include "support/MediaFixtures.h"
#include "support/QuickTimeFixtures.h"
#include "support/TempTree.h"
#include "support/VideoInfoPrinter.h"
#include "support/Waits.h"
#include "ToolRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using Generator = FFmpegThumbnailGenerator;
using Error = FFmpegThumbnailGenerator::FFmpegError;

// Registers VideoInfo with the meta-type system so it can serve as a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(VideoInfo)

class TestFFmpegThumbnailGenerator : public QObject
{
    Q_OBJECT

    TempTree m_tree;     // fake tools and their logs
    TempTree m_tempDir;  // stands in for the user's temporary folder
    QString m_jpeg;      // a picture the fake ffmpeg hands back

    // Writes a shell script under name with body after the shebang and returns its path. With
    // executable false only owner read and write are set, which gives the tests a tool that exists
    // but cannot be launched.
    QString tool(const QString &name, const QByteArray &body, bool executable = true)
    {
        const QString path = m_tree.write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // A tool that logs its arguments one per line, then runs body.
    QString loggingTool(const QString &name, const QByteArray &body)
    {
        // Each argument is appended to name.args on its own line through printf '%s\n', so an
        // argument with blanks stays one line. Appending means that two runs in one test leave one
        // concatenated list, as probesRunTheExactCommandLines expects.
        return tool(name, "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + logPath(name).toUtf8() + "'; done\n" + body);
    }
    QString logPath(const QString &name) const { return m_tree.path(name + QStringLiteral(".args")); }
    QStringList loggedArguments(const QString &name) const
    {
        // The newline after the last logged argument leaves an empty final element after the
        // split; dropping it keeps the list equal to the argument count.
        QStringList lines = QString::fromUtf8(TempTree::read(logPath(name))).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList leftoverFrames() const
    {
        // Hidden files are included so that any temporary frame matching the generator's prefix is
        // seen, whatever its name starts with after that.
        return QDir(m_tempDir.root()).entryList({QStringLiteral("plivondo_thumb_*")}, QDir::Files | QDir::Hidden);
    }
    // A tool that is to finish gets a loaded machine's time; only a hang is cut short.
    static void useTools(const QString &ffprobe, const QString &ffmpeg, int timeoutMs = Waits::hangMs)
    {
        // The override aggregate is the ffprobe path, the ffmpeg path and the time-out in ms.
        // Tests pass an empty string for the tool they do not exercise.
        Generator::setToolOverride({ffprobe, ffmpeg, timeoutMs});
    }

private slots:
    void initTestCase()
    {
        // TMPDIR has to be set before anything asks QDir::tempPath. The comparison proves Qt now
        // resolves the temporary folder to m_tempDir; otherwise leftoverFrames would watch the
        // wrong place.
        qputenv("TMPDIR", m_tempDir.root().toUtf8());
        QCOMPARE(QDir::cleanPath(QDir::tempPath()), m_tempDir.root());
        m_jpeg = m_tree.path(QStringLiteral("frame.jpg"));
        // Fake ffmpeg scripts copy this 64x36 picture to their last argument, so a thumbnail of
        // exactly that size proves the generator read the file it named.
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_jpeg, "JPEG"));
    }
    void cleanup()
    {
        // Runs after every test function, failing rows included, so a frame left behind by a
        // successful or failed grab fails the test that left it.
        QCOMPARE(leftoverFrames(), QStringList());
        // Resets the override so no fake tool or short time-out leaks into the next test function.
        Generator::setToolOverride({});
    }

    void toolPathsAreFixed()
    {
        // Pins the fixed install paths and their order; the real-tool tests below use
        // firstExisting on these same lists to decide whether to skip.
        QCOMPARE(Generator::ffprobeCandidates(),
                 QStringList({"/opt/homebrew/bin/ffprobe", "/usr/bin/ffprobe", "/usr/local/bin/ffprobe"}));
        QCOMPARE(Generator::ffmpegCandidates(),
                 QStringList({"/opt/homebrew/bin/ffmpeg", "/usr/bin/ffmpeg", "/usr/local/bin/ffmpeg"}));
    }

    // parseResolution accepts exactly two positive decimal integers separated by a comma and
    // returns "" for anything else. Blanks around each piece and trailing blank lines are trimmed:
    // "  1920 , 1080 \n\n" gives "1920x1080", and so does "01920,1080".
    void resolutionOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("width,height") << QByteArray("1920,1080\n") << "1920x1080";
        QTest::newRow("blanks around pieces") << QByteArray("  1920 , 1080 \n\n") << "1920x1080";
        QTest::newRow("one piece with comma") << QByteArray("1920,\n") << "";
        QTest::newRow("one piece") << QByteArray("1920\n") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("three pieces") << QByteArray("1920,1080,1\n") << "";
        QTest::newRow("pieces that are not numbers") << QByteArray("N/A,N/A") << "";
        // A track whose size is unknown (an MPEG-4 track without samples, a transport stream
        // without video packets) is printed as 0,0: no resolution, as in the in-process path.
        QTest::newRow("0,0") << QByteArray("0,0\n") << "";
        QTest::newRow("zero width") << QByteArray("0,1080\n") << "";
        QTest::newRow("zero height") << QByteArray("1920,0\n") << "";
        QTest::newRow("negative width") << QByteArray("-1920,1080\n") << "";
        QTest::newRow("fraction") << QByteArray("1920.5,1080\n") << "";
        // A width that overflows a 64-bit integer fails conversion and gives no resolution rather
        // than a wrapped number.
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999,1080\n") << "";
        QTest::newRow("leading zeros are dropped") << QByteArray("01920,1080\n") << "1920x1080";
        QTest::newRow("1x1") << QByteArray("1,1\n") << "1x1";
        // An invalid UTF-8 byte inside the digits makes the whole output unusable.
        QTest::newRow("not UTF-8") << QByteArray("19\xff" "20,1080") << "";
    }
    void resolutionOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        QCOMPARE(Generator::parseResolution(output), text);
    }

    // The first line holds rate,duration, and a later non-empty line holds the timecode. The rate
    // is shown rounded to two decimals with trailing zeros dropped: 30000/1001 is 29.970… and
    // gives "29.97", 24000/1001 is 23.976… and gives "23.98", 25/1 gives "25". The duration is cut
    // to whole seconds as HH:MM:SS: 3725.5 is 1 h 2 min 5 s, so "01:02:05".
    void videoInfoOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<VideoInfo>("info");
        QTest::newRow("rate, duration and timecode")
            << QByteArray("30000/1001,12.345000\n01:00:00:00\n") << VideoInfo{"29.97", "00:00:12", "01:00:00:00"};
        QTest::newRow("MXF with an empty line between")
            << QByteArray("25/1,2.000000,\n\n10:00:00:00\n") << VideoInfo{"25", "00:00:02", "10:00:00:00"};
        QTest::newRow("drop-frame timecode kept as written")
            << QByteArray("30000/1001,2.002\n01:00:30;10\n") << VideoInfo{"29.97", "00:00:02", "01:00:30;10"};
        QTest::newRow("single line") << QByteArray("25/1,3725.5\n") << VideoInfo{"25", "01:02:05", ""};
        QTest::newRow("24000/1001") << QByteArray("24000/1001,1\n") << VideoInfo{"23.98", "00:00:01", ""};
        QTest::newRow("2997/100") << QByteArray("2997/100,1\n") << VideoInfo{"29.97", "00:00:01", ""};
        QTest::newRow("zero denominator") << QByteArray("25/0,10\n") << VideoInfo{"", "00:00:10", ""};
        QTest::newRow("nothing known") << QByteArray("0/0,N/A\n") << VideoInfo{"", "", ""};
        // 90061.9 s is 25 h 1 min 1 s; hours are not taken modulo 24, so the text reads
        // "25:01:01".
        QTest::newRow("25 hours do not wrap") << QByteArray("25/1,90061.9\n") << VideoInfo{"25", "25:01:01", ""};
        QTest::newRow("no comma") << QByteArray("24/1\n") << VideoInfo{"24", "", ""};
        // Rate and duration are read only from the first line, so a lone timecode there fails as a
        // rate and is not kept as a timecode either.
        QTest::newRow("timecode alone is read as the first line") << QByteArray("01:00:00:00\n") << VideoInfo{"", "", ""};
        // Unlike the resolution pieces, the rate is not trimmed: one leading blank voids the rate
        // while the duration still parses.
        QTest::newRow("blank around a rate is not a number") << QByteArray(" 25/1,1\n") << VideoInfo{"", "00:00:01", ""};
        QTest::newRow("duration beyond 64 bits") << QByteArray("25/1,1e300\n") << VideoInfo{"25", "", ""};
        // A rate of 1e300/1 gives no rate, yet the duration of 1 is still read as "00:00:01".
        QTest::newRow("huge whole rate") << QByteArray("1e300/1,1\n") << VideoInfo{"", "00:00:01", ""};
        QTest::newRow("carriage returns") << QByteArray("25/1,61\r\n01:00:00:00\r\n") << VideoInfo{"25", "00:01:01", "01:00:00:00"};
        QTest::newRow("empty") << QByteArray() << VideoInfo{};
        // A transport stream prints its stream line twice (program section, then stream
        // section): the second is no timecode.
        QTest::newRow("transport stream line twice")
            << QByteArray("25/1,2.000000,\n\n\n25/1,2.000000,\n\n\n") << VideoInfo{"25", "00:00:02", ""};
        QTest::newRow("transport stream of one frame")
            << QByteArray("25/1,0.040000\n25/1,0.040000\n") << VideoInfo{"25", "00:00:00", ""};
        QTest::newRow("timecode with blanks around it")
            << QByteArray("25/1,1\n 10:00:00:00 \n") << VideoInfo{"25", "00:00:01", "10:00:00:00"};
        QTest::newRow("timecode N/A") << QByteArray("25/1,1\nN/A\n") << VideoInfo{"25", "00:00:01", ""};
        // The timecode must be two-digit hours, minutes, seconds and frames, with a colon or a
        // semicolon before the frames; blanks around it are trimmed, and anything else gives none.
        QTest::newRow("timecode without frames") << QByteArray("25/1,1\n01:00:00\n") << VideoInfo{"25", "00:00:01", ""};
        QTest::newRow("timecode with one-digit hours") << QByteArray("25/1,1\n1:00:00:00\n") << VideoInfo{"25", "00:00:01", ""};
        QTest::newRow("timecode with a dot before the frames")
            << QByteArray("25/1,1\n01:00:00.00\n") << VideoInfo{"25", "00:00:01", ""};
        QTest::newRow("timecode followed by more text")
            << QByteArray("25/1,1\n01:00:00:00,x\n") << VideoInfo{"25", "00:00:01", ""};
    }
    void videoInfoOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(VideoInfo, info);
        QCOMPARE(Generator::parseVideoInfo(output), info);
    }

    void probesRunTheExactCommandLines()
    {
        // The fake answers according to its arguments: a run asking for width,height gets a
        // resolution, any other run gets rate, duration and timecode. Both runs append to one log.
        const QString ffprobe = loggingTool(QStringLiteral("ffprobe"), "case \"$*\" in\n"
                                                                       "  *width,height*) echo 1920,1080 ;;\n"
                                                                       "  *) printf '25/1,61.5\\n01:00:00:00\\n' ;;\n"
                                                                       "esac\n");
        useTools(ffprobe, {});
        // Blanks and parentheses in the path check that the clip reaches the tool as a single
        // argument.
        const QString clip = QStringLiteral("/media/A 001/C0001 (copy).MXF");
        QCOMPARE(Generator::probeResolution(clip), QStringLiteral("1920x1080"));
        QCOMPARE(Generator::probeVideoInfo(clip), (VideoInfo{"25", "00:01:01", "01:00:00:00"}));
        // The resolution probe's arguments come first, then the info probe's, in call order,
        // because both runs appended to the same log.
        QCOMPARE(loggedArguments(QStringLiteral("ffprobe")),
                 QStringList({"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                              "csv=p=0", clip, "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=r_frame_rate,duration:format_tags=timecode", "-of", "csv=p=0", clip}));
    }

    // The tools index every sample a movie claims before they read one; a movie that claims
    // fifty million in a few kilobytes is not handed to them.
    void aMovieThatClaimsTooManySamplesIsNotHandedOver()
    {
        QuickTimeFixtures::Track claimed;
        claimed.samples = 50'000'000;
        // Both fakes would succeed if run, so the empty results can only come from the generator
        // refusing the file before any process starts.
        const QString movie = m_tree.write(QStringLiteral("hostile.mov"), QuickTimeFixtures::movie({claimed}));
        useTools(loggingTool(QStringLiteral("ffprobe-any"), "echo 1920,1080\n"),
                 loggingTool(QStringLiteral("ffmpeg-any"), "for last; do :; done\ncp '" + m_jpeg.toUtf8() + "' \"$last\"\n"));
        QCOMPARE(Generator::probeResolution(movie), QString());
        QCOMPARE(Generator::probeVideoInfo(movie), VideoInfo());
        Error error;
        QVERIFY(Generator::generateThumbnail(movie, &error).isNull());
        // No process ran: the text says why the file was refused, with no exit code.
        QCOMPARE(error, Error::fileRefused(DeclaredSamples::refusal()));
        QCOMPARE(error.errorDescription(),
                 QStringLiteral("file refused, ffmpeg not run: it declares more samples or fragments than can be indexed"));
        QVERIFY(!QFile::exists(logPath(QStringLiteral("ffprobe-any"))));
        QVERIFY(!QFile::exists(logPath(QStringLiteral("ffmpeg-any"))));
    }

    // Each row gives a tool that prints a valid answer yet must not count: one crashes, one hangs
    // until the 1000 ms time-out, one cannot be executed.
    void probesWithoutAUsableTool_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("executable");
        QTest::newRow("crashes after printing") << QByteArray("printf '1920,1080\\n'\nkill -SEGV $$\n") << true;
        QTest::newRow("hangs after printing") << QByteArray("printf '1920,1080\\n'\nexec sleep 30\n") << true;
        QTest::newRow("not executable") << QByteArray("echo 1920,1080\n") << false;
    }
    void probesWithoutAUsableTool()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, executable);
        // The 1000 ms time-out stops the hanging row early; the elapsed check then shows that no
        // row waited for the 30 s sleep.
        useTools(tool(QStringLiteral("ffprobe-bad"), body, executable), {}, 1000);
        QElapsedTimer clock;
        clock.start();
        // Output printed before a crash or a hang is discarded rather than parsed.
        QCOMPARE(Generator::probeResolution(QStringLiteral("/x.mov")), QString());
        QVERIFY(clock.elapsed() < Waits::promptMs);
    }

    void probesWithoutTheTool()
    {
        // This path was never written, so neither probe finds a tool and both return empty values.
        useTools(m_tree.path(QStringLiteral("no-ffprobe")), {});
        QCOMPARE(Generator::probeResolution(QStringLiteral("/x.mov")), QString());
        QCOMPARE(Generator::probeVideoInfo(QStringLiteral("/x.mov")), VideoInfo());
    }

    // Both streams get more than a pipe buffers, so a reader that drained only one of them, or
    // read only after exit, would leave the script blocked. The 200 KiB of blanks must then be
    // trimmed before "3840,2160" parses.
    void probeOutputBeyondPipeCapacity()
    {
        // 200 KiB of warnings and 200 KiB of blanks around the answer.
        useTools(tool(QStringLiteral("ffprobe-chatty"), "head -c 204800 /dev/zero | tr '\\0' w >&2\n"
                                                        "head -c 204800 /dev/zero | tr '\\0' ' '\n"
                                                        "echo 3840,2160\n"),
                 {});
        QCOMPARE(Generator::probeResolution(QStringLiteral("/x.mov")), QStringLiteral("3840x2160"));
    }

    void grabRunsTheExactCommandLine()
    {
        // The for loop leaves the final argument in $last, which is the output path. The script
        // floods stderr and stdout with 100000 bytes each before copying the JPEG there.
        const QString ffmpeg = loggingTool(QStringLiteral("ffmpeg"), "for last; do :; done\n"
                                                                     "head -c 100000 /dev/zero | tr '\\0' e >&2\n"
                                                                     "head -c 100000 /dev/zero | tr '\\0' o\n"
                                                                     "cp '" + m_jpeg.toUtf8() + "' \"$last\"\n");
        useTools({}, ffmpeg);
        Error error;
        const QImage image = Generator::generateThumbnail(QStringLiteral("/media/My Clip.mov"), &error);
        QCOMPARE(image.size(), QSize(64, 36));
        const QStringList args = loggedArguments(QStringLiteral("ffmpeg"));
        // Twelve arguments: seek to 1 s, the input, one video frame, quality 5, single-image
        // update, overwrite, then the output path.
        QCOMPARE(args.size(), 12);
        QCOMPARE(args.mid(0, 11), QStringList({"-ss", "1", "-i", "/media/My Clip.mov", "-frames:v", "1", "-q:v", "5",
                                               "-update", "1", "-y"}));
        // The output is the fixed prefix, an upper-case hex UUID in 8-4-4-4-12 groups and .jpg,
        // placed directly in the redirected temp folder; cleanup then checks that it was removed.
        const QRegularExpression name(QStringLiteral("^/plivondo_thumb_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jpg$"));
        QVERIFY2(args.at(11).startsWith(m_tempDir.root()), qPrintable(args.at(11)));
        QVERIFY2(name.match(args.at(11).mid(m_tempDir.root().size())).hasMatch(), qPrintable(args.at(11)));
    }

    void grabFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("description");
        QTest::newRow("exit 1 after eight lines")
            << QByteArray("for last; do :; done\ntouch \"$last\"\n"
                          "printf 'line 1\\nline 2\\n\\nline 3\\nline 4\\nline 5\\nline 6\\nline 7\\nline 8\\n' >&2\nexit 1\n")
            << true << "ffmpeg exited with code 1: line 4\nline 5\nline 6\nline 7\nline 8";
        // Error output that is not valid UTF-8 is replaced by "unknown error".
        QTest::newRow("error output not UTF-8")
            << QByteArray("printf 'bad \\377\\n' >&2\nexit 2\n") << true << "ffmpeg exited with code 2: unknown error";
        // A failed launch reports code -1 with the system's error text.
        QTest::newRow("no execute bit")
            << QByteArray("exit 0\n") << false << "ffmpeg exited with code -1: execvp: Permission denied";
        // The script creates the output file before hanging, so a time-out must still yield no
        // picture and leave no frame behind.
        QTest::newRow("hangs past the time-out")
            << QByteArray("for last; do :; done\ntouch \"$last\"\nexec sleep 30\n") << true
            << "ffmpeg exited with code -1: did not finish within 1 s and was stopped";
        // @JPEG@ is replaced in grabFailures, so this script writes a valid picture before
        // crashing. The result must still be null, with "crashed" and the error output in the
        // text.
        QTest::newRow("crashes")
            << QByteArray("for last; do :; done\ncp '@JPEG@' \"$last\"\necho 'Segmentation fault' >&2\nkill -SEGV $$\n")
            << true << "ffmpeg exited with code -1: crashed\nSegmentation fault";
        QTest::newRow("exit 0 without output") << QByteArray("exit 0\n") << true << "ffmpeg ran but produced no output file";
        QTest::newRow("output not a picture")
            << QByteArray("for last; do :; done\necho garbage > \"$last\"\n") << true
            << "ffmpeg output could not be decoded as an image";
    }
    void grabFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, executable);
        QFETCH(QString, description);
        // Only the hanging row gets the 1000 ms limit that its text names; the rest get the long
        // wait, so a slow machine cannot turn them into time-outs.
        const bool hangs = description.contains(QStringLiteral("did not finish"));
        // replace changes the fetched copy in place; only the crash row contains the placeholder.
        useTools({}, tool(QStringLiteral("ffmpeg-bad"), body.replace("@JPEG@", m_jpeg.toUtf8()), executable),
                 hangs ? 1000 : Waits::hangMs);
        Error error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Generator::generateThumbnail(QStringLiteral("/x.mov"), &error).isNull());
        QVERIFY(clock.elapsed() < Waits::promptMs);
        QCOMPARE(error.errorDescription(), description);
    }

    void grabWithoutTheTool()
    {
        useTools({}, m_tree.path(QStringLiteral("no-ffmpeg")));
        Error error;
        QVERIFY(Generator::generateThumbnail(QStringLiteral("/x.mov"), &error).isNull());
        // A missing binary is its own error kind, distinct from the code -1 launch failure in
        // grabFailures.
        QCOMPARE(error, Error::ofKind(Error::Kind::ffmpegNotFound));
        QCOMPARE(error.errorDescription(), QStringLiteral("ffmpeg binary not found at expected path"));
    }

    void realToolsOnARealClip()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        if (ToolRunner::firstExisting(Generator::ffprobeCandidates()).isEmpty()
            || ToolRunner::firstExisting(Generator::ffmpegCandidates()).isEmpty())
            QSKIP("ffprobe or ffmpeg is not installed at one of its fixed paths");
        const QString clip = m_tree.path(QStringLiteral("real clip.mov"));
        // A 2 s 320x180 clip; the thumbnail must come back at the clip's full size rather than
        // scaled.
        QVERIFY(MediaFixtures::videoClip(clip, 2.0, 320, 180, {"-timecode", "01:00:30:10", "-c:v", "mpeg4"}));
        QCOMPARE(Generator::probeResolution(clip), QStringLiteral("320x180"));
        QCOMPARE(Generator::probeVideoInfo(clip), (VideoInfo{"25", "00:00:02", ""}));
        Error error;
        QCOMPARE(Generator::generateThumbnail(clip, &error).size(), QSize(320, 180));
    }

    void realFFprobeOnATransportStream()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        if (ToolRunner::firstExisting(Generator::ffprobeCandidates()).isEmpty())
            QSKIP("ffprobe is not installed at one of its fixed paths");
        const QString clip = m_tree.path(QStringLiteral("clip.ts"));
        QVERIFY(MediaFixtures::videoClip(clip, 2.0, 320, 180, {"-c:v", "mpeg2video"}));
        // ffprobe prints the stream line once per section; the second one is no timecode.
        QCOMPARE(Generator::probeVideoInfo(clip), (VideoInfo{"25", "00:00:02", ""}));
    }

    void realFFprobeOnATrackOfUnknownSize()
    {
        if (ToolRunner::firstExisting(Generator::ffprobeCandidates()).isEmpty())
            QSKIP("ffprobe is not installed at one of its fixed paths");
        // An MPEG-4 track without samples: libav leaves its size to a decoder that never runs.
        QuickTimeFixtures::Track track;
        // A track of format mp4v with the default sample count; its size is printed as 0,0, which
        // resolutionOutput shows gives no resolution.
        track.format = "mp4v";
        const QString clip = m_tree.write(QStringLiteral("unknown size.mov"), QuickTimeFixtures::movie({track}));
        QCOMPARE(Generator::probeResolution(clip), QString());
    }
};

// Runs the private slots in declaration order, with initTestCase first and cleanup after each; the
// moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestFFmpegThumbnailGenerator)
#include "tst_FFmpegThumbnailGenerator.moc"
