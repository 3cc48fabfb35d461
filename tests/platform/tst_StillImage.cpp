#include "StillImage.h"

#include "support/StillFixtures.h"
#include "support/TempTree.h"

#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

#include <sys/stat.h>

namespace {

bool isReddish(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBluish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }
bool isGreenish(QRgb c) { return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100; }

// The two halves inside a green frame of the given width.
QImage framedHalves(int width, int height, int frame)
{
    QImage image(width + 2 * frame, height + 2 * frame, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter(&image).drawImage(frame, frame, StillFixtures::twoHalves(width, height));
    return image;
}

} // namespace

class TestStillImage : public QObject
{
    Q_OBJECT

private slots:
    void sizeAndUprightPicture_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("redOnTop"); // only for quarter turns
        QTest::newRow("no tag") << 0 << QSize(400, 200) << false;
        QTest::newRow("half turn keeps width x height") << 3 << QSize(400, 200) << false;
        QTest::newRow("orientation 6 turns clockwise") << 6 << QSize(200, 400) << true;
        QTest::newRow("orientation 8 turns counter-clockwise") << 8 << QSize(200, 400) << false;
    }
    void sizeAndUprightPicture()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(bool, redOnTop);
        TempTree tree;
        const QString path = tree.write(QStringLiteral("photo.jpg"), StillFixtures::jpegWithOrientation(StillFixtures::twoHalves(400, 200), orientation));
        QCOMPARE(StillImage::pixelSize(path), size);

        const QImage full = StillImage::decodeFitting(path, QSize(640, 640));
        QCOMPARE(full.size(), size);
        if (size.height() > size.width()) {
            const QRgb top = full.pixel(100, 20), bottom = full.pixel(100, 380);
            QVERIFY(redOnTop ? isReddish(top) && isBluish(bottom) : isBluish(top) && isReddish(bottom));
        } else {
            const QRgb left = full.pixel(20, 100), right = full.pixel(380, 100);
            QVERIFY(orientation == 3 ? isBluish(left) && isReddish(right) : isReddish(left) && isBluish(right));
        }
        // Fitting happens on the upright picture.
        const QImage small = StillImage::decodeFitting(path, QSize(100, 100));
        QCOMPARE(small.size(), size.scaled(100, 100, Qt::KeepAspectRatio));
    }

    void pngAndTiff()
    {
        TempTree tree;
        const QString png = tree.path(QStringLiteral("a.png"));
        QVERIFY(StillFixtures::twoHalves(300, 100).save(png));
        QCOMPARE(StillImage::pixelSize(png), QSize(300, 100));
        QCOMPARE(StillImage::decodeFitting(png, QSize(640, 360)).size(), QSize(300, 100)); // never enlarged
        QCOMPARE(StillImage::decodeFitting(png, QSize(150, 150)).size(), QSize(150, 50));

        const QString tiff = tree.path(QStringLiteral("b.TIF"));
        QImageWriter writer(tiff, "tiff");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(StillFixtures::twoHalves(300, 100)));
        QCOMPARE(StillImage::pixelSize(tiff), QSize(100, 300));
        const QImage upright = StillImage::decodeFitting(tiff, QSize(640, 640));
        QCOMPARE(upright.size(), QSize(100, 300));
        QVERIFY(isReddish(upright.pixel(50, 20)));
    }

    void heicWithRotation()
    {
        TempTree tree;
        const QString path =
            StillFixtures::writeHeic(tree.path(QStringLiteral("IMG_0001.HEIC")), StillFixtures::twoHalves(128, 64), 6);
        if (path.isEmpty())
            QSKIP("libheif has no HEVC encoder here: no HEIC fixture");
        QCOMPARE(StillImage::pixelSize(path), QSize(64, 128));
        const QImage image = StillImage::decodeFitting(path, QSize(32, 32));
        QCOMPARE(image.size(), QSize(16, 32));
        QVERIFY(isReddish(image.pixel(8, 3)));
        QVERIFY(isBluish(image.pixel(8, 28)));
    }

    // A raw's size is the area its file declares for showing (a DNG's default crop), not the
    // whole area the sensor recorded, and its picture shows that same area.
    void rawShowsItsDeclaredCrop_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::newRow("upright") << 1 << QSize(400, 200);
        QTest::newRow("quarter turn") << 6 << QSize(200, 400);
    }
    void rawShowsItsDeclaredCrop()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        TempTree tree;
        const QString path = tree.write(QStringLiteral("RAW_0001.DNG"),
                                        StillFixtures::linearDng(framedHalves(400, 200, 24), orientation,
                                                                 QRect(24, 24, 400, 200)));
        QCOMPARE(StillImage::pixelSize(path), size);

        const QImage picture = StillImage::decodeFitting(path, QSize(640, 640));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size.scaled(picture.size(), Qt::KeepAspectRatio));
        // No frame at any edge: the corners show the halves.
        const int right = picture.width() - 2, bottom = picture.height() - 2;
        for (const QPoint at : {QPoint(1, 1), QPoint(right, 1), QPoint(1, bottom), QPoint(right, bottom)})
            QVERIFY2(!isGreenish(picture.pixel(at)), qPrintable(QStringLiteral("frame at %1,%2").arg(at.x()).arg(at.y())));
        // Upright or turned clockwise, the red half starts at the top left.
        QVERIFY(isReddish(picture.pixel(1, 1)) && isBluish(picture.pixel(right, bottom)));
    }

    void unreadableFilesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage raw") << "DSC_0001.NEF" << QByteArray(5000, 'x');
        QTest::newRow("garbage heic") << "IMG.heic" << QByteArray("\0\0\0\x18" "ftypheic", 12);
        QTest::newRow("empty jpg") << "x.jpg" << QByteArray();
        QTest::newRow("truncated png") << "x.png" << QByteArray("\x89PNG\r\n\x1a\n", 8);
    }
    void unreadableFilesGiveNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TempTree tree;
        const QString path = tree.write(name, bytes);
        QVERIFY(!StillImage::pixelSize(path).isValid());
        QVERIFY(StillImage::decodeFitting(path, QSize(640, 640)).isNull());
        QVERIFY(!StillImage::pixelSize(tree.path(QStringLiteral("missing.jpg"))).isValid());
    }

    void fifoIsRefusedAtOnce()
    {
        TempTree tree;
        const QString path = tree.path(QStringLiteral("pipe.jpg"));
        QCOMPARE(mkfifo(path.toUtf8().constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!StillImage::pixelSize(path).isValid());
        QVERIFY(StillImage::decodeFitting(path, QSize(64, 64)).isNull());
        QVERIFY(clock.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(TestStillImage)
#include "tst_StillImage.moc"
