#include "RawShownArea.h"

#include <QTest>

#include <libraw/libraw_const.h>

// Which of libraw's numbers a raw is shown by, over the values libraw gives for real cameras'
// files (no such file can be built here): the file's own crop, or libraw's visible area.
class TestRawShownArea : public QObject
{
    Q_OBJECT

private slots:
    void shownArea_data()
    {
        QTest::addColumn<unsigned>("maker");
        QTest::addColumn<bool>("dng");
        QTest::addColumn<QSize>("dngCrop");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("inset"); // x or y -1: no origin declared
        QTest::addColumn<bool>("rotatedSensor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("withinVisible");

        const unsigned canon = LIBRAW_CAMERAMAKER_Canon;
        const QSize cr3Frame(6288, 4056);
        const QRect cr3Visible(168, 36, 6024, 4020);
        const QSize none;
        // A CR3 of a camera that makes 6000x4000 pictures: its aspect crop placed by its
        // sensor borders, inside libraw's visible area but not at its centre.
        QTest::newRow("Canon crop") << canon << false << none << cr3Frame << cr3Visible << QRect(176, 44, 6000, 4000)
                                    << false << QSize(6000, 4000) << QRect(8, 8, 6000, 4000);
        QTest::newRow("Canon crop of the visible area") << canon << false << none << cr3Frame << cr3Visible << cr3Visible
                                                        << false << QSize(6024, 4020) << QRect();
        QTest::newRow("Canon crop without an origin") << canon << false << none << cr3Frame << cr3Visible
                                                      << QRect(-1, -1, 6000, 4000) << false << QSize(6000, 4000) << QRect();
        // Sensor borders one column wider than the area libraw keeps on even columns.
        QTest::newRow("Canon borders past the visible area")
            << canon << false << none << cr3Frame << QRect(170, 36, 6022, 4020) << QRect(169, 36, 6024, 4020) << false
            << QSize(6024, 4020) << QRect();
        QTest::newRow("Canon crop past the sensor") << canon << false << none << cr3Frame << cr3Visible
                                                    << QRect(300, 46, 6000, 4000) << false << QSize(6024, 4020) << QRect();
        QTest::newRow("Canon without a crop") << canon << false << none << cr3Frame << cr3Visible << QRect() << false
                                              << QSize(6024, 4020) << QRect();
        // An NEF of a camera that makes 3008x2000 pictures declares no crop.
        QTest::newRow("Nikon without a crop") << unsigned(LIBRAW_CAMERAMAKER_Nikon) << false << none << QSize(3040, 2014)
                                              << QRect(0, 0, 3039, 2014) << QRect() << false << QSize(3039, 2014)
                                              << QRect();
        QTest::newRow("Nikon crop area") << unsigned(LIBRAW_CAMERAMAKER_Nikon) << false << none << QSize(6064, 4040)
                                         << QRect(0, 0, 6064, 4040) << QRect(8, 4, 6048, 4032) << false
                                         << QSize(6048, 4032) << QRect(8, 4, 6048, 4032);
        QTest::newRow("Sony full image size") << unsigned(LIBRAW_CAMERAMAKER_Sony) << false << none << QSize(6048, 4024)
                                              << QRect(0, 0, 6048, 4024) << QRect(-1, -1, 6000, 4000) << false
                                              << QSize(6000, 4000) << QRect();
        QTest::newRow("Fujifilm crop") << unsigned(LIBRAW_CAMERAMAKER_Fujifilm) << false << none << QSize(6384, 4182)
                                       << QRect(24, 12, 6264, 4170) << QRect(36, 16, 6240, 4160) << false
                                       << QSize(6240, 4160) << QRect(12, 4, 6240, 4160);
        QTest::newRow("Fujifilm sensor at 45 degrees") << unsigned(LIBRAW_CAMERAMAKER_Fujifilm) << false << none
                                                       << QSize(4352, 1444) << QRect(0, 0, 4352, 1444)
                                                       << QRect(0, 0, 2304, 1440) << true << QSize(4352, 1444) << QRect();
        QTest::newRow("Olympus crop") << unsigned(LIBRAW_CAMERAMAKER_Olympus) << false << none << QSize(5240, 3912)
                                      << QRect(0, 0, 5240, 3912) << QRect(8, 8, 5184, 3888) << false
                                      << QSize(5184, 3888) << QRect(8, 8, 5184, 3888);
        // Pentax's numbers are the raw area, not the picture; other makers' are not read as crops.
        QTest::newRow("Pentax raw area") << unsigned(LIBRAW_CAMERAMAKER_Pentax) << false << none << QSize(4992, 3284)
                                         << QRect(0, 0, 4928, 3264) << QRect(8, 8, 4936, 3272) << false
                                         << QSize(4928, 3264) << QRect();
        QTest::newRow("Panasonic") << unsigned(LIBRAW_CAMERAMAKER_Panasonic) << false << none << QSize(5200, 3904)
                                   << QRect(0, 0, 5200, 3904) << QRect(0, 0, 5184, 3888) << false << QSize(5200, 3904)
                                   << QRect();
        // A DNG shows its own default crop, else the visible area, whatever its maker notes say.
        QTest::newRow("DNG with a default crop") << canon << true << QSize(3456, 2304) << QSize(3528, 2336)
                                                 << QRect(36, 16, 3456, 2302) << QRect() << false << QSize(3456, 2304)
                                                 << QRect();
        QTest::newRow("DNG without one") << canon << true << none << QSize(3528, 2336) << QRect(0, 0, 3528, 2336)
                                         << QRect(12, 12, 3456, 2304) << false << QSize(3528, 2336) << QRect();
        QTest::newRow("DNG crop past the sensor") << canon << true << QSize(9000, 2304) << QSize(3528, 2336)
                                                  << QRect(0, 0, 3528, 2336) << QRect() << false << QSize(3528, 2336)
                                                  << QRect();
    }
    void shownArea()
    {
        QFETCH(unsigned, maker);
        QFETCH(bool, dng);
        QFETCH(QSize, dngCrop);
        QFETCH(QSize, frame);
        QFETCH(QRect, visible);
        QFETCH(QRect, inset);
        QFETCH(bool, rotatedSensor);
        QFETCH(QSize, size);
        QFETCH(QRect, withinVisible);

        RawShownArea::Layout layout;
        layout.maker = maker;
        layout.dng = dng;
        layout.dngCrop = dngCrop;
        layout.frame = frame;
        layout.visible = visible;
        layout.insetSize = inset.size();
        layout.insetOrigin = inset.topLeft();
        layout.rotatedSensor = rotatedSensor;
        const RawShownArea::Area area = RawShownArea::of(layout);
        QCOMPARE(area.size, size);
        QCOMPARE(area.withinVisible, withinVisible);
    }

    // A crop of a 400x200 visible area in the picture libraw develops from it, at half size,
    // turned and mirrored by its flip.
    void placedInTheDevelopedPicture_data()
    {
        QTest::addColumn<QRect>("withinVisible");
        QTest::addColumn<QSize>("developed");
        QTest::addColumn<int>("flip");
        QTest::addColumn<QRect>("cut");
        const QRect crop(20, 10, 300, 160);
        QTest::newRow("upright") << crop << QSize(200, 100) << 0 << QRect(10, 5, 150, 80);
        QTest::newRow("half turn") << crop << QSize(200, 100) << 3 << QRect(40, 15, 150, 80);
        QTest::newRow("quarter turn clockwise") << crop << QSize(100, 200) << 6 << QRect(15, 10, 80, 150);
        QTest::newRow("quarter turn counter-clockwise") << crop << QSize(100, 200) << 5 << QRect(5, 40, 80, 150);
        QTest::newRow("full size") << crop << QSize(400, 200) << 0 << crop;
        QTest::newRow("odd edges") << QRect(13, 7, 301, 161) << QSize(200, 100) << 0 << QRect(7, 4, 150, 80);
    }
    void placedInTheDevelopedPicture()
    {
        QFETCH(QRect, withinVisible);
        QFETCH(QSize, developed);
        QFETCH(int, flip);
        QFETCH(QRect, cut);
        QCOMPARE(RawShownArea::inDeveloped(withinVisible, QSize(400, 200), developed, flip), cut);
    }
};

QTEST_GUILESS_MAIN(TestRawShownArea)
#include "tst_RawShownArea.moc"
