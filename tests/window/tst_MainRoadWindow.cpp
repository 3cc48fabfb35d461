// The main road driven as a user drives the window: a card of real media opened from the empty
// clip panel, "Select all", a prefix typed and applied, "Rename Files on Disk", and the names and
// the report on disk afterwards.

#include "ClipStore.h"
#include "ContentView.h"
#include "DropPanel.h"
#include "OutputPanel.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a ClipFile holding only the file size, so the size text matches what the rename report
// writes for the same file.
QString sizeText(const QString &path)
{
    ClipFile clip;
    clip.fileSize = QFileInfo(path).size();
    return clip.formattedSize();
}

// Clicks the centre of the widget with this object name, after checking it exists and is shown; a
// failure message carries the name.
void click(ContentView &view, const QString &objectName)
{
    QWidget *widget = WidgetHelpers::findByName(&view, objectName);
    QVERIFY2(widget && WidgetHelpers::isShownIn(widget, &view), qPrintable(objectName));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

class MainRoadWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void openTagRenameAndReport()
    {
        // The media fixtures are made with ffmpeg, so the test needs it present.
        PLIVONDO_REQUIRE_FFMPEG();
        TempTree tree;
        const QString card = tree.mkdir(QStringLiteral("Card_A"));
        const QString movie = card + QStringLiteral("/tc.mov");
        const QString sound = card + QStringLiteral("/plain.wav");
        const QString still = card + QStringLiteral("/still.jpg");
        // A two-second 320 × 180 movie with timecode 01:00:00:00, a one-second mono 48 kHz WAV
        // file and a 640 × 480 still image: the values the report rows below spell out.
        QVERIFY(MediaFixtures::videoClip(movie, 2.0, 320, 180, {"-timecode", "01:00:00:00"}));
        QVERIFY(MediaFixtures::wavFile(sound, 1.0, 48000, {"-ac", "1"}));
        QVERIFY(MediaFixtures::stillImage(still, 640, 480));
        // The bytes and sizes are taken before the rename so they can be compared with the renamed
        // files and the report.
        const QByteArray movieBytes = TempTree::read(movie);
        const QString movieSize = sizeText(movie);
        const QString soundSize = sizeText(sound);
        const QString stillSize = sizeText(still);

        ContentView view;
        // Replaces the open panel with a stub that returns the card at once, so the click on the
        // empty drop panel loads it without showing a dialog.
        view.setOpenPanelRunner([card](QWidget *) { return QStringList{card}; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        // The spy is attached before the click so the loadFinished emitted by the load it starts
        // is caught.
        QSignalSpy loaded(view.store(), &ClipStore::loadFinished);
        // A click on the empty clip panel opens the open panel, which picks the card.
        QTest::mouseClick(view.dropPanel(), Qt::LeftButton, Qt::NoModifier, view.dropPanel()->rect().center());
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(view.store()->clips().size(), 3);

        click(view, QStringLiteral("selectAllButton"));
        auto *prefix = WidgetHelpers::findByName<QLineEdit>(&view, QStringLiteral("prefixField"));
        QTest::mouseClick(prefix, Qt::LeftButton);
        QTest::keyClicks(prefix, QStringLiteral("DAY2"));
        click(view, QStringLiteral("applyPrefixButton"));
        // The title reports the count of pending files after an em dash; once all three show, the
        // prefix has been applied to every selected clip.
        QTRY_COMPARE_WITH_TIMEOUT(view.outputPanelView()->title()->text(), QStringLiteral("Output \u2014 3 files"), Waits::hangMs);
        click(view, QStringLiteral("renameButton"));

        // The report may appear after renaming ends, so both conditions are awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(!view.store()->isRenaming(), Waits::hangMs);
        // The report name is the card folder's name, an underscore, today's date as yyyy-MM-dd,
        // then ".csv".
        const QString report = QStringLiteral("Card_A_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral(".csv");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(card + QLatin1Char('/') + report), Waits::hangMs);
        // Hidden files are listed too, so any extra file left in the card folder would fail the
        // comparison; names are in name order.
        QCOMPARE(QDir(card).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"Card_A_" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".csv",
                              "DAY2_plain.wav", "DAY2_still.jpg", "DAY2_tc.mov"}));
        QCOMPARE(TempTree::read(card + QStringLiteral("/DAY2_tc.mov")), movieBytes);
        // One header row, then one row per file in new-name order; the fields a file lacks stay
        // empty.
        const QByteArray expected =
            "New Name,Original Name,Resolution,FPS,Duration,Timecode,Color Profile,Color Primaries,Lens,"
            "Camera Model,File Size,Extension\n"
            "DAY2_plain.wav,plain.wav,48kHz 16-bit 1ch,,00:00:01,,,,,," + soundSize.toUtf8() + ",wav\n"
            "DAY2_still.jpg,still.jpg,640x480,,,,,,,," + stillSize.toUtf8() + ",jpg\n"
            "DAY2_tc.mov,tc.mov,320x180,25,00:00:02,01:00:00:00,,,,," + movieSize.toUtf8() + ",mov\n";
        QCOMPARE(TempTree::read(card + QLatin1Char('/') + report), expected);
        // Everything renamed has left the list and the output panel.
        QVERIFY(view.store()->clips().isEmpty());
        // With nothing left pending, the title drops its count.
        QCOMPARE(view.outputPanelView()->title()->text(), QStringLiteral("Output"));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(MainRoadWindowTest)
#include "tst_MainRoadWindow.moc"
