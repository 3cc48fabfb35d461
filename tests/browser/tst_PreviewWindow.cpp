/*
 * Exercises the shared preview coordinator and its window against real media files. A large still,
 * an H.264 clip and a WAV are built once in initTestCase inside a temporary tree that lasts as
 * long as the test object. Each test calls show() on the one process-wide coordinator and then
 * inspects the panel it returns, so list and index state carry from test to test. For that reason
 * most tests hide or close the panel before they end. The checks cover index clamping, paging with
 * the arrow keys, decoding the still away from the GUI thread under a stall watchdog, stopping
 * playback on close, refusing anything but regular files, and leaving playback running when the
 * process exits.
 */
#include "PreviewWindow.h"
#include "QuickLookPreviewCoordinator.h"
#include "support/MediaFixtures.h"
#include "support/StallWatchdog.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QKeyEvent>
#include <QMediaPlayer>
#include <QTest>
#include <QWindow>

#include <sys/stat.h>

class PreviewWindowTest : public QObject
{
    Q_OBJECT

    TempTree tree;
    QString still, video, sound;

    // Returns the shared instance, so every test drives the same coordinator and starts from
    // whatever list and index the previous test left.
    static QuickLookPreviewCoordinator &coordinator() { return QuickLookPreviewCoordinator::shared(); }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        still = tree.path(QStringLiteral("IMG_0001.jpg"));
        // 10200 by 6800 is exactly 3:2, which lets stillIsDecodedOffTheGuiThread predict the
        // decoded size as decodeEdge by decodeEdge * 2 / 3.
        QVERIFY(MediaFixtures::stillImage(still, 10200, 6800));
        video = tree.path(QStringLiteral("A001C001.mp4"));
        QVERIFY(MediaFixtures::videoClip(video, 4, 640, 360, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
        sound = tree.path(QStringLiteral("SOUND_01.wav"));
        QVERIFY(MediaFixtures::wavFile(sound, 4));
    }

    void listAndIndex_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("one file") << 1 << 0 << 0;
        // The index is clamped into the list: 7 in a list of 3 shows the last item (2), and -2
        // shows the first (0).
        QTest::newRow("index past the end") << 3 << 7 << 2;
        QTest::newRow("negative index") << 3 << -2 << 0;
        QTest::newRow("in the list") << 3 << 1 << 1;
    }
    void listAndIndex()
    {
        QFETCH(int, files);
        QFETCH(int, index);
        QFETCH(int, shown);
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths.append(tree.path(QStringLiteral("missing%1.mov").arg(i)));
        coordinator().show(paths, index);
        QCOMPARE(coordinator().previewURLs(), paths);
        QCOMPARE(coordinator().currentIndex(), shown);
        QCOMPARE(coordinator().numberOfPreviewItems(), files);
        QCOMPARE(coordinator().previewItemAt(shown), std::optional<QString>(paths[shown]));
        // One past the end and -1 both give nullopt: unlike show(), previewItemAt does not clamp.
        QVERIFY(!coordinator().previewItemAt(files));
        QVERIFY(!coordinator().previewItemAt(-1));
        QVERIFY(coordinator().panel()->isVisible());
        QCOMPARE(coordinator().panel()->path(), paths[shown]);

        // An empty list changes nothing: not the list, not what the window shows.
        coordinator().show({}, 0);
        QCOMPARE(coordinator().previewURLs(), paths);
        QCOMPARE(coordinator().panel()->path(), paths[shown]);
        coordinator().panel()->hide();
    }

    void arrowKeysPageThroughTheList()
    {
        const QStringList paths = {still, video, sound};
        coordinator().show(paths, 1);
        PreviewWindow *panel = coordinator().panel();
        QTest::keyClick(panel, Qt::Key_Right);
        // Right from index 1 of 3 reaches the last item; the next Right must leave it there rather
        // than wrap to the start.
        QCOMPARE(coordinator().currentIndex(), 2);
        QCOMPARE(panel->path(), sound);
        QTest::keyClick(panel, Qt::Key_Right);
        QCOMPARE(coordinator().currentIndex(), 2);
        QTest::keyClick(panel, Qt::Key_Left);
        // Two Left presses from index 2 reach index 0, the still.
        QTest::keyClick(panel, Qt::Key_Left);
        QCOMPARE(panel->path(), still);
        // Escape hides the panel rather than only clearing it.
        QTest::keyClick(panel, Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
    }

    void stillIsDecodedOffTheGuiThread()
    {
        StallWatchdog watchdog;
        // The watchdog runs across show() and the decode so that it records the longest stretch
        // the GUI thread was busy; that figure is checked at the end.
        watchdog.start();
        coordinator().show({still}, 0);
        PreviewWindow *panel = coordinator().panel();
        // Checked right after show() returns: the panel is still loading, so the decode did not
        // happen inside the call.
        QCOMPARE(panel->content(), PreviewWindow::Content::loading);
        QVERIFY(StallWatchdog::turnUntil([&] { return panel->content() == PreviewWindow::Content::still; }, Waits::hangMs));
        watchdog.stop();
        // The 10200 by 6800 source is scaled so its long edge equals decodeEdge; 6800 / 10200 =
        // 2/3 gives the short edge.
        QCOMPARE(panel->picture().size(), QSize(PreviewWindow::decodeEdge, PreviewWindow::decodeEdge * 2 / 3));
        QCOMPARE(panel->windowTitle(), QStringLiteral("IMG_0001.jpg"));
        // A name is shown as it is, whatever it holds.
        coordinator().show({tree.path(QStringLiteral("take[*]\n2.mov"))}, 0);
        QVERIFY(panel->windowHandle());
        // Qt treats [*] in a widget title as the modified-marker placeholder, yet the platform
        // title still shows it, and the line break has become a space.
        QCOMPARE(panel->windowHandle()->title(), QStringLiteral("take[*] 2.mov"));
        // That .mov path does not exist, so the player is given no source.
        QVERIFY(panel->player()->source().isEmpty());
        QVERIFY2(watchdog.largestBusyMs() < StallWatchdog::testBoundMs, qPrintable(watchdog.busiestGap()));
        panel->hide();
    }

    void playbackStopsWhenTheWindowHides_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("video") << "A001C001.mp4";
        QTest::newRow("sound") << "SOUND_01.wav";
    }
    void playbackStopsWhenTheWindowHides()
    {
        QFETCH(QString, file);
        coordinator().show({tree.path(file)}, 0);
        PreviewWindow *panel = coordinator().panel();
        // Waiting for player content, then the playing state, then a position past zero ensures
        // the close below interrupts real playback.
        QTRY_COMPARE_WITH_TIMEOUT(panel->content(), PreviewWindow::Content::player, Waits::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel->player()->playbackState(), QMediaPlayer::PlayingState, Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(panel->player()->position() > 0, Waits::hangMs);
        panel->close();
        QVERIFY(!panel->isVisible());
        // Both the stop and the cleared source are already visible right after close() returns.
        QCOMPARE(panel->player()->playbackState(), QMediaPlayer::StoppedState);
        QVERIFY(panel->player()->source().isEmpty());
        // The 200 ms wait lets queued player events arrive, to show that nothing restarts playback
        // after the close.
        QTest::qWait(200);
        QCOMPARE(panel->player()->playbackState(), QMediaPlayer::StoppedState);
    }

    void nothingButRegularFilesIsOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing") << "missing";
    }
    void nothingButRegularFilesIsOpened()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == QLatin1String("fifo")) {
            path = tree.path(QStringLiteral("pipe.mov"));
            // Opening a FIFO for reading blocks until a writer appears, so this row only passes if
            // the file type is checked before any open.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = tree.mkdir(QStringLiteral("folder.jpg"));
        } else {
            path = tree.path(QStringLiteral("gone.mp4"));
        }
        coordinator().show({path}, 0);
        PreviewWindow *panel = coordinator().panel();
        // The window reports unavailable at once, with no loading state in between.
        QCOMPARE(panel->content(), PreviewWindow::Content::unavailable);
        QVERIFY(panel->player()->source().isEmpty());
        // The 100 ms wait gives any late asynchronous result time to arrive and replace the state.
        QTest::qWait(100);
        QCOMPARE(panel->content(), PreviewWindow::Content::unavailable);
        panel->hide();
    }

    void aFileNoPlayerOpensShowsNothingButItsName()
    {
        // 8192 bytes of one repeated letter under a .mov name: the name promises video but the
        // content is nothing any decoder recognises.
        const QString junk = tree.write(QStringLiteral("junk.mov"), QByteArray(8192, 'j'));
        coordinator().show({junk}, 0);
        PreviewWindow *panel = coordinator().panel();
        // No player is given it; the first frame is looked for off the GUI thread, in vain.
        QTRY_COMPARE_WITH_TIMEOUT(panel->content(), PreviewWindow::Content::unavailable, Waits::hangMs);
        QVERIFY(panel->picture().isNull());
        QVERIFY(panel->player()->source().isEmpty());
        QCOMPARE(panel->player()->playbackState(), QMediaPlayer::StoppedState);
        panel->hide();
    }

    // The last test leaves a video playing in the preview: the process must still end cleanly,
    // the window going before the application does.
    void leavesAVideoPlaying()
    {
        coordinator().show({video}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(coordinator().panel()->player()->playbackState(), QMediaPlayer::PlayingState, Waits::hangMs);
    }
};

// QtTest runs the private slots in the order they are declared, which is what makes
// leavesAVideoPlaying the last test.
QTEST_MAIN(PreviewWindowTest)
#include "tst_PreviewWindow.moc"
