// The grid's gestures on cards: a click, a Shift-click range and the Shift-drag marquee.

#include "ClipGridView.h"
#include "support/GridFixture.h"
#include "support/Waits.h"

#include <QDrag>
#include <QTest>

namespace {

// Inclusive at both ends: range(2, 6) gives 2, 3, 4, 5, 6, and a from above to gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> result;
    for (int i = from; i <= to; ++i)
        result.append(i);
    return result;
}

} // namespace

// Each slot builds its own GridFixture, shows it, drives the grid's viewport with mouse events and
// then reads the outcome from the fixture's taps, selected and shiftSelections and from the grid.
// Cards go by their index in the clip list, and the expectations take six cards to a row, so card
// 7 lies under card 1.
class GridGesturesTest : public QObject
{
    Q_OBJECT

private slots:
    // --- clicks ---

    void plainClickTogglesTheCard()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:3")));
        QVERIFY(f.show());
        // A click on a card's labels is one tap, and that card becomes the last selected.
        f.click(f.onLabels(1));
        QCOMPARE(f.taps, QList<QUuid>{f.clips[1].id});
        QCOMPARE(f.grid.lastSelectedID(), std::optional<QUuid>(f.clips[1].id));
        // The same card hit through its picture is a second tap, which toggles card 1 back out of
        // the selection.
        f.click(f.onPicture(1));
        QCOMPARE(f.taps.size(), 2);
        QVERIFY(f.selected.isEmpty());
        // Between cards nothing is hit.
        const QRect first = f.grid.toViewport(*f.grid.cardRect(f.clips[0].id));
        // Two points right of card 0 lies in the gap before card 1.
        f.click(QPoint(first.right() + 2, first.center().y()));
        QCOMPARE(f.taps.size(), 2);
        QVERIFY(f.shiftSelections.isEmpty());
    }

    // The store may change while the button is held (an import ends, a move lands).
    void clipsChangingUnderAHeldButton()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:8")));
        QVERIFY(f.show());
        int drags = 0;
        // Any drag the grid starts is counted here and ends at once with no drop.
        f.grid.dragRunner = [&](QDrag *, Qt::DropActions) {
            ++drags;
            return Qt::IgnoreAction;
        };
        // The card pressed moves one place on: the release lands on another clip, which is no click.
        const QPoint at = f.onLabels(3);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QList<ClipFile> shifted = f.clips;
        shifted.prepend(GridFixture::makeClips(QStringLiteral("A:1")).first());
        // Taking the first clip's folder keeps the new clip in folder A, so it goes in front and
        // pushes each card one place on instead of opening a folder of its own.
        shifted[0].sourceFolder = f.clips[0].sourceFolder;
        f.setClips(shifted);
        // Under the unmoved pointer now lies the clip that was card 2, so press and release fall
        // on different clips.
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(f.taps.isEmpty());
        // A card pressed and then removed cannot be dragged out.
        const QPoint from = f.onPicture(7);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // Keeping the first seven clips drops clip 7, the card just pressed, before the pointer
        // moves.
        f.setClips(f.clips.mid(0, 7));
        const QPoint to = from + QPoint(40, 0);
        // Built by hand so the move carries LeftButton as held, with 40 points of travel.
        QMouseEvent move(QEvent::MouseMove, to, f.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &move);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(drags, 0);
        QVERIFY(f.taps.isEmpty());
    }

    // Each row gives a clip spec, the folders to collapse, the anchor, the Shift-clicked card and
    // the list indices the range must cover.
    void shiftClick_data()
    {
        QTest::addColumn<QString>("clips");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<int>("anchor");  // the card clicked before without Shift; -1 none, -2 since removed
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("range"); // empty: the click acts as a plain click
        QTest::newRow("forward") << "A:9" << QStringList() << 2 << 6 << range(2, 6);
        QTest::newRow("backward") << "A:9" << QStringList() << 2 << 0 << range(0, 2);
        QTest::newRow("on the anchor itself") << "A:9" << QStringList() << 4 << 4 << QList<int>{4};
        // The list's order, not the shown one: B1 lies between A1 and A2 in the list.
        QTest::newRow("across folders") << "A:1 B:1 A:1" << QStringList() << 0 << 2 << range(0, 2);
        // The list runs A1, A2, B3, B4, B5, A6, A7, so indices 0 to 5 take in all three of B's
        // hidden clips: a collapsed folder does not cut the range.
        QTest::newRow("through a collapsed folder") << "A:2 B:3 A:2" << QStringList{"/card/B"} << 0 << 5 << range(0, 5);
        QTest::newRow("no anchor") << "A:4" << QStringList() << -1 << 2 << QList<int>();
        QTest::newRow("anchor removed since") << "A:4" << QStringList() << -2 << 2 << QList<int>();
    }
    void shiftClick()
    {
        QFETCH(QString, clips);
        QFETCH(QStringList, collapsed);
        QFETCH(int, anchor);
        QFETCH(int, clicked);
        QFETCH(QList<int>, range);
        QList<ClipFile> list = GridFixture::makeClips(clips);
        GridFixture f(list);
        // Set before show, so the first layout already has these folders collapsed.
        f.grid.setCollapsedFolders(QSet<QString>(collapsed.begin(), collapsed.end()));
        QVERIFY(f.show());
        const QUuid removed = QUuid::createUuid();
        // Index 0 gets a clip with a fresh id, which is clicked to become the anchor; the list is
        // then set back, so no clip has that id any more.
        if (anchor == -2) {
            // The anchor card is clicked, then leaves the list.
            QList<ClipFile> more = list;
            more.prepend(GridFixture::makeClips(QStringLiteral("A:1")).first());
            more[0].id = removed;
            f.setClips(more);
            f.click(f.onLabels(0));
            f.setClips(list);
            f.selected.clear();
            // The grid keeps a selection of its own, so it gets the cleared set too; taps are
            // cleared so that only the Shift-click's tap is counted.
            f.grid.setSelectedIDs(f.selected);
            f.taps.clear();
        } else if (anchor >= 0) {
            f.click(f.onLabels(anchor));
        }
        // Kept so the checks below see only what the Shift-click itself did.
        const QSet<QUuid> before = f.selected;
        const int tapsBefore = int(f.taps.size());
        f.click(f.onLabels(clicked), Qt::ShiftModifier);

        if (range.isEmpty()) {
            // With no usable anchor there is one tap on the clicked card, no range, and that card
            // becomes the last selected.
            QCOMPARE(f.taps.mid(tapsBefore), QList<QUuid>{list[clicked].id});
            QVERIFY(f.shiftSelections.isEmpty());
            QCOMPARE(f.grid.lastSelectedID(), std::optional<QUuid>(list[clicked].id));
            return;
        }
        // The range alone, once: the click toggles nothing, so the clicked card stays selected.
        QCOMPARE(f.shiftSelections.size(), 1);
        QCOMPARE(f.shiftSelections.first(), f.ids(range));
        QCOMPARE(f.taps.size(), tapsBefore);
        // The range adds to what was selected before, the anchor from its own click, and removes
        // nothing.
        QCOMPARE(f.selected, before + f.ids(range));
        QVERIFY(f.selected.contains(list[clicked].id));
        // The anchor stays the last selected; a Shift-click does not move it.
        QCOMPARE(f.grid.lastSelectedID(), std::optional<QUuid>(list[anchor].id));
        // A second Shift-click extends from the same anchor.
        f.click(f.onLabels(clicked), Qt::ShiftModifier);
        // A second range comes, and the clicked card is still selected, since a range never
        // toggles it off.
        QCOMPARE(f.shiftSelections.size(), 2);
        QVERIFY(f.selected.contains(list[clicked].id));
    }

    // --- the marquee ---

    void marqueeAddsTheCardsItTouches()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:12")));
        QVERIFY(f.show());
        // Card 1 is selected first, so the test shows the marquee keeps it rather than toggling
        // it.
        f.select({1});
        const QRect c1 = f.grid.toViewport(*f.grid.cardRect(f.clips[1].id));
        const QRect c8 = f.grid.toViewport(*f.grid.cardRect(f.clips[8].id));
        // From the gap left of card 1 down into card 8: cards 1, 2 and 7, 8 are touched.
        const QPoint from(c1.left() - 2, c1.top() + 10);
        const QPoint to(c8.left() + 5, c8.top() + 5);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, f.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(f.viewport(), &move);
        QVERIFY(f.grid.isDragging());
        // The marquee is held in content coordinates, as the normalised box between press and
        // current point.
        QCOMPARE(f.grid.marqueeRect(), ClipGridView::selectionRect(f.grid.toContent(from), f.grid.toContent(to)));
        // It goes on with Shift let go, and only adds, all at once at the end.
        QMouseEvent released(QEvent::MouseMove, to, f.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &released);
        // Nothing is reported while the marquee is still open.
        QVERIFY(f.shiftSelections.isEmpty());
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!f.grid.isDragging());
        // One set for the whole gesture; card 1 was already selected, so the selection is just
        // these four.
        QCOMPARE(f.shiftSelections, QList<QSet<QUuid>>{f.ids({1, 2, 7, 8})});
        QCOMPARE(f.selected, f.ids({1, 2, 7, 8}));
        QVERIFY(f.taps.isEmpty());
        QVERIFY(!f.grid.lastSelectedID());
    }

    void marqueeHitsTheCardsAsTheyLieNow()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:6 B:6")));
        QVERIFY(f.show());
        // Where A's cards were before A collapses, B's cards lie after it.
        const QRect aRow = f.grid.toViewport(*f.grid.cardRect(f.clips[0].id));
        // Collapsing A leaves only its header, so B's row moves up into where A's cards were.
        f.click(f.onCollapseButton(QStringLiteral("/card/A")));
        const QRect bRow = f.grid.toViewport(*f.grid.cardRect(f.clips[6].id));
        QVERIFY(bRow.top() < aRow.bottom());
        const QPoint from(aRow.left() + 3, aRow.bottom() - 3);
        // From just inside A's old first card to ten points past its width: on B's moved row that
        // covers card 6 and the start of card 7.
        f.drag(from, from + QPoint(aRow.width() + 10, 1), Qt::ShiftModifier);
        QCOMPARE(f.shiftSelections, QList<QSet<QUuid>>{f.ids({6, 7})});

        // After a resize the cards are where they are painted now, not where they first were.
        f.shiftSelections.clear();
        f.grid.resize(700, 700);
        // Waits for the new layout, in which cards are over 40 points narrower, with Waits::hangMs
        // as the limit.
        QTRY_VERIFY_WITH_TIMEOUT(f.grid.toViewport(*f.grid.cardRect(f.clips[6].id)).width() < aRow.width() - 40, Waits::hangMs);
        const QRect c9 = f.grid.toViewport(*f.grid.cardRect(f.clips[9].id));
        // A travel of (6, 6), about 8.5 points, starts a marquee that stays inside card 9 as now
        // painted.
        f.drag(QPoint(c9.left() + 2, c9.top() + 2), QPoint(c9.left() + 8, c9.top() + 8), Qt::ShiftModifier);
        QCOMPARE(f.shiftSelections, QList<QSet<QUuid>>{f.ids({9})});
    }

    void marqueeReachesOnWhileTheGridScrolls()
    {
        // Sixty clips make ten rows, far taller than a viewport 400 high, so the grid can scroll.
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:60")), QSize(1200, 400));
        QVERIFY(f.show());
        const QRect c0 = f.grid.toViewport(*f.grid.cardRect(f.clips[0].id));
        const QPoint from(c0.left() + 5, c0.top() + 5), to(c0.left() + 10, c0.top() + 10);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, f.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(f.viewport(), &move);
        // The pointer stays; the content under it moves on by the row of clip 36.
        f.grid.scrollToRow(f.clips[36].id);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
        QSet<QUuid> column;
        // Clips 0, 6, 12 and on to 36 are column 0 of rows 0 to 6, which is all the stretched box
        // reaches.
        for (int i = 0; i <= 36; i += 6)
            column.insert(f.clips[i].id);
        QCOMPARE(f.shiftSelections, QList<QSet<QUuid>>{column});
    }

    // Each row is a press that must not become a marquee, with the number of Shift ranges it may
    // still give.
    void dragsThatMakeNoMarquee_data()
    {
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("shiftClicks"); // Shift-click ranges that came of it
        QTest::newRow("without Shift between cards") << false << QPoint(0, 60) << false << 0;
        QTest::newRow("shorter than 4 points between cards") << false << QPoint(0, 3) << true << 0;
        // One range, because card 0 is clicked first as the anchor, so Shift on card 1 gives cards
        // 0 and 1.
        QTest::newRow("shorter than 4 points on a card is a Shift-click") << true << QPoint(0, 3) << true << 1;
        // The distance is a straight line: 2.8 points aslant is a hand's jitter, not a drag.
        QTest::newRow("a jitter of (2, 2) on a card is a Shift-click") << true << QPoint(2, 2) << true << 1;
        QTest::newRow("a jitter of (-2, 2) on a card is a Shift-click") << true << QPoint(-2, 2) << true << 1;
    }
    void dragsThatMakeNoMarquee()
    {
        QFETCH(bool, onCard);
        QFETCH(QPoint, travel);
        QFETCH(bool, shift);
        QFETCH(int, shiftClicks);
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:12")));
        QVERIFY(f.show());
        int drags = 0;
        f.grid.dragRunner = [&](QDrag *, Qt::DropActions) {
            ++drags;
            return Qt::IgnoreAction;
        };
        // Card 0 becomes the anchor; its tap is cleared so that any tap from the gesture would
        // show.
        f.click(f.onLabels(0));
        f.taps.clear();
        const QRect c1 = f.grid.toViewport(*f.grid.cardRect(f.clips[1].id));
        // Off a card, the press is two points left of card 1, in the gap after card 0.
        const QPoint from = onCard ? f.onLabels(1) : QPoint(c1.left() - 2, c1.center().y());
        bool marqueeSeen = false;
        QTest::mousePress(f.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, from);
        for (int step = 1; step <= 2; ++step) {
            // Two moves, halfway and full: with QPoint's rounding, (0, 3) goes to (0, 2) and then
            // (0, 3).
            const QPoint at = from + travel * step / 2;
            QMouseEvent move(QEvent::MouseMove, at, f.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             shift ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::sendEvent(f.viewport(), &move);
            // Checked after each move, so a marquee that began and ended within the gesture still
            // fails.
            marqueeSeen = marqueeSeen || f.grid.isDragging();
        }
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, from + travel);
        QVERIFY(!marqueeSeen);
        QVERIFY(!f.grid.isDragging());
        QCOMPARE(int(f.shiftSelections.size()), shiftClicks);
        QCOMPARE(drags, 0);
        // None of these taps: a short Shift press with an anchor makes a range, and a press in the
        // gap hits no card.
        QVERIFY(f.taps.isEmpty());
    }

    // A marquee begins at 4 points of straight-line travel, whichever way the hand goes.
    void marqueeStartsAtFourPoints_data()
    {
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<bool>("started");
        // (3, 3) is about 4.24 points and (0, 4) exactly 4, so both start a marquee.
        QTest::newRow("(3, 3)") << QPoint(3, 3) << true;
        QTest::newRow("(0, 4)") << QPoint(0, 4) << true;
        QTest::newRow("(-4, 0)") << QPoint(-4, 0) << true;
        // (2, 3) and (3, -2) are each about 3.61 points, under four, though one axis reaches 3.
        QTest::newRow("(2, 3)") << QPoint(2, 3) << false;
        QTest::newRow("(3, -2)") << QPoint(3, -2) << false;
    }
    void marqueeStartsAtFourPoints()
    {
        QFETCH(QPoint, travel);
        QFETCH(bool, started);
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:12")));
        QVERIFY(f.show());
        // The press is on card 1 with Shift, so a marquee can also begin on a card.
        const QPoint from = f.onLabels(1);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        QMouseEvent move(QEvent::MouseMove, from + travel, f.viewport()->mapToGlobal(from + travel), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(f.viewport(), &move);
        QCOMPARE(f.grid.isDragging(), started);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, from + travel);
        // The release ends the marquee whether one began or not.
        QVERIFY(!f.grid.isDragging());
    }

    // A marquee drawn straight down a column or straight along a row has no width or no height,
    // and still takes every card it crosses.
    void flatMarqueeTakesTheCardsItCrosses_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QList<int>>("hit");
        QTest::newRow("down a column") << "down" << QList<int>{1, 7};
        QTest::newRow("along a row") << "along" << QList<int>{0, 1, 2};
    }
    void flatMarqueeTakesTheCardsItCrosses()
    {
        QFETCH(QString, way);
        QFETCH(QList<int>, hit);
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:12")));
        QVERIFY(f.show());
        const QRect c0 = f.grid.toViewport(*f.grid.cardRect(f.clips[0].id));
        const QRect c1 = f.grid.toViewport(*f.grid.cardRect(f.clips[1].id));
        const QRect c7 = f.grid.toViewport(*f.grid.cardRect(f.clips[7].id));
        const QRect c2 = f.grid.toViewport(*f.grid.cardRect(f.clips[2].id));
        QPoint from, to;
        // The same x from card 1 down to card 7 makes a box of zero width through both.
        if (way == QLatin1String("down")) {
            from = QPoint(c1.center().x(), c1.top() + 5);
            to = QPoint(from.x(), c7.top() + 5);
        } else {
            // The same y from card 0's centre to card 2's makes a box of zero height through cards
            // 0, 1 and 2.
            from = QPoint(c0.center().x(), c0.center().y());
            to = QPoint(c2.center().x(), from.y());
        }
        f.drag(from, to, Qt::ShiftModifier);
        QVERIFY(!f.grid.isDragging());
        QCOMPARE(f.shiftSelections, QList<QSet<QUuid>>{f.ids(hit)});
        QVERIFY(f.taps.isEmpty());
    }
};

// Runs each private slot with an application object, which the shown grid needs.
QTEST_MAIN(GridGesturesTest)
#include "tst_GridGestures.moc"
