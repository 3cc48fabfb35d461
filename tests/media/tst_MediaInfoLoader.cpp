/*
 * Tests the loader's resolution, video-info and thumbnail lookups on clips that initTestCase
 * generates once with the real encoder, plus hand-built QuickTime structures and a junk file. A
 * fake ffprobe notes each run in a log file. That shows when the video path falls back to the
 * external probe, and that the probe's answer fills only the fields the in-process reading left
 * empty. Audio and image lookups must never run the probe. Further cases bound the time and memory
 * spent on files claiming impossible sample counts, and check that parallel calls agree with
 * serial ones.
 */
#include "MediaInfoLoader.h"

#include "FFmpegThumbnailGenerator.h"
#include "ToolRunner.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/PeakMemory.h"
#include "support/ProcessorClock.h"
#include "support/QuickTimeFixtures.h"
#include "support/TempTree.h"
#include "support/VideoInfoPrinter.h"
#include "support/Waits.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtConcurrent>

// Registers VideoInfo so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(VideoInfo)

namespace {

// Builds input options that make the encoder read a lavfi generator instead of a file.
QStringList lavfi(const QString &source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

// A 320x180 test pattern at the given rate, which may be a fraction such as "30000/1001", for the
// given seconds, followed by codec and muxer options.
QStringList video(const QString &rate, double seconds, const QStringList &extra)
{
    return lavfi(QStringLiteral("testsrc=size=320x180:rate=%1:duration=%2").arg(rate).arg(seconds)) + extra;
}

// A two-second 440 Hz tone forced to two channels, so every tone fixture reports "2ch" and a
// duration of "00:00:02".
QStringList tone(int sampleRate, const QStringList &extra)
{
    return lavfi(QStringLiteral("sine=frequency=440:sample_rate=%1:duration=2").arg(sampleRate))
        + QStringList{QStringLiteral("-ac"), QStringLiteral("2")} + extra;
}

} // namespace

class TestMediaInfoLoader : public QObject
{
    Q_OBJECT

    TempTree m_tree;
    // The fake appends "run" to this file; the file existing means at least one run since the last
    // fakeFFprobe call.
    QString m_probeLog;

    QString fixture(const QString &name) const { return m_tree.path(QStringLiteral("fixtures/") + name); }

    // A stand-in ffprobe that notes each run and prints the given output.
    void fakeFFprobe(const QByteArray &output)
    {
        // output is placed inside printf's single quotes, so rows pass "\\n" for printf to expand
        // and must contain no single quote.
        const QString path = m_tree.write(QStringLiteral("tools/ffprobe"),
                                          "#!/bin/sh\necho run >> '" + m_probeLog.toUtf8() + "'\nprintf '" + output + "'\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Removing the log resets ffprobeRan for the case that follows; the override gives no
        // ffmpeg path.
        QFile::remove(m_probeLog);
        FFmpegThumbnailGenerator::setToolOverride({path, {}, Waits::hangMs});
    }
    bool ffprobeRan() const { return QFile::exists(m_probeLog); }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        m_probeLog = m_tree.path(QStringLiteral("tools/ffprobe.log"));
        m_tree.mkdir(QStringLiteral("fixtures"));
        const QStringList mpeg4 = {QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
        // Each fixture pairs a file name with the full encoder input and options; the name's
        // extension selects the container.
        const struct
        {
            const char *name;
            QStringList args;
        } fixtures[] = {
            {"timecode.mov", video("30000/1001", 2, mpeg4 + QStringList{"-timecode", "01:00:30:10"})},
            {"dropframe.mov", video("30000/1001", 2, mpeg4 + QStringList{"-timecode", "01:00:30;10"})},
            {"timecode.mxf", video("25", 2, {"-c:v", "mpeg2video", "-timecode", "10:00:00:00"})},
            {"plain.mp4", video("25", 2, mpeg4)},
            {"half.mov", video("25", 0.5, mpeg4)},
            {"film.mov", video("24000/1001", 2, mpeg4)},
            {"elementary.h264", video("25", 2, {"-c:v", "libx264", "-f", "h264"})},
            {"soundonly.mov", tone(48000, {"-c:a", "aac"})},
            {"48k.wav", tone(48000, {"-c:a", "pcm_s16le"})},
            {"44k.WAV", tone(44100, {"-c:a", "pcm_s16le"})},
            {"24bit.aiff", tone(48000, {"-c:a", "pcm_s24be"})},
            {"song.mp3", tone(44100, {"-c:a", "libmp3lame"})},
            {"aac.m4a", tone(48000, {"-c:a", "aac"})},
            {"alac.m4a", tone(44100, {"-c:a", "alac"})},
            {"bext.wav", tone(48000, {"-c:a", "pcm_s24le", "-write_bext", "1", "-metadata", "time_reference=172800000"})},
            {"tiny.wav", lavfi("sine=sample_rate=8000:duration=0.5")},
        };
        // A failing fixture reports its name together with the encoder's error text.
        for (const auto &f : fixtures) {
            QString error;
            QVERIFY2(MediaFixtures::make(f.args, fixture(QString::fromLatin1(f.name)), &error),
                     qPrintable(QString::fromLatin1(f.name) + QStringLiteral(": ") + error));
        }
        // A portrait phone clip: the display matrix is written when the stream is copied.
        QVERIFY(MediaFixtures::make({"-i", fixture("plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90"},
                                    fixture("rotated.mp4")));
        QVERIFY(MediaFixtures::stillImage(fixture("still.jpg"), 640, 480));
        // A track without samples: libav can only take the rate from the time base.
        m_tree.write(QStringLiteral("fixtures/emptytrack.mov"), QuickTimeFixtures::movie({QuickTimeFixtures::Track{}}));
        QVERIFY(MediaFixtures::make(video("25", 2, {"-c:v", "mpeg2video", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "mp2"}),
                                    fixture("av.ts")));
        // novideo.ts is av.ts with its video packets removed, leaving a stream that declares video
        // but carries none.
        QVERIFY(MediaFixtures::withoutVideoPackets(fixture("av.ts"), fixture("novideo.ts")));
        // Too short for libav to time its frames: its rate is the edit rate alone.
        QVERIFY(MediaFixtures::make(lavfi("testsrc=size=320x180:rate=25") + QStringList{"-frames:v", "2", "-c:v", "mpeg2video"},
                                    fixture("twoframes.mxf")));
        // 5000 bytes of one letter: neither media nor an image.
        m_tree.write(QStringLiteral("fixtures/junk.mov"), QByteArray(5000, 'j'));
    }
    void cleanup() { FFmpegThumbnailGenerator::setToolOverride({}); }

    // probed tells whether loading the info had to run ffprobe. The fake prints nothing, so every
    // expected value comes from in-process reading: half.mov, at 0.5 s, shows no duration and asks
    // the probe, which adds nothing.
    void movies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<VideoInfo>("info");
        QTest::addColumn<bool>("probed");
        QTest::newRow("timecode track at 29.97")
            << "timecode.mov" << "320x180" << VideoInfo{"29.97", "00:00:02", "01:00:30:10"} << false;
        // The drop-frame timecode comes back with a colon before the frames, while the probe
        // parser keeps a semicolon as written.
        QTest::newRow("drop-frame timecode written with colons")
            << "dropframe.mov" << "320x180" << VideoInfo{"29.97", "00:00:02", "01:00:30:10"} << false;
        QTest::newRow("MXF timecode at container level")
            << "timecode.mxf" << "320x180" << VideoInfo{"25", "00:00:02", "10:00:00:00"} << false;
        QTest::newRow("no timecode track, no ffprobe") << "plain.mp4" << "320x180" << VideoInfo{"25", "00:00:02", ""} << false;
        // The rotation of 90 swaps the reported size from 320x180 to "180x320".
        QTest::newRow("display matrix turns the size") << "rotated.mp4" << "180x320" << VideoInfo{"25", "00:00:02", ""} << false;
        QTest::newRow("23.976 shows as 23.98") << "film.mov" << "320x180" << VideoInfo{"23.98", "00:00:02", ""} << false;
        QTest::newRow("under a second asks ffprobe") << "half.mov" << "320x180" << VideoInfo{"25", "", ""} << true;
        QTest::newRow("no video track") << "soundonly.mov" << "" << VideoInfo{"", "00:00:02", ""} << true;
        QTest::newRow("not media at all") << "junk.mov" << "" << VideoInfo{} << true;
        QTest::newRow("MOV track without samples has no rate")
            << "emptytrack.mov" << "320x180" << VideoInfo{"", "", ""} << true;
        QTest::newRow("transport stream") << "av.ts" << "320x180" << VideoInfo{"25", "00:00:02", ""} << false;
        QTest::newRow("transport stream without video packets has no rate")
            << "novideo.ts" << "" << VideoInfo{"", "00:00:02", ""} << true;
        // Two frames at 25 fps last 0.08 s, so there is no duration; the rate is the edit rate,
        // and an all-zero timecode is reported.
        QTest::newRow("MXF rate is its edit rate") << "twoframes.mxf" << "320x180" << VideoInfo{"25", "", "00:00:00:00"} << true;
    }
    void movies()
    {
        QFETCH(QString, name);
        QFETCH(QString, resolution);
        QFETCH(VideoInfo, info);
        QFETCH(bool, probed);
        fakeFFprobe(""); // tells nothing: what is found here is found in process
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture(name), ClipFileType::video), info);
        // Checked after loadVideoInfo and before loadResolution, so only runs from the info lookup
        // count.
        QCOMPARE(ffprobeRan(), probed);
        QCOMPARE(MediaInfoLoader::loadResolution(fixture(name), ClipFileType::video), resolution);
    }

    // In-process reading finds the 25 rate, so the probe's 30/1 is ignored; its 3725.5 s fills the
    // duration as "01:02:05", and its timecode fills the timecode. Resolution falls back to the
    // probe for a sound-only file and for junk.
    void ffprobeFillsOnlyTheGaps()
    {
        // An elementary stream has a frame rate but no duration.
        fakeFFprobe("30/1,3725.5\\n01:00:00:00\\n");
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture("elementary.h264"), ClipFileType::video),
                 (VideoInfo{"25", "01:02:05", "01:00:00:00"}));
        QVERIFY(ffprobeRan());
        fakeFFprobe("1920,1080\\n");
        QCOMPARE(MediaInfoLoader::loadResolution(fixture("soundonly.mov"), ClipFileType::video), QStringLiteral("1920x1080"));
        QCOMPARE(MediaInfoLoader::loadResolution(fixture("junk.mov"), ClipFileType::video), QStringLiteral("1920x1080"));
    }

    // ffprobe runs on the same library: it prints the same guess as the rate, which stays
    // no rate; a rate it does know fills the gap.
    void ffprobeRepeatsNoGuessedRate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<VideoInfo>("info");
        // The probe's 600/1 matches the MOV time scale and 90000/1 the transport-stream clock, so
        // both are treated as guesses and stay empty; a different rate, 30/1, is taken.
        QTest::newRow("MOV time scale") << "emptytrack.mov" << QByteArray("600/1,0.000000\\n") << VideoInfo{"", "00:00:00", ""};
        QTest::newRow("MPEG-TS clock") << "novideo.ts" << QByteArray("90000/1,2.011433\\n\\n90000/1,2.011433\\n")
                                       << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("another rate") << "emptytrack.mov" << QByteArray("30/1,0.000000\\n") << VideoInfo{"30", "00:00:00", ""};
    }
    void ffprobeRepeatsNoGuessedRate()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, output);
        QFETCH(VideoInfo, info);
        fakeFFprobe(output);
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture(name), ClipFileType::video), info);
        QVERIFY(ffprobeRan());
    }

    void realFFprobeOnATrackWithoutSamples()
    {
        if (ToolRunner::firstExisting(FFmpegThumbnailGenerator::ffprobeCandidates()).isEmpty())
            QSKIP("ffprobe is not installed at one of its fixed paths");
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture("emptytrack.mov"), ClipFileType::video), (VideoInfo{"", "00:00:00", ""}));
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture("novideo.ts"), ClipFileType::video), (VideoInfo{"", "00:00:02", ""}));
    }

    // Sample tables that claim millions of samples in a few kilobytes make a demuxer index them
    // all before it reads a byte of media, so no deadline fires. Such a file gets no facts and
    // no picture, in well under a second and without the memory.
    void impossibleSampleCountsCostLittle_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QuickTimeFixtures::Track claimed;
        claimed.samples = 50'000'000;
        QTest::newRow("fifty million samples in one track") << QuickTimeFixtures::movie({claimed});
        QuickTimeFixtures::Track several;
        several.samples = 6'000'000;
        QTest::newRow("six million samples in each of eight tracks") << QuickTimeFixtures::movie(QList<QuickTimeFixtures::Track>(8, several));
        QTest::newRow("a fragment run of fifty million samples") << QuickTimeFixtures::fragmented(50'000'000);
        // Each sample has its byte; the edits play the track again and again.
        QuickTimeFixtures::Track replayed;
        replayed.samples = 20'000;
        replayed.edits = 2'000;
        QTest::newRow("twenty thousand samples played by two thousand edits") << QuickTimeFixtures::movie({replayed}, 20'000);
    }
    // All three lookups run on the same file inside one measurement, so the time and memory bounds
    // cover the whole fallback chain.
    void impossibleSampleCountsCostLittle()
    {
        QFETCH(QByteArray, bytes);
        const QString file = m_tree.write(QStringLiteral("hostile/%1.mov").arg(QTest::currentDataTag()), bytes);
        const QString name = QFileInfo(file).fileName();
        LogCapture log;
        PeakMemory memory;
        // Without a measurable peak resident size the memory bound cannot be checked, so the row
        // is skipped rather than passed.
        if (!memory.start())
            QSKIP("the peak resident size cannot be measured here");
        ProcessorClock clock;
        clock.start();
        QCOMPARE(MediaInfoLoader::loadResolution(file, ClipFileType::video), QString());
        QCOMPARE(MediaInfoLoader::loadVideoInfo(file, ClipFileType::video), VideoInfo());
        QVERIFY(MediaInfoLoader::loadThumbnail(file, ClipFileType::video).isNull());
        const qint64 elapsed = clock.elapsed();
        const qint64 growth = memory.growth();
        qInfo("%s: %lld ms, peak resident size grew by %lld KiB", qPrintable(name), elapsed, growth / 1024);
        // Together the three calls must stay under 1000 ms and grow the peak resident size by less
        // than 32 MiB.
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed) + QStringLiteral(" ms")));
        QVERIFY2(growth < 32 * 1024 * 1024, qPrintable(QString::number(growth / 1024) + QStringLiteral(" KiB")));
        // The whole fallback chain was tried, and refused the file.
        const QStringList lines = log.lines();
        // Exactly four log lines: the file is first judged unreadable, then the three fallbacks
        // each fail, in this order.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("[MOV] isReadable: false \u2014 ") + name);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[MOV] AVAssetReader fallback failed: ")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("[MOV] QuickLook fallback failed: ")));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("[MOV] ffmpeg fallback failed: ")));
    }

    void realFFprobeOnASubSecondClip()
    {
        if (ToolRunner::firstExisting(FFmpegThumbnailGenerator::ffprobeCandidates()).isEmpty())
            QSKIP("ffprobe is not installed at one of its fixed paths");
        // The clip's own duration is too short to show; ffprobe's whole seconds fill the gap.
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture("half.mov"), ClipFileType::video), (VideoInfo{"25", "00:00:00", ""}));
    }

    // The summary is the rate in kHz with trailing zeros dropped (44100 gives "44.1kHz"), a bit
    // depth only for PCM (MP3, AAC and ALAC show none), then the channel count. For bext.wav a
    // time reference of 172800000 samples at 48000 Hz is 3600 s, shown as "01:00:00" with no
    // frames.
    void audio_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<VideoInfo>("info");
        QTest::newRow("48 kHz PCM WAV") << "48k.wav" << "48kHz 16-bit 2ch" << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("44.1 kHz PCM WAV") << "44k.WAV" << "44.1kHz 16-bit 2ch" << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("Broadcast Wave timecode")
            << "bext.wav" << "48kHz 24-bit 2ch" << VideoInfo{"", "00:00:02", "01:00:00"};
        QTest::newRow("24-bit AIFF") << "24bit.aiff" << "48kHz 24-bit 2ch" << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("MP3 has no bit depth") << "song.mp3" << "44.1kHz 2ch" << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("AAC") << "aac.m4a" << "48kHz 2ch" << VideoInfo{"", "00:00:02", ""};
        QTest::newRow("ALAC") << "alac.m4a" << "44.1kHz 2ch" << VideoInfo{"", "00:00:02", ""};
        // Half a second shows no duration, as with half.mov.
        QTest::newRow("8 kHz mono, half a second") << "tiny.wav" << "8kHz 16-bit 1ch" << VideoInfo{};
        QTest::newRow("not media") << "junk.mov" << "" << VideoInfo{};
    }
    void audio()
    {
        QFETCH(QString, name);
        QFETCH(QString, summary);
        QFETCH(VideoInfo, info);
        // The fake would supply a rate and a 99 s duration; their absence from every expected
        // info, plus the final check, shows the probe is never run for audio.
        fakeFFprobe("25/1,99\\n");
        QCOMPARE(MediaInfoLoader::loadResolution(fixture(name), ClipFileType::audio), summary);
        QCOMPARE(MediaInfoLoader::loadVideoInfo(fixture(name), ClipFileType::audio), info);
        QVERIFY(!ffprobeRan()); // never for audio
    }

    void images()
    {
        QCOMPARE(MediaInfoLoader::loadResolution(fixture("still.jpg"), ClipFileType::image), QStringLiteral("640x480"));
        QCOMPARE(MediaInfoLoader::loadResolution(fixture("junk.mov"), ClipFileType::image), QString());
        // Nothing is read for an image's frame rate, duration and timecode.
        QCOMPARE(MediaInfoLoader::loadVideoInfo(m_tree.path("nowhere.jpg"), ClipFileType::image), VideoInfo());
    }

    // facts classifies each path itself, so one call covers every file kind. Six copies of the
    // seven paths run on six threads, with the fake probe active throughout.
    void parallelCallsAgreeWithSerialOnes()
    {
        fakeFFprobe("");
        QStringList paths;
        for (const char *name : {"timecode.mov", "timecode.mxf", "rotated.mp4", "bext.wav", "24bit.aiff", "alac.m4a", "still.jpg"})
            paths << fixture(QString::fromLatin1(name));
        auto facts = [](const QString &path) {
            const ClipFileType kind = ClipFileType::classify(path);
            const VideoInfo info = MediaInfoLoader::loadVideoInfo(path, kind);
            return QStringList{MediaInfoLoader::loadResolution(path, kind), info.fps, info.duration, info.timecode};
        };
        QList<QStringList> serial;
        for (const QString &path : paths)
            serial << facts(path);
        QStringList many;
        for (int i = 0; i < 6; ++i)
            many += paths;
        QThreadPool pool;
        pool.setMaxThreadCount(6);
        // blockingMapped keeps input order, so parallel[i] belongs to many[i], whose serial result
        // is at i modulo the number of paths.
        const QList<QStringList> parallel = QtConcurrent::blockingMapped<QList<QStringList>>(&pool, many, facts);
        for (qsizetype i = 0; i < many.size(); ++i)
            QCOMPARE(parallel.at(i), serial.at(i % paths.size()));
    }
};

// Runs the private slots in declaration order, with initTestCase first and cleanup after each; the
// moc include is needed for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestMediaInfoLoader)
#include "tst_MediaInfoLoader.moc"
