/*
 * Tests the switch into list mode: column fitting by ListColumnFitting, the grapheme count it
 * measures text with, and what flipping the switch does to the window width, the preview panel
 * height, the header widths and the switch label colour. The helpers build clips that carry little
 * besides a name, read the fitted widths from the name column to the ext column, and click the
 * real toggle. The window tests show a ContentView, seed clips, flip the switch, and then wait
 * with QTRY for the widening, because the switch queues it and the window takes the list's width a
 * moment later.
 */
#include "ClipListHeaderView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "ListColumnFitting.h"
#include "ListModeView.h"
#include "ListViewToggle.h"
#include "Palette.h"
#include "SwitchToggle.h"
#include "support/SeededClips.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QLabel>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {

using Widths = QList<qreal>;

// Loops over the column indexes from name to ext inclusive, giving the twelve text widths as one
// list, so they can be compared apart from the thumbnail width that is checked on its own.
Widths textColumns(const ListColumnWidths &widths)
{
    Widths list;
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column)
        list.append(widths[column]);
    return list;
}

// Only an id, a name, a path under /x and a size are set, with size 0 by default, so fitting has
// nothing but the name to measure: the "no facts" case.
ClipFile bareClip(const QString &name, qint64 size = 0)
{
    ClipFile clip;
    clip.id = QUuid::createUuid();
    clip.originalName = name;
    clip.url = QStringLiteral("/x/") + name;
    clip.sourceFolder = clip.displayFolder = QStringLiteral("/x");
    clip.fileSize = size;
    return clip;
}

// Clicks the toggle widget as a user would rather than calling setIsListView, so the tests go
// through the click path.
void flip(ContentView &view)
{
    QTest::mouseClick(view.listViewSwitch()->toggle(), Qt::LeftButton);
}

} // namespace

class ListSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the expected width of every text column; Widths(12, 50) is twelve columns all
    // at 50, the floor no fitted width goes below.
    void fittedWidths_data()
    {
        QTest::addColumn<QList<ClipFile>>("clips");
        QTest::addColumn<Widths>("expected");
        QTest::newRow("no clips: each column's default")
            << QList<ClipFile>{} << Widths{109, 109, 75, 100.5, 58, 75, 92, 75, 75, 75, 75, 58};
        QTest::newRow("one-character name, no facts: all at the floor")
            << QList<ClipFile>{bareClip(QStringLiteral("a.mov"))} << Widths(12, 50);
        QTest::newRow("a mebibyte reads 1.0 MB, six characters")
            << QList<ClipFile>{bareClip(QStringLiteral("a.mov"), 1048576)}
            << Widths{50, 50, 75, 50, 50, 50, 50, 50, 50, 50, 50, 50};
        // The longest text of each column decides; the name is counted as shown, without its
        // extension, and a name without one is counted whole.
        QTest::newRow("the longest text decides")
            << QList<ClipFile>{bareClip(QStringLiteral("ABCDEFGHIJ.mov")), bareClip(QStringLiteral("README_LONGER")),
                               SeededClips::make(0, QStringLiteral("/media/100CANON"))}
            << Widths{134.5, 92, 75, 100.5, 50, 92, 117.5, 83.5, 126, 126, 219.5, 50};
    }

    void fittedWidths()
    {
        QFETCH(QList<ClipFile>, clips);
        QFETCH(Widths, expected);
        ListColumnWidths current;
        // The thumbnail width is set to an odd value to show that fitting passes it through
        // untouched, as the last compare checks.
        current[ListColumnWidths::thumb] = 123;
        const ListColumnWidths fitted = ListColumnFitting::fitted(clips, current);
        QCOMPARE(textColumns(fitted), expected);
        QCOMPARE(fitted[ListColumnWidths::thumb], 123.0);
    }

    void perceivedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // Counts are grapheme clusters, not UTF-16 units: a precomposed é and an e with a
        // combining accent both give 4, while a flag pair, a ZWJ family emoji and three conjoining
        // jamo each give 1.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("plain") << "A001_take2" << 10;
        QTest::newRow("precomposed accent") << QStringLiteral("caf\u00e9") << 4;
        QTest::newRow("combining accent") << QStringLiteral("cafe\u0301") << 4;
        QTest::newRow("flag") << QStringLiteral("\U0001F1E9\U0001F1EA") << 1;
        QTest::newRow("family emoji") << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467") << 1;
        QTest::newRow("CJK") << QStringLiteral("\u65E5\u672C\u8A9E") << 3;
        QTest::newRow("Hangul jamo") << QStringLiteral("\u1100\u1161\u11A8") << 1;
    }

    void perceivedLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(ListColumnFitting::perceivedLength(text), qsizetype(length));
    }

    // The quick count of plain text agrees with segmenting it: every unit from the space up to
    // U+02FF is a character of its own.
    void plainTextCountsAsSegmented()
    {
        QString all;
        // The range stops at U+02FF, just before the combining diacritics that begin at U+0300,
        // which would merge with the unit before them into one cluster.
        for (char16_t u = 0x20; u <= 0x2ff; ++u)
            all.append(QChar(u));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, all);
        qsizetype segmented = 0;
        // The finder starts at boundary 0 and returns -1 past the end, so each positive return
        // closes exactly one cluster.
        while (finder.toNextBoundary() > 0)
            ++segmented;
        QCOMPARE(segmented, all.size());
        QCOMPARE(ListColumnFitting::perceivedLength(all), all.size());
    }

    void switchingOn_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("panel");
        // Five clips or fewer still get a 400 panel while six get 436, so 400 is a floor that the
        // rows exceed only from the sixth clip on.
        QTest::newRow("no clips") << 0 << 400.0;
        QTest::newRow("five clips") << 5 << 400.0;
        QTest::newRow("six clips") << 6 << 436.0;
        QTest::newRow("a hundred clips") << 100 << 1360.0;
    }

    // The switch fits the columns, sizes the panel for the rows, remembers the window's width
    // and a moment later widens the window to the list, top-left corner and height kept.
    void switchingOn()
    {
        QFETCH(int, count);
        QFETCH(qreal, panel);
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        const QList<ClipFile> clips = SeededClips::seed(*view.store(), count);
        const QPoint corner = view.pos();
        flip(view);
        QVERIFY(view.isListView());
        // The width before the switch, 1240 here, is kept so that switching off can restore it.
        QCOMPARE(view.preListViewWidth(), std::optional<qreal>(1240));
        QCOMPARE(view.previewHeight(), panel);
        const ListColumnWidths fitted = ListColumnFitting::fitted(clips, ListColumnWidths());
        QCOMPARE(textColumns(view.listColumnWidths()), textColumns(fitted));
        QCOMPARE(view.colThumb(), 96.0);
        QCOMPARE(view.listMode()->header()->widths(), fitted);
        QCOMPARE(view.listViewSwitch()->label()->palette().color(QPalette::WindowText), Palette::cyan());

        // The target is the list's width but never narrower than the 1240 the window already had;
        // listWindowWidth can be fractional, so it is rounded.
        const int expected = int(std::lround(std::max(1240.0, ContentView::listWindowWidth(fitted))));
        // Right after the click the width is still the old one; only the queued widening changes
        // it.
        QCOMPARE(view.width(), 1240);
        QTRY_COMPARE_WITH_TIMEOUT(view.width(), expected, Waits::hangMs);
        QCOMPARE(view.pos(), corner);
        QCOMPARE(view.height(), 1000);
    }

    void switchingOffRestoresTheWidth_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("from 1400") << 1400;
        // Starting at 1240 checks that the narrow width comes back too once the list has widened
        // the window.
        QTest::newRow("from the minimum") << 1240;
    }

    void switchingOffRestoresTheWidth()
    {
        QFETCH(int, before);
        ContentView view;
        view.resize(before, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        SeededClips::seed(*view.store(), 100);
        flip(view);
        const ListColumnWidths widths = view.listColumnWidths();
        QTRY_COMPARE_WITH_TIMEOUT(view.width(), int(std::lround(ContentView::listWindowWidth(widths))), Waits::hangMs);
        // This makes sure the list really changed the width, so the later compare proves a restore
        // and not an untouched window.
        QVERIFY(view.width() != before);
        flip(view);
        QVERIFY(!view.isListView());
        QCOMPARE(view.width(), before);
        QCOMPARE(view.previewHeight(), 1360.0);
        QCOMPARE(view.listColumnWidths(), widths);
        QCOMPARE(view.listViewSwitch()->label()->palette().color(QPalette::WindowText), Palette::grey(0.25));
    }

    // The widening queued by switching on checks that the list is still on when it runs.
    void switchedOffBeforeTheWindowWidens()
    {
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        SeededClips::seed(*view.store(), 100);
        flip(view);
        // Switching off at once; the 300 ms wait outlasts the queued widening, which must then
        // find the list off and leave the width at 1240.
        flip(view);
        QTest::qWait(300);
        QCOMPARE(view.width(), 1240);
    }

    // Without a window on screen nothing is remembered or resized; the rest still happens.
    void switchingWithoutAWindow()
    {
        ContentView view;
        view.resize(1300, 1000);
        SeededClips::seed(*view.store(), 6);
        view.setIsListView(true);
        // With no window on screen nothing is remembered, yet the panel height and the fitted name
        // width of 66.5 show the rest of the switch still ran.
        QVERIFY(!view.preListViewWidth());
        QCOMPARE(view.previewHeight(), 436.0);
        QCOMPARE(view.colName(), 66.5);
        QTest::qWait(300);
        QCOMPARE(view.width(), 1300);
        view.setIsListView(false);
        QCOMPARE(view.width(), 1300);
    }

    // A maximized window belongs to the desktop: neither way of the switch resizes it.
    void maximizedWindowKeepsItsSize()
    {
        ContentView view;
        view.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        // Maximizing can finish after the window is exposed, so the test waits for it before
        // taking the size to compare against.
        QTRY_VERIFY_WITH_TIMEOUT(view.isMaximized(), Waits::hangMs);
        SeededClips::seed(*view.store(), 100);
        const QSize size = view.size();
        flip(view);
        QTest::qWait(300);
        QCOMPARE(view.size(), size);
        flip(view);
        QCOMPARE(view.size(), size);
    }

    // A handle drag in the window changes that width for the header and the rows, exactly by
    // the distance moved, and nothing else: not the window, not the other columns.
    void headerDragInTheWindow()
    {
        ContentView view;
        view.resize(1240, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        SeededClips::seed(*view.store(), 10);
        flip(view);
        // The window takes the list's width a moment after the switch.
        const int listWidth = int(std::lround(std::max(1240.0, ContentView::listWindowWidth(view.listColumnWidths()))));
        QTRY_COMPARE_WITH_TIMEOUT(view.width(), listWidth, Waits::hangMs);
        const int width = view.width();
        const ListColumnWidths before = view.listColumnWidths();
        ClipListHeaderView *header = view.listMode()->header();
        // The press lands in the middle of the folder column's handle; twenty moves of 5 pixels
        // give the 100 pixels that the release point and the expected widths use.
        const QPoint start = header->handleRect(ListColumnWidths::folder).center().toPoint();
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(header, start + QPoint(5 * i, 0));
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 0));
        ListColumnWidths after = before;
        after[ListColumnWidths::folder] += 100;
        QCOMPARE(view.listColumnWidths(), after);
        QCOMPARE(view.colFolder(), before[ListColumnWidths::folder] + 100);
        QCOMPARE(header->widths(), after);
        // The drag resizes a column only; the window keeps the width it had after the switch.
        QCOMPARE(view.width(), width);

        // A width written through its setter reaches the header too.
        view.setColLens(77);
        // setColLens writes the lens width, and the header's copy of the widths follows at once,
        // without any drag.
        QCOMPARE(header->widths()[ListColumnWidths::lens], 77.0);
    }
};

PLIVONDO_WINDOW_TEST_MAIN(ListSwitchTest)
#include "tst_ListSwitch.moc"
