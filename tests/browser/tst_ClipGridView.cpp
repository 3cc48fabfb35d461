/*
 * Drives ClipGridView through GridFixture, which shows the grid and records its taps, selections,
 * hover images, published frames and scroll anchor. The tests cover cards six to a row under
 * collapsible folder headers, a card dragged out through a stubbed dragRunner, the picture's
 * double click and context menu, hover scrubbing, and scroll restoration. The scrubbing tests read
 * frames of a real ten-second H.264 clip that initTestCase makes once with ffmpeg, compare them to
 * FrameGrabber's frames with difference(), and skip when ffmpeg is missing. The restoration tests
 * set the fixture's anchor before showing, then watch clipID, gridTopRow and gridReady.
 */
#include "ClipDragData.h"
#include "ClipGridView.h"
#include "ClipThumbView.h"
#include "FrameGrabber.h"
#include "QuickLookPreviewCoordinator.h"
#include "support/GridFixture.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDrag>
#include <QPointer>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// The mean difference of two frames per channel, 0 to 255.
double difference(const QImage &a, const QImage &b)
{
    // Both frames go to RGB32 and b is scaled to a's size, so frames of different sizes still
    // compare pixel by pixel.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double total = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The summed channel differences are divided by three per pixel: black against white gives 765
    // / 3 = 255, and identical frames give 0. The tests read a result under 3 as the same frame
    // and one over 10 as a different one.
    return total / (3.0 * x.width() * x.height());
}

} // namespace

class ClipGridViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> media;
    QString video;     // 10 s of 1080p H.264
    QString videoCopy; // the same frames under another name

private slots:
    void initTestCase()
    {
        // Without ffmpeg the paths stay empty, and each test that needs the clip skips through
        // PLIVONDO_REQUIRE_FFMPEG.
        media = std::make_unique<TempTree>();
        if (MediaFixtures::ffmpegPath().isEmpty())
            return;
        video = media->path(QStringLiteral("card/A/A1.mov"));
        media->mkdir(QStringLiteral("card/A"));
        // -g 25 caps the distance between keyframes at 25 frames.
        QVERIFY(MediaFixtures::videoClip(video, 10, 1920, 1080,
                                         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-preset", "ultrafast"}));
        // A byte-for-byte copy: a clip record pointed at it changes its path but not its picture.
        videoCopy = media->path(QStringLiteral("card/A/A2.mov"));
        QVERIFY(QFile::copy(video, videoCopy));
    }

    // --- layout ---

    void cardsSitSixToARowUnderTheirHeader()
    {
        // Seven clips in A and two in B, as the indices below use them: clips 0 to 6 are in A, and
        // 7 and 8 are in B.
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:7 B:2")));
        QVERIFY(f.show());
        const QRect header = *f.grid.headerRect(QStringLiteral("/card/A"));
        QList<QRect> cards;
        for (const ClipFile &clip : f.clips)
            cards.append(*f.grid.cardRect(clip.id));
        // Six equal cards across the width, four points apart, the seventh on the next row.
        for (int i = 1; i < 6; ++i) {
            QCOMPARE(cards[i].top(), cards[0].top());
            QCOMPARE(cards[i].size(), cards[0].size());
            // QRect's right() is left() + width() - 1, hence the + 1 before the gap.
            QCOMPARE(cards[i].left(), cards[i - 1].right() + 1 + ClipGridView::spacing);
        }
        // Card widths are whole points, so six cards and five gaps fit the viewport and leave
        // fewer than six points over, less than one per card.
        QVERIFY(cards[0].width() * 6 + 5 * ClipGridView::spacing <= f.viewport()->width());
        QVERIFY(cards[0].width() * 6 + 5 * ClipGridView::spacing > f.viewport()->width() - 6);
        QCOMPARE(cards[6].left(), cards[0].left());
        QCOMPARE(cards[6].top(), cards[0].bottom() + 1 + ClipGridView::spacing);
        // A short row's cards are as wide as any other.
        QCOMPARE(cards[7].size(), cards[0].size());
        QCOMPARE(cards[0].height(), ClipThumbView::height(cards[0].width()));
        QVERIFY(header.bottom() < cards[0].top());
        QVERIFY(*f.grid.headerRect(QStringLiteral("/card/B")) == QRect(header.left(), cards[6].bottom() + 1 + 4,
                                                                        header.width(), header.height()));

        // A collapsed folder keeps its header and loses its cards; the next folder moves up.
        f.click(f.onCollapseButton(QStringLiteral("/card/A")));
        QVERIFY(!f.grid.cardRect(f.clips[0].id));
        QCOMPARE(f.grid.headerRect(QStringLiteral("/card/A")), std::optional<QRect>(header));
        QCOMPARE(f.grid.headerRect(QStringLiteral("/card/B"))->top(), header.bottom() + 1 + ClipGridView::spacing);
        // A second click on the same button expands A again, and its seventh card returns to
        // exactly its old place.
        f.click(f.onCollapseButton(QStringLiteral("/card/A")));
        QCOMPARE(f.grid.cardRect(f.clips[6].id), std::optional<QRect>(cards[6]));
    }

    void resizingKeepsTheTopRow()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:60")));
        QVERIFY(f.show());
        // Clip 30 starts a row because 30 is a multiple of six, so its id is the top row's id.
        f.grid.scrollToRow(f.clips[30].id);
        QCOMPARE(f.grid.topRowID(), std::optional<QUuid>(f.clips[30].id));
        f.grid.resize(800, 500);
        // The viewport settles at the new width less the scroll bar before the top row is read.
        QTRY_COMPARE_WITH_TIMEOUT(f.viewport()->width(), 800 - f.grid.verticalScrollBar()->width(), Waits::hangMs);
        QCOMPARE(f.grid.topRowID(), std::optional<QUuid>(f.clips[30].id));
        // At 800 points each card is narrower than 140, so every row has moved, yet the same row
        // stays on top.
        QVERIFY(f.grid.cardRect(f.clips[0].id)->width() < 140);
    }

    // --- dragging a card out ---

    void cardDragOffersItsFileAsACopy()
    {
        TempTree tree;
        QList<ClipFile> list = GridFixture::makeClips(QStringLiteral("A:3"), tree.root());
        GridFixture f(list);
        QVERIFY(f.show());
        // Clips 0 and 2 are selected, and the drag starts from card 1, which is not.
        f.select({0, 2});
        QList<QUrl> urls;
        std::optional<QUuid> carriedClip;
        Qt::DropActions offered;
        std::optional<QUuid> duringDrag;
        bool hasPreview = false;
        QPointer<QMimeData> alive;
        // Stands in for running the drag: it records what the drag carries and the grid's state
        // while it lasts, then ends it as if the card were dropped nowhere.
        f.grid.dragRunner = [&](QDrag *drag, Qt::DropActions actions) {
            alive = drag->mimeData();
            urls = drag->mimeData()->urls();
            carriedClip = ClipDragData::clipOf(drag->mimeData());
            offered = actions;
            duringDrag = f.grid.frameStore().draggingClipID;
            hasPreview = !drag->pixmap().isNull();
            return Qt::IgnoreAction;
        };
        f.drag(f.onPicture(1), f.onPicture(1) + QPoint(40, 30));
        // An unselected card carries only its own file, whatever else is selected.
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(list[1].url)});
        QCOMPARE(carriedClip, std::optional<QUuid>(list[1].id));
        QVERIFY(hasPreview);
        QCOMPARE(offered, Qt::DropActions(Qt::CopyAction));
        QCOMPARE(duringDrag, std::optional<QUuid>(list[1].id));
        // draggingClipID is set while the drag runs and cleared once it returns.
        QVERIFY(!f.grid.frameStore().draggingClipID);
        // A drag is no click and no marquee.
        QVERIFY(f.taps.isEmpty());
        QVERIFY(f.shiftSelections.isEmpty());
        QVERIFY(!f.grid.isDragging());
        // The drag's data goes with the drag, later.
        QTRY_VERIFY_WITH_TIMEOUT(!alive, Waits::hangMs);
    }

    void dragPreviewCountsSelectedClips_data()
    {
        QTest::addColumn<bool>("cardSelected");
        QTest::addColumn<int>("selectedClips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stack");
        // An unselected card is labelled with its own name, extension dropped, even with four
        // other clips selected. A selected card among four shows the count as a stack, and a lone
        // selection shows its name.
        QTest::newRow("unselected card") << false << 4 << "A001C003" << false;
        QTest::newRow("one of four selected") << true << 4 << "4 clips" << true;
        QTest::newRow("the only one selected") << true << 1 << "A001C003" << false;
    }
    void dragPreviewCountsSelectedClips()
    {
        QFETCH(bool, cardSelected);
        QFETCH(int, selectedClips);
        QFETCH(QString, text);
        QFETCH(bool, stack);
        ClipFile clip = GridFixture::makeClips(QStringLiteral("A:1")).first();
        clip.originalName = QStringLiteral("A001C003.mov");
        const ClipGridView::DragLabel label = ClipGridView::dragPreviewLabel(clip, cardSelected, selectedClips);
        QCOMPARE(label.text, text);
        QCOMPARE(label.isStack, stack);
        QVERIFY(!ClipGridView::dragPreview(label, 1.0).isNull());
    }

    void dragPreviewLeavesOutIdsOfNoClip()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:3")));
        QVERIFY(f.show());
        // Two clips selected, and ids of clips that have gone.
        f.selected = f.ids({0, 1}) + QSet<QUuid>{QUuid::createUuid(), QUuid::createUuid()};
        f.grid.setSelectedIDs(f.selected);
        QImage preview;
        f.grid.dragRunner = [&](QDrag *drag, Qt::DropActions) {
            preview = drag->pixmap().toImage();
            return Qt::IgnoreAction;
        };
        f.drag(f.onPicture(0), f.onPicture(0) + QPoint(40, 0));
        const QImage expected = ClipGridView::dragPreview({QStringLiteral("2 clips"), true}, f.grid.devicePixelRatioF()).toImage();
        // The preview must match, pixel for pixel, the one drawn for two clips at the grid's
        // device pixel ratio.
        QCOMPARE(preview, expected);
    }

    // --- the picture's double click and menu ---

    void doubleClickOnThePicturePreviews()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:3")));
        QVERIFY(f.show());
        QuickLookPreviewCoordinator &preview = QuickLookPreviewCoordinator::shared();
        // A double click on the labels does not request a preview.
        f.doubleClick(f.onLabels(2));
        QVERIFY(preview.previewURLs() != QStringList{f.clips[2].url});
        f.doubleClick(f.onPicture(1));
        QCOMPARE(preview.previewURLs(), QStringList{f.clips[1].url});
        // Exactly one URL is previewed, the clicked clip's, at index 0.
        QCOMPARE(preview.currentIndex(), 0);
        QVERIFY(preview.panel()->isVisible());
        preview.panel()->hide();
        // The double click's first click toggles the card once; the label's clicks are two clicks.
        QCOMPARE(f.taps, (QList<QUuid>{f.clips[2].id, f.clips[2].id, f.clips[1].id}));
    }

    void pictureMenuRevealsTheFile()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:3")));
        QVERIFY(f.show());
        QStringList revealed;
        f.grid.onReveal = [&](const QString &path) { revealed.append(path); };
        // Sends a context menu event to the viewport and returns whatever popup menu it opened, or
        // null if none.
        const auto openMenu = [&](const QPoint &at) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.viewport()->mapToGlobal(at));
            QApplication::sendEvent(f.viewport(), &event);
            return qobject_cast<QMenu *>(QApplication::activePopupWidget());
        };
        QVERIFY(!openMenu(f.onLabels(1)));
        QMenu *menu = openMenu(f.onPicture(1));
        QVERIFY(menu);
        // The picture's menu has one action, and triggering it hands the clip's path to onReveal.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Reveal in Finder"));
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(revealed, QStringList{f.clips[1].url});
    }

    // --- hover and scrub ---

    void hoverHalfwayShowsAFrameFromTheMiddle()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QList<ClipFile> list = GridFixture::makeClips(QStringLiteral("A:2"), media->path(QStringLiteral("card")));
        GridFixture f(list);
        QVERIFY(f.show());
        f.hover(f.onPicture(0, 0.0));
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.contains(list[0].id), Waits::hangMs);
        QCOMPARE(f.grid.hoveredClipID(), std::optional<QUuid>(list[0].id));
        const QImage start = f.hoverImages.value(list[0].id);
        // Hover frames are no larger than 320 by 180.
        QVERIFY(start.width() <= 320 && start.height() <= 180);
        f.hover(f.onPicture(0, 0.5));
        // A new cacheKey means a new image was published, not the same one again.
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.value(list[0].id).cacheKey() != start.cacheKey(), Waits::hangMs);
        const QImage middle = f.hoverImages.value(list[0].id);
        QVERIFY2(difference(start, middle) > 10, qPrintable(QString::number(difference(start, middle))));
        FrameGrabber grabber(video);
        // Halfway across a 10 s clip, the hover must match the frame at 5 s to within a mean of 3
        // per channel.
        const QImage expected = grabber.frameAt(5.0, 0.1, QSize(320, 180)).image;
        QVERIFY2(difference(middle, expected) < 3, qPrintable(QString::number(difference(middle, expected))));

        // The pointer leaving ends the hover; the last frame stays where the window keeps it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.viewport(), &leave);
        QVERIFY(!f.grid.hoveredClipID());
        QCOMPARE(f.hoverImages.value(list[0].id), middle);
    }

    void afterAResizeTheRightEdgeIsTheEnd()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QList<ClipFile> list = GridFixture::makeClips(QStringLiteral("A:2"), media->path(QStringLiteral("card")));
        GridFixture f(list, QSize(700, 500));
        QVERIFY(f.show());
        f.hover(f.onPicture(0, 0.3));
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.contains(list[0].id), Waits::hangMs);
        // The card grows while the pointer stays on it; the edge of the grown picture is the end.
        f.grid.resize(1400, 500);
        // A card wider than 200 points shows the layout has taken the new width before the pointer
        // moves.
        QTRY_VERIFY_WITH_TIMEOUT(f.grid.cardRect(list[0].id)->width() > 200, Waits::hangMs);
        const QImage before = f.hoverImages.value(list[0].id);
        f.hover(f.onPicture(0, 1.0));
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.value(list[0].id).cacheKey() != before.cacheKey(), Waits::hangMs);
        FrameGrabber grabber(video);
        const QImage last = grabber.frameAt(10.0, 0.1, QSize(320, 180)).image;
        const QImage nine = grabber.frameAt(9.0, 0.1, QSize(320, 180)).image;
        const QImage got = f.hoverImages.value(list[0].id);
        // At the grown picture's right edge, the frame must be nearer the clip's last one, at 10
        // s, than the one at 9 s.
        QVERIFY2(difference(got, last) < difference(got, nine), "the frame is not from the clip's end");
    }

    void onlyTheNewestScrubPublishes()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QList<ClipFile> list = GridFixture::makeClips(QStringLiteral("A:2"), media->path(QStringLiteral("card")));
        GridFixture f(list);
        QVERIFY(f.show());
        for (double across : {0.1, 0.3, 0.5, 0.7, 0.9})
            f.hover(f.onPicture(0, across));
        QTRY_VERIFY_WITH_TIMEOUT(!f.publishedFrames.isEmpty(), Waits::hangMs);
        // Gives any frame still under way time to arrive. Exactly one may have been published, the
        // last hover's at 0.9 of 10 s, so near 9 s.
        QTest::qWait(300);
        QCOMPARE(f.publishedFrames, QList<QUuid>{list[0].id});
        FrameGrabber grabber(video);
        const QImage expected = grabber.frameAt(9.0, 0.1, QSize(320, 180)).image;
        QVERIFY(difference(f.hoverImages.value(list[0].id), expected) < 3);
    }

    // A clip whose file lies where another clip's file lay before (a card loaded again after its
    // folder was filled anew, or a clip moved in where another moved out) scrubs its own frames.
    void aNewClipAtAnOldPathScrubsItsOwnFrames_data()
    {
        QTest::addColumn<bool>("hiddenBetween");
        QTest::addColumn<double>("across"); // where the new clip is hovered; the old one at 0.5
        QTest::newRow("cleared and loaded again, same place") << true << 0.5;
        QTest::newRow("moved in while the grid shows, another place") << false << 0.8;
    }
    void aNewClipAtAnOldPathScrubsItsOwnFrames()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QFETCH(bool, hiddenBetween);
        QFETCH(double, across);
        TempTree tree;
        // Two-second clips of one colour, so any frame tells which file it came from.
        const auto solid = [](const QString &colour, const QString &path) {
            return MediaFixtures::make({"-f", "lavfi", "-i", "color=c=" + colour + ":s=320x180:r=25:d=2", "-c:v",
                                        "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast"},
                                       path);
        };
        tree.mkdir(QStringLiteral("card/S"));
        const QString path = tree.path(QStringLiteral("card/S/S1.mov"));
        const QString blue = tree.path(QStringLiteral("blue.mov"));
        QVERIFY(solid(QStringLiteral("red"), path));
        QVERIFY(solid(QStringLiteral("blue"), blue));
        const auto isBlue = [](const QImage &frame) {
            const QRgb p = frame.pixel(frame.width() / 2, frame.height() / 2);
            // Blue at the centre means strong blue and weak red, a test the red clip fails.
            return qBlue(p) > 150 && qRed(p) < 100;
        };

        const QList<ClipFile> before = GridFixture::makeClips(QStringLiteral("S:1"), tree.path(QStringLiteral("card")));
        QCOMPARE(before[0].url, path);
        GridFixture f(before);
        QVERIFY(f.show());
        f.hover(f.onPicture(0, 0.5));
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.contains(before[0].id), Waits::hangMs);
        QVERIFY(!isBlue(f.hoverImages.value(before[0].id)));

        if (hiddenBetween)
            f.grid.hide();
        // The red file moves aside and the blue one takes its path; the clip record keeps the path
        // and gets a new id.
        QVERIFY(QFile::rename(path, tree.path(QStringLiteral("red.mov"))));
        QVERIFY(QFile::rename(blue, path));
        QList<ClipFile> after = before;
        after[0].id = QUuid::createUuid();
        f.setClips(after);
        if (hiddenBetween)
            QVERIFY(f.show());
        // The new clip is hovered at the old place or at a new one, and either way its frame must
        // come from the blue file.
        f.hover(f.onPicture(0, across));
        QTRY_VERIFY_WITH_TIMEOUT(f.hoverImages.contains(after[0].id), Waits::hangMs);
        QVERIFY(isBlue(f.hoverImages.value(after[0].id)));
    }

    void lateFramesOfGoneClipsAreDropped_data()
    {
        QTest::addColumn<bool>("removed"); // else the file moved
        QTest::newRow("clip removed") << true;
        QTest::newRow("file moved") << false;
    }
    void lateFramesOfGoneClipsAreDropped()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        QFETCH(bool, removed);
        QList<ClipFile> list = GridFixture::makeClips(QStringLiteral("A:2"), media->path(QStringLiteral("card")));
        GridFixture f(list);
        QVERIFY(f.show());
        f.hover(f.onPicture(0, 0.6));
        // Before the frame arrives the clip leaves, or its record names another file.
        QList<ClipFile> after = list;
        if (removed)
            after.removeFirst();
        else
            after[0].url = videoCopy;
        f.setClips(after);
        // Long enough for the frame asked for at 0.6 to have come back; it must be dropped,
        // neither published nor kept.
        QTest::qWait(1500);
        QVERIFY(f.publishedFrames.isEmpty());
        QVERIFY(f.hoverImages.isEmpty());
    }

    void picturesAndSoundDoNotScrub()
    {
        // One jpg picture and one wav sound; hovering either must start no scrub.
        GridFixture f(GridFixture::makeClips(QStringLiteral("P:1:jpg S:1:wav")));
        QVERIFY(f.show());
        f.hover(f.onPicture(0, 0.5));
        QVERIFY(!f.grid.hoveredClipID());
        f.hover(f.onPicture(1, 0.5));
        QVERIFY(!f.grid.hoveredClipID());
        QTest::qWait(100);
        QVERIFY(f.publishedFrames.isEmpty());
    }

    // --- scroll restoration ---

    void showingWithoutAClipIsReadyAtOnce()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:60")));
        // A top row is set, but there is no clip to scroll back to.
        f.anchor.gridTopRow = f.clips[3].id;
        QVERIFY(f.show());
        // With no clipID the grid is ready as soon as it shows, clears gridTopRow, and stays at
        // the top.
        QVERIFY(f.anchor.gridReady);
        QVERIFY(!f.anchor.gridTopRow);
        QCOMPARE(f.grid.verticalScrollBar()->value(), 0);
    }

    void showingScrollsBackToTheRemberedClip_data()
    {
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("row");  // the clip whose id the row at the top carries
        // Clip 45 sits in the row starting at 42. With B (clips 60 to 71) collapsed, clip 65 has
        // no card, and the top row is the one carrying 60.
        QTest::newRow("middle of a row") << QStringList() << 45 << 42;
        QTest::newRow("in a collapsed folder") << QStringList{"/card/B"} << 65 << 60;
    }
    void showingScrollsBackToTheRemberedClip()
    {
        QFETCH(QStringList, collapsed);
        QFETCH(int, clip);
        QFETCH(int, row);
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:60 B:12 C:60")));
        f.grid.setCollapsedFolders(QSet<QString>(collapsed.begin(), collapsed.end()));
        f.anchor.clipID = f.clips[clip].id;
        f.anchor.gridReady = true;
        QVERIFY(f.show());
        // Showing with a remembered clip keeps gridReady false until the restoration ends.
        QVERIFY(!f.anchor.gridReady);
        QTRY_COMPARE_WITH_TIMEOUT(f.grid.topRowID(), std::optional<QUuid>(f.clips[row].id), Waits::hangMs);
        QVERIFY(!f.anchor.gridReady);
        // Until ready, scrolling moves the top row but not the remembered clip.
        f.grid.verticalScrollBar()->setValue(0);
        QCOMPARE(f.anchor.gridTopRow, std::optional<QUuid>(f.clips[0].id));
        QCOMPARE(f.anchor.clipID, std::optional<QUuid>(f.clips[clip].id));
        // The second scroll at 0.4 s puts the row back and makes the grid ready.
        QTRY_VERIFY_WITH_TIMEOUT(f.anchor.gridReady, Waits::hangMs);
        QCOMPARE(f.grid.topRowID(), std::optional<QUuid>(f.clips[row].id));
        // The top row is the remembered clip's own: the clip stays, though it is not the row's first.
        QCOMPARE(f.anchor.clipID, std::optional<QUuid>(f.clips[clip].id));
        // Scrolled on, the top row's first clip is remembered.
        f.grid.scrollToRow(f.clips[6].id);
        QCOMPARE(f.anchor.clipID, std::optional<QUuid>(f.clips[6].id));
        QCOMPARE(f.anchor.gridTopRow, std::optional<QUuid>(f.clips[6].id));
    }

    // Cleared and loaded anew, the grid opens on the new clips from the top, not where the
    // user had scrolled among the old ones.
    void shownAgainWithNothingToScrollToItStartsAtTheTop()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:120")));
        QVERIFY(f.show());
        f.grid.scrollToRow(f.clips[90].id);
        // Scrolling records clip 90 as the remembered clip, which showing again must not bring
        // back.
        QCOMPARE(f.anchor.clipID, std::optional<QUuid>(f.clips[90].id));
        f.grid.hide();
        // The grid is hidden, then given 120 new clips in another folder tree.
        f.setClips(GridFixture::makeClips(QStringLiteral("N:120"), QStringLiteral("/card2")));
        QVERIFY(f.show());
        QVERIFY(f.anchor.gridReady);
        QCOMPARE(f.grid.verticalScrollBar()->value(), 0);
        QCOMPARE(f.grid.topRowID(), std::optional<QUuid>(f.clips[0].id));
        // Past the restoration's delay, nothing scrolls the grid late.
        QTest::qWait(ClipGridView::restoreDelayMs + 100);
        QCOMPARE(f.grid.verticalScrollBar()->value(), 0);
    }

    void aRestorationBelongsToItsOwnShowing()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:120")));
        f.anchor.clipID = f.clips[90].id;
        QVERIFY(f.show());
        // The restoration's first step has brought clip 90's row to the top.
        QTRY_COMPARE_WITH_TIMEOUT(f.grid.topRowID(), std::optional<QUuid>(f.clips[90].id), Waits::hangMs);
        // Hidden before its second step: that step neither scrolls nor declares the grid ready.
        f.grid.hide();
        const QUuid remembered = f.clips[6].id;
        f.anchor.clipID = remembered;
        f.grid.verticalScrollBar()->setValue(0);
        // Waits past the restore delay, when the first showing's second step would have fired.
        QTest::qWait(ClipGridView::restoreDelayMs + 200);
        QVERIFY(!f.anchor.gridReady);
        QCOMPARE(f.grid.verticalScrollBar()->value(), 0);
        // A hidden grid never speaks for the anchor, whatever changes under it.
        f.setClips(GridFixture::makeClips(QStringLiteral("A:30")));
        // A scroll of a hidden grid leaves clipID and gridReady as they were.
        f.grid.verticalScrollBar()->setValue(2000);
        QCOMPARE(f.anchor.clipID, std::optional<QUuid>(remembered));
        QVERIFY(!f.anchor.gridReady);
    }
};

QTEST_MAIN(ClipGridViewTest)
#include "tst_ClipGridView.moc"
