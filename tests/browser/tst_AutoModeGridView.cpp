/*
 * Checks the folder grid by building paths with folders(), showing an AutoModeGridView, and
 * comparing its tileFrame rectangles against six equal 16:9 cells per row. It then reads the
 * grabbed viewport through PixelChecks to see which cells hold a drawn folder. Other tests cover
 * the 180-point floor on height, the label FolderTile takes from the last part of a path, a long
 * label kept inside its tile, and a scroll reset that only a change in folder count triggers.
 */
#include "AutoModeGridView.h"
#include "FolderTile.h"
#include "Palette.h"
#include "support/PixelChecks.h"
#include "support/Waits.h"

#include <QScrollBar>
#include <QTest>

namespace {

// Paths under /media/card/ named stem plus an index from 0: folders(2) gives Folder_0 and
// Folder_1, and the same count with another stem gives equally many different paths.
QStringList folders(int count, const QString &stem = QStringLiteral("Folder_"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("/media/card/") + stem + QString::number(i));
    return list;
}

QImage paint(AutoModeGridView &grid)
{
    // One pixel format for every pixel the checks read, whatever the grab returns.
    return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class AutoModeGridViewTest : public QObject
{
    Q_OBJECT

private slots:
    void tilesSixToARow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        // Rows round up at six tiles: seven folders need two rows, twelve fill two exactly, and
        // none makes no row.
        QTest::newRow("no folder") << 0 << 0;
        QTest::newRow("one folder") << 1 << 1;
        QTest::newRow("seven folders") << 7 << 2;
        QTest::newRow("twelve folders") << 12 << 2;
    }

    // Every row has six equal cells; a short row keeps its tiles at the full rows' size and
    // leaves the rest of its cells empty.
    void tilesSixToARow()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        AutoModeGridView grid;
        grid.resize(1000, 600);
        grid.setFolders(folders(count));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid, Waits::hangMs));
        QCOMPARE(grid.rowCount(), rows);
        // Five gaps lie between six cells, and what is left of the viewport's width is shared
        // equally among the cells.
        const qreal cell = (grid.viewport()->width() - 5 * AutoModeGridView::spacing) / 6;
        const QImage image = paint(grid);
        for (int index = 0; index < rows * 6; ++index) {
            const QRectF frame = grid.tileFrame(index);
            QCOMPARE(frame.width(), cell);
            QCOMPARE(frame.height(), cell * 9 / 16);
            // Each column starts one cell and a 4-point gap after the previous one: index 7 is
            // column 1 of row 1.
            QCOMPARE(frame.left(), (index % 6) * (cell + 4));
            QCOMPARE(frame.top(), (index / 6) * (cell * 9 / 16 + 4));
            // The folder symbol in accent blue fills the middle of a tile; a filler shows nothing.
            const QRect middle = QRectF(frame.center() - QPointF(10, 10), QSizeF(20, 20)).toRect();
            // Of the 400 pixels in a 20 by 20 square at the tile's centre, a folder tile must have
            // more than 300 bluish ones; a filler cell is compared against the bottom-left pixel
            // as background.
            const int blue = PixelChecks::bluish(image, middle);
            if (index < count)
                QVERIFY2(blue > 300, qPrintable(QString::number(index)));
            else
                QVERIFY2(PixelChecks::inked(image, frame.toRect(), image.pixelColor(0, image.height() - 1)) == 0,
                         qPrintable(QString::number(index)));
        }
        // With no folder, the whole viewport must be the one colour of its top-left pixel.
        if (count == 0)
            QCOMPARE(PixelChecks::inked(image, image.rect(), image.pixelColor(0, 0)), 0);
    }

    void atLeast180High()
    {
        AutoModeGridView grid;
        QCOMPARE(grid.minimumHeight(), 180);
        // Asked for 100 points of height, the grid stays at its 180-point minimum.
        grid.resize(1000, 100);
        QCOMPARE(grid.height(), 180);
    }

    void labelIsTheFolderName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("folder") << "/media/card/Client_Shoot_Day2" << "Client_Shoot_Day2";
        // The trailing slash leaves no empty last part to become the label.
        QTest::newRow("trailing slash") << "/media/card/Broll/" << "Broll";
    }

    void labelIsTheFolderName()
    {
        QFETCH(QString, url);
        QFETCH(QString, label);
        QCOMPARE(FolderTile(url).label(), label);
    }

    // A long name is cut to one line at the tile's width: nothing of it reaches the next cell.
    void longNameStaysInItsTile()
    {
        AutoModeGridView grid;
        grid.resize(900, 400);
        // 120 capital Ws, a wide glyph, make a name far longer than any tile.
        grid.setFolders({QStringLiteral("/media/") + QString(120, QLatin1Char('W'))});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid, Waits::hangMs));
        const QRectF tile = grid.tileFrame(0);
        const FolderTile folder(grid.folders().first());
        const QRectF plate = folder.labelPlate(tile);
        QCOMPARE(plate.left(), tile.left());
        QCOMPARE(plate.bottom(), tile.bottom());
        QCOMPARE(plate.width(), tile.width());
        const QImage image = paint(grid);
        // From two points right of the tile to the viewport's edge, no pixel may differ from the
        // bottom-right background.
        const QRect beyond = QRectF(tile.right() + 2, tile.top(), grid.viewport()->width() - tile.right() - 2, tile.height())
                                 .toRect();
        QCOMPARE(PixelChecks::inked(image, beyond, image.pixelColor(image.width() - 1, image.height() - 1)), 0);
        // More than 20 light pixels on the plate show that the cut name is still drawn.
        QVERIFY(PixelChecks::count(image, plate.toRect(), [](const QColor &c) { return c.lightnessF() > 0.3; }) > 20);
    }

    // A different number of folders is a new grid: it starts at the top.
    void newFolderCountStartsAtTheTop()
    {
        AutoModeGridView grid;
        grid.resize(600, 200);
        grid.setFolders(folders(60));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid, Waits::hangMs));
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QVERIFY(grid.verticalScrollBar()->value() > 0);
        QStringList renamed = folders(60, QStringLiteral("Other_"));
        // The same count under other names leaves the scroll position where it was.
        grid.setFolders(renamed);
        QVERIFY(grid.verticalScrollBar()->value() > 0);
        grid.setFolders(folders(61));
        QCOMPARE(grid.verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(AutoModeGridViewTest)
#include "tst_AutoModeGridView.moc"
