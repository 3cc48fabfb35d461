#include "ContentView.h"
#include "SplitterHandle.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"
#include "support/WindowTestMain.h"
#include "Palette.h"

#include <QTest>

namespace {

// Drags the splitter by a travel on the screen, in steps, the way a hand does: each step is
// aimed at a screen point, wherever the handle has moved meanwhile. Records the live offsets.
QList<qreal> dragSplitter(ContentView &view, const QList<int> &travels, int stepsPerLeg = 10)
{
    SplitterHandle *handle = view.splitter();
    const QPoint pressGlobal = handle->mapToGlobal(handle->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    QList<qreal> offsets;
    int from = 0;
    for (int travel : travels) {
        for (int i = 1; i <= stepsPerLeg; ++i) {
            const int y = from + (travel - from) * i / stepsPerLeg;
            QTest::mouseMove(handle, handle->mapFromGlobal(pressGlobal + QPoint(0, y)));
            offsets.append(view.dragOffset());
            // Between two pointer events the window lays out again: the handle moves.
            QCoreApplication::processEvents();
        }
        from = travel;
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(pressGlobal + QPoint(0, from)));
    QCoreApplication::processEvents();
    return offsets;
}

} // namespace

class SplitterTest : public QObject
{
    Q_OBJECT

private slots:
    void drag_data()
    {
        QTest::addColumn<QList<int>>("travels");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("100 down") << QList<int>{100} << 500.0;
        QTest::newRow("2000 down stops at 1500") << QList<int>{2000} << 1500.0;
        QTest::newRow("400 up stops at 150") << QList<int>{-400} << 150.0;
        QTest::newRow("9 is no drag") << QList<int>{9} << 400.0;
        QTest::newRow("past the top and back counts the last travel") << QList<int>{-600, -100} << 300.0;
        QTest::newRow("past the bottom and back") << QList<int>{2000, 100} << 500.0;
    }

    // The height changes once, at the end, by the pointer's travel on the screen; while the
    // drag lasts the offset follows the pointer though the handle moves with the panel.
    void drag()
    {
        QFETCH(QList<int>, travels);
        QFETCH(qreal, expected);
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        QCOMPARE(view.previewHeight(), 400.0);
        const int handleTop = view.splitter()->mapTo(&view, QPoint(0, 0)).y();
        const QList<qreal> offsets = dragSplitter(view, travels);
        QCOMPARE(view.previewHeight(), expected);
        QCOMPARE(view.dragOffset(), 0.0);
        const bool dragged = expected != 400.0;
        QCOMPARE(offsets.last(), dragged ? qreal(travels.last()) : 0.0);
        if (travels == QList<int>{100}) {
            // Mid-drag the panel, and the handle with it, had moved 50 down.
            QCOMPARE(offsets[4], 50.0);
            QCOMPARE(view.dropPanelSection()->height(), 500);
            QCOMPARE(view.splitter()->mapTo(&view, QPoint(0, 0)).y(), handleTop + 100);
        }
    }

    void looksAndPoints()
    {
        ContentView view;
        view.resize(1240, 1100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Waits::hangMs));
        SplitterHandle *handle = view.splitter();
        QCOMPARE(handle->height(), 8);
        QCOMPARE(handle->width(), view.width());
        QCOMPARE(handle->cursor().shape(), Qt::SizeVerCursor);
        const QImage image = WidgetHelpers::render(handle, Qt::black);
        auto amberish = [&](const QColor &c) { return c.redF() > c.blueF() + 0.2 && c.redF() > 0.2; };
        // The grip in the middle, the thin bar across, nothing above and below the bar at the sides.
        QVERIFY(amberish(image.pixelColor(image.width() / 2, 0)));
        QVERIFY(amberish(image.pixelColor(10, 4)));
        QVERIFY(!amberish(image.pixelColor(10, 0)));
        QVERIFY(image.pixelColor(image.width() / 2, 4).redF() > image.pixelColor(10, 4).redF());
    }
};

PLIVONDO_WINDOW_TEST_MAIN(SplitterTest)
#include "tst_Splitter.moc"
