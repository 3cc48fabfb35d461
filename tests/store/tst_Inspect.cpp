/*
 * Tests file inspection and folder import against a small card of generated media: videos with and
 * without camera sidecars, Broadcast Wave recordings, a plain WAV and a still. initTestCase builds
 * that card once, and every later test reads it through f(). expected() is the shared table of
 * what each file should carry, and texts() flattens an Inspection or a ClipFile into the same
 * eight columns so both can be compared against it. cleanup clears the import hook after each test
 * so a hold set by one test never reaches the next. LogCapture checks when the thumbnail pipeline
 * runs and the order of its lines.
 */
#include "ClipStore.h"

#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

// A camera sidecar with every field the inspection takes, and a start timecode of 19:57:30:17.
QByteArray sidecar(const QByteArray &camera)
{
    // Only the camera model varies between sidecars, so every sidecar gives the same gamma,
    // primaries and lens as the last three entries of sonyColour.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
           "<LtcChangeTable tcFps=\"25\"><LtcChange frameCount=\"0\" value=\"17305719\" status=\"increment\"/>"
           "</LtcChangeTable>"
           "<Device manufacturer=\"Sony\" modelName=\""
           + camera
           + "\"/><Lens modelName=\"FE 24-70mm F2.8 GM\"/>"
             "<AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">"
             "<Item name=\"CaptureGammaEquation\" value=\"s-log3-cine\"/>"
             "<Item name=\"CaptureColorPrimaries\" value=\"s-gamut3-cine\"/>"
             "</Group></AcquisitionRecord></NonRealTimeMeta>";
}

// The column order here must match the string lists in expected().
QStringList texts(const ClipStore::Inspection &i)
{
    return {i.resolution, i.fps, i.duration, i.timecodeStart, i.colorProfile, i.colorPrimaries, i.cameraModel, i.lensInfo};
}

QStringList texts(const ClipFile &c)
{
    return {c.resolution, c.fps, c.duration, c.timecodeStart, c.colorProfile, c.colorPrimaries, c.cameraModel, c.lensInfo};
}

// Marks a column the file is expected to leave empty.
const QString e;
const QStringList sonyColour = {"s-log3-cine", "s-gamut3-cine", "ILME-FX6V", "FE 24-70mm F2.8 GM"};

} // namespace

class TestInspect : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;
    // Only valid after initTestCase has created the tree.
    QString f(const QString &name) const { return tree->path(QStringLiteral("Card/") + name); }

    // What each file of the card is expected to carry, in import order.
    QList<QPair<QString, QStringList>> expected() const
    {
        // The row order is the order in which the clips are imported, and importOfAMixedFolder
        // indexes the clips by it: 0 is C0001.MP4, 1 is bwf.wav and 3 is photo.jpg. cam.wav shows
        // that the sidecar camera "Sound Devices" replaces the Broadcast Wave originator "Zoom
        // F8". Audio timecode has no frames column, and its value comes from 172800000 samples /
        // 48000 Hz = 3600 s.
        return {
            {"C0001.MP4", QStringList{"320x180", "25", "00:00:02", "19:57:30:17"} + sonyColour},
            {"bwf.wav", {"48kHz 16-bit 1ch", e, "00:00:01", "01:00:00", e, e, "Zoom F8", e}},
            {"cam.wav", QStringList{"48kHz 16-bit 1ch", e, "00:00:01", "01:00:00", "s-log3-cine", "s-gamut3-cine",
                                    "Sound Devices", "FE 24-70mm F2.8 GM"}},
            {"photo.jpg", {"640x480", e, e, e, e, e, e, e}},
            {"plain.wav", {"48kHz 16-bit 1ch", e, "00:00:01", e, e, e, e, e}},
            {"tc.mov", QStringList{"320x180", "25", "00:00:02", "01:00:00:00"} + sonyColour},
        };
    }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        tree = std::make_unique<TempTree>();
        tree->mkdir("Card");
        // Media timecode and a sidecar with another one: the media's wins.
        QVERIFY(MediaFixtures::videoClip(f("tc.mov"), 2.0, 320, 180, {"-timecode", "01:00:00:00"}));
        // A sidecar named after the clip's base name, beside tc.mov, supplies the colour, camera
        // and lens, but not the timecode.
        tree->write("Card/tc.xml", sidecar("ILME-FX6V"));
        // No media timecode: the sidecar's ("<base>M01.xml").
        QVERIFY(MediaFixtures::videoClip(f("C0001.MP4"), 2.0));
        tree->write("Card/C0001M01.xml", sidecar("ILME-FX6V"));
        // Broadcast Wave originator, alone and beside a sidecar camera.
        const QStringList bext = {"-ac", "1", "-write_bext", "1", "-metadata", "originator=Zoom F8",
                                 "-metadata", "time_reference=172800000"}; // one hour in
        // bwf.wav and cam.wav get identical originator and time reference chunks; only cam.wav
        // also gets a sidecar.
        QVERIFY(MediaFixtures::wavFile(f("bwf.wav"), 1.0, 48000, bext));
        QVERIFY(MediaFixtures::wavFile(f("cam.wav"), 1.0, 48000, bext));
        tree->write("Card/cam.xml", sidecar("Sound Devices"));
        // Without a bext chunk, plain.wav is expected to have no timecode or camera.
        QVERIFY(MediaFixtures::wavFile(f("plain.wav"), 1.0, 48000, {"-ac", "1"}));
        QVERIFY(MediaFixtures::stillImage(f("photo.jpg"), 640, 480));
    }

    // Resets the hook set by eachFilesThumbnailLinesStandTogetherInImportOrder so that later
    // imports do not block on its semaphore.
    void cleanup() { ClipStore::setImportFileHookForTesting({}); }

    void textsOfEachKind()
    {
        for (const auto &[name, want] : expected()) {
            // Passing false asks for no thumbnail, so every thumbnail must be null.
            const ClipStore::Inspection got = ClipStore::inspectFile(f(name), ClipFileType::classify(name), false);
            QCOMPARE(texts(got), want);
            QVERIFY(got.thumbnail.isNull());
        }
    }

    void aVideoWithoutSidecarHasNoColourOrCamera()
    {
        TempTree other;
        // The copy goes into a folder without tc.xml, so only what the media itself holds remains;
        // its own timecode is still read.
        QVERIFY(QFile::copy(f("tc.mov"), other.path("tc.mov")));
        const ClipStore::Inspection got = ClipStore::inspectFile(other.path("tc.mov"), ClipFileType::video, false);
        QCOMPARE(texts(got), (QStringList{"320x180", "25", "00:00:02", "01:00:00:00", e, e, e, e}));
    }

    // A recorder that leaves memory after the originator's terminator: the camera model, and
    // so the report, gets the name alone, without NULs or replacement characters.
    void recorderLeftoversStayOutOfTheCameraModel()
    {
        TempTree other;
        const QString file = other.path("take.wav");
        QVERIFY(QFile::copy(f("bwf.wav"), file));
        QFile wav(file);
        QVERIFY(wav.open(QIODevice::ReadWrite));
        const qint64 bext = wav.readAll().indexOf("bext");
        QVERIFY(bext > 0);
        // Skips the 8-byte chunk ID and size, then the 256-byte Description field of the standard
        // bext layout. This lands on the 32-byte Originator field.
        QVERIFY(wav.seek(bext + 8 + 256));
        // The 24 bytes are the name, a NUL, '#', a NUL and four stray bytes, all inside the
        // Originator field. The time reference comes later in the chunk and is left untouched.
        QCOMPARE(wav.write(QByteArray("MixPre-6 II Demo\0#\0\x9c\xe0\xfe\xbf", 24)), qint64(24));
        wav.close();
        const ClipStore::Inspection got = ClipStore::inspectFile(file, ClipFileType::audio, false);
        QCOMPARE(got.cameraModel, QStringLiteral("MixPre-6 II Demo"));
        QCOMPARE(got.timecodeStart, QStringLiteral("01:00:00")); // the rest of the chunk still counts
    }

    void thumbnailOnlyWhenWanted()
    {
        LogCapture log;
        // Without a thumbnail request, nothing should be logged.
        QVERIFY(ClipStore::inspectFile(f("tc.mov"), ClipFileType::video, false).thumbnail.isNull());
        QVERIFY(log.lines().isEmpty()); // the pipeline never ran
        const QImage image = ClipStore::inspectFile(f("tc.mov"), ClipFileType::video, true).thumbnail;
        // The frame is returned at the clip's own 320x180 size.
        QCOMPARE(image.size(), QSize(320, 180));
        QCOMPARE(log.lines(), QStringList{"[MOV] isReadable: true \u2014 tc.mov"});
    }

    // The import inspects files side by side: the same files at once on many threads give
    // what they give one at a time.
    void inspectionIsReentrant()
    {
        // 4 rounds of the 6 files make 24 inspections. Entry i expects row i % 6, and its
        // thumbnail must equal the one from the first round.
        QStringList files;
        for (int round = 0; round < 4; ++round)
            for (const auto &entry : expected())
                files << f(entry.first);
        QThreadPool pool;
        // Eight threads ensure the same file is inspected concurrently on several of them.
        pool.setMaxThreadCount(8);
        const QList<ClipStore::Inspection> results = QtConcurrent::blockingMapped(&pool, files, [](const QString &file) {
            return ClipStore::inspectFile(file, ClipFileType::classify(file), true);
        });
        const auto all = expected();
        for (int i = 0; i < files.size(); ++i) {
            const auto &want = all[i % all.size()];
            QCOMPARE(texts(results[i]), want.second);
            QVERIFY2(!results[i].thumbnail.isNull(), qPrintable(want.first));
            QCOMPARE(results[i].thumbnail, results[i % all.size()].thumbnail);
        }
    }

    void importOfAMixedFolder()
    {
        LogCapture log;
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree->path("Card")}, false);
        QVERIFY(loaded.wait(Waits::hangMs));
        const QList<ClipFile> clips = store.clips();
        const auto want = expected();
        QCOMPARE(clips.size(), want.size());
        // Sums the decoded size of each thumbnail; the store's own byteCount must stay at or under
        // a tenth of that.
        qsizetype pixelBytes = 0;
        for (int i = 0; i < clips.size(); ++i) {
            QCOMPARE(clips[i].originalName, want[i].first);
            QCOMPARE(texts(clips[i]), want[i].second);
            const QImage thumbnail = store.thumbnails().value(clips[i].id);
            QVERIFY2(!thumbnail.isNull(), qPrintable(clips[i].originalName));
            QVERIFY(thumbnail.width() <= 640 && thumbnail.height() <= 360);
            pixelBytes += thumbnail.sizeInBytes();
        }
        // The window keeps them compact: a tenth of their pixels at the most.
        QVERIFY2(store.thumbnails().byteCount() * 10 <= pixelBytes,
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(store.thumbnails().byteCount()).arg(pixelBytes)));
        // Stills and waveforms fill the 640x360 canvas; frames are at most 320x180.
        QCOMPARE(store.thumbnails().value(clips[3].id).size(), QSize(640, 360));
        QCOMPARE(store.thumbnails().value(clips[1].id).size(), QSize(640, 360));
        QCOMPARE(store.thumbnails().value(clips[0].id).size(), QSize(320, 180));
        // tc.mov and C0001.MP4 each log one readability line; the WAVs and the still log none.
        QCOMPARE(log.linesStartingWith("[").size(), 2); // one readability line per video
    }

    void eachFilesThumbnailLinesStandTogetherInImportOrder()
    {
        // Movies no reader opens: each goes through the whole fallback chain, whose failure
        // lines do not name the file. The first one is held until the others are through.
        TempTree junk;
        const QStringList files = {"A.mov", "B.mov", "C.mov", "D.mov"};
        for (const QString &name : files)
            junk.write(QStringLiteral("Card/") + name, QByteArray(4096, 'x'));
        // Shared pointers keep the semaphore and counter alive for as long as any copy of the hook
        // exists.
        auto release = std::make_shared<QSemaphore>();
        auto started = std::make_shared<std::atomic<int>>(0);
        const QString first = junk.path(QStringLiteral("Card/A.mov"));
        // Runs once per imported file; A.mov stays blocked here until release() is called.
        ClipStore::setImportFileHookForTesting([release, started, first](const QString &path, bool) {
            ++*started;
            if (path == first)
                release->acquire();
        });
        LogCapture log;
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({junk.path(QStringLiteral("Card"))}, false);
        // Once all four hooks have started, B, C and D can go ahead while A is held. The 300 ms
        // wait then gives their lines time to appear before A resumes.
        QTRY_COMPARE_WITH_TIMEOUT(started->load(), int(files.size()), Waits::hangMs);
        QTest::qWait(300);
        release->release();
        QVERIFY(loaded.wait(Waits::hangMs));

        QStringList want;
        const QStringList lines = log.lines();
        // Expects four lines per file, grouped by file in the A to D order. Because A finished
        // last, grouping in this order means each file's lines are written together in import
        // order.
        for (const QString &name : files) {
            want.append(QStringLiteral("[MOV] isReadable: false \u2014 ") + name);
            want.append(QStringLiteral("[MOV] AVAssetReader fallback failed: "));
            want.append(QStringLiteral("[MOV] QuickLook fallback failed: "));
            want.append(QStringLiteral("[MOV] ffmpeg fallback failed: "));
        }
        QCOMPARE(lines.size(), want.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(want[i]), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void autoModeImportMakesNoThumbnails()
    {
        LogCapture log;
        ClipStore store;
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        // Passing true selects auto mode, which should create no thumbnails and log nothing while
        // still filling in every text column.
        store.importURLs({tree->path("Card")}, true);
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(store.clips().size(), expected().size());
        QVERIFY(store.thumbnails().isEmpty());
        QVERIFY(log.lines().isEmpty());
        // The texts are all there all the same.
        QCOMPARE(texts(store.clips().last()), expected().last().second);
    }
};

QTEST_MAIN(TestInspect)
#include "tst_Inspect.moc"
