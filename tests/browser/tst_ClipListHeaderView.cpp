/*
 * Checks the clip list header's column-resize handles with Qt Test. BoundHeader wires the header
 * the way the window does: every widthChanged request is written straight back through setWidths,
 * so a simulated drag really moves the edge. Drag tests press at the centre of a column's
 * handleRect, move in equal steps, release, and then compare widths() for every column. Other
 * tests check which columns have handles, where handles are painted, the cursor shape over a
 * handle, and that the header grows taller when a narrow title wraps.
 */
#include "ClipListHeaderView.h"
#include "Palette.h"
#include "support/PixelChecks.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A header bound the way the window binds it: what a drag asks for is written back.
struct BoundHeader
{
    ClipListHeaderView header;
    BoundHeader()
    {
        header.resize(1600, header.sizeHint().height());
        // The lambda copies every current width, changes only the requested column and writes them
        // all back. Without it, widthChanged is only a request, widths() never moves, and every
        // drag test would read the old values.
        QObject::connect(&header, &ClipListHeaderView::widthChanged, &header, [this](int column, qreal width) {
            ListColumnWidths widths = header.widths();
            widths[column] = width;
            header.setWidths(widths);
        });
        header.show();
    }
};

// handleRect gives a QRectF, so its centre is rounded to the nearest whole pixel before the mouse
// is aimed at it.
QPoint handleCentre(const ClipListHeaderView &header, int column)
{
    return header.handleRect(column).center().toPoint();
}

} // namespace

class ClipListHeaderViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a column, the total pointer travel, how many moves split it, and the width
    // expected after release.
    void handleDrag_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<int>("steps");
        QTest::addColumn<qreal>("expected");
        // Expected widths come from a fresh ListColumnWidths, so the rows keep working if the
        // default widths change.
        const qreal name = ListColumnWidths()[ListColumnWidths::name];
        QTest::newRow("+100 in one move") << int(ListColumnWidths::name) << QPoint(100, 0) << 1 << name + 100;
        // However many reports arrive, the edge follows the pointer.
        QTest::newRow("+100 in 25 moves") << int(ListColumnWidths::name) << QPoint(100, 0) << 25 << name + 100;
        // A drag that would push the width far below zero stops at a floor of 40.
        QTest::newRow("-1000 stops at 40") << int(ListColumnWidths::name) << QPoint(-1000, 0) << 10 << 40.0;
        QTest::newRow("-100 in 20 moves") << int(ListColumnWidths::name) << QPoint(-100, 0) << 20 << name - 100;
        // Nine one-pixel moves stay under the drag threshold, so the width is unchanged.
        QTest::newRow("9 pixels is no drag") << int(ListColumnWidths::name) << QPoint(9, 0) << 9 << name;
        // The travel (6, 8) has length 10, so the threshold is measured as distance and not as
        // horizontal movement alone. Only the horizontal 6 pixels are added to the width.
        QTest::newRow("10 pixels, mostly down, is a drag")
            << int(ListColumnWidths::name) << QPoint(6, 8) << 1 << name + 6;
        QTest::newRow("LENS, the last with a handle")
            << int(ListColumnWidths::lens) << QPoint(50, 0) << 5 << ListColumnWidths()[ListColumnWidths::lens] + 50;
    }

    void handleDrag()
    {
        QFETCH(int, column);
        QFETCH(QPoint, travel);
        QFETCH(int, steps);
        QFETCH(qreal, expected);
        BoundHeader bound;
        ClipListHeaderView &header = bound.header;
        QVERIFY(QTest::qWaitForWindowExposed(&header, Waits::hangMs));
        const ListColumnWidths before = header.widths();
        const QPoint start = handleCentre(header, column);
        QTest::mousePress(&header, Qt::LeftButton, Qt::NoModifier, start);
        // Each position is start + travel * i / steps. With 100 pixels in 25 steps the pointer
        // moves 4 pixels per report, and with −100 in 20 steps it moves −5 per report.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(&header, start + travel * i / steps);
        QTest::mouseRelease(&header, Qt::LeftButton, Qt::NoModifier, start + travel);
        QCOMPARE(header.widths()[column], expected);
        // A drag on one edge must leave every other column's width as it was.
        for (int other = 0; other < ListColumnWidths::count; ++other) {
            if (other != column)
                QCOMPARE(header.widths()[other], before[other]);
        }
    }

    // Only NAME to LENS carry a handle: pressing where EXT's would be, or on a title, changes
    // nothing.
    void onlyElevenColumnsHaveHandles()
    {
        BoundHeader bound;
        ClipListHeaderView &header = bound.header;
        QVERIFY(QTest::qWaitForWindowExposed(&header, Waits::hangMs));
        int handles = 0;
        for (int column = 0; column < ListColumnWidths::count; ++column)
            handles += ClipListHeaderView::hasHandle(column);
        QCOMPARE(handles, 11);
        QVERIFY(!ClipListHeaderView::hasHandle(ListColumnWidths::thumb));
        QVERIFY(!ClipListHeaderView::hasHandle(ListColumnWidths::ext));

        QSignalSpy asked(&header, &ClipListHeaderView::widthChanged);
        const ListColumnWidths widths = header.widths();
        // The point sits 2 pixels inside EXT's right edge, where a handle would be if EXT had one.
        const QPoint extEdge(int(widths.left(ListColumnWidths::ext) + widths[ListColumnWidths::ext]) - 2,
                             header.height() / 2);
        // The point sits 10 pixels into FOLDER, on its title and away from any edge.
        const QPoint title(int(widths.left(ListColumnWidths::folder)) + 10, header.height() / 2);
        for (const QPoint &at : {extEdge, title}) {
            QTest::mousePress(&header, Qt::LeftButton, Qt::NoModifier, at);
            // The 60-pixel move is well past the drag threshold, so a press that had caught a
            // handle would certainly ask for a new width.
            QTest::mouseMove(&header, at + QPoint(60, 0));
            QTest::mouseRelease(&header, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 0));
        }
        QCOMPARE(asked.count(), 0);

        // Each handle is painted at its column's right edge.
        const QImage image = WidgetHelpers::render(&header, Qt::black);
        // The loop assumes the eleven handled columns are the consecutive indices from NAME to
        // LENS.
        for (int column = ListColumnWidths::name; column <= ListColumnWidths::lens; ++column) {
            const QPoint at = handleCentre(header, column);
            // The render is filled with black, so a blue pixel at the handle centre can only come
            // from the painted handle.
            QVERIFY2(PixelChecks::bluish(image, QRect(at, QSize(1, 1))) == 1, qPrintable(QString::number(column)));
            // The handle's right edge must match its column's right edge once both are cut to
            // whole pixels.
            QCOMPARE(int(header.handleRect(column).right()), int(widths.left(column) + widths[column]));
        }
    }

    void cursorOverAHandle()
    {
        BoundHeader bound;
        ClipListHeaderView &header = bound.header;
        QVERIFY(QTest::qWaitForWindowExposed(&header, Waits::hangMs));
        QTest::mouseMove(&header, handleCentre(header, ListColumnWidths::folder));
        // Hovering over the FOLDER handle shows the horizontal resize cursor, and moving 10 pixels
        // into the title brings back the arrow.
        QCOMPARE(header.cursor().shape(), Qt::SizeHorCursor);
        QTest::mouseMove(&header, QPoint(int(header.widths().left(ListColumnWidths::folder)) + 10, header.height() / 2));
        QCOMPARE(header.cursor().shape(), Qt::ArrowCursor);
    }

    // Titles have no line limit: a column too narrow for its title wraps it and the header grows.
    void narrowTitleWrapsAndTheHeaderGrows()
    {
        // The header is not shown here, because the test only reads sizeHint.
        ClipListHeaderView header;
        QCOMPARE(header.sizeHint().height(), 40);
        ListColumnWidths widths;
        // Shrinking PRIMARIES to 40 makes its title too narrow to fit on one line.
        widths[ListColumnWidths::primaries] = 40;
        header.setWidths(widths);
        QVERIFY(header.sizeHint().height() > 40);
    }
};

QTEST_MAIN(ClipListHeaderViewTest)
#include "tst_ClipListHeaderView.moc"
