#include "StillImage.h"

#include "JpegCodec.h"
#include "support/PeakMemory.h"
#include "support/ProcessorClock.h"
#include "support/StillFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QBuffer>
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

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * (size - 1 - i)));
}

// The PNG with its header declaring width x height, its checksum made to match.
QByteArray pngDeclaring(QByteArray png, int width, int height)
{
    putBigEndian(png, 16, quint32(width), 4);
    putBigEndian(png, 20, quint32(height), 4);
    quint32 crc = 0xFFFFFFFF;
    for (qsizetype i = 12; i < 29; ++i) {
        crc ^= uchar(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    putBigEndian(png, 29, ~crc, 4);
    return png;
}

// The little-endian TIFF with its first directory declaring width x height.
QByteArray tiffDeclaring(QByteArray tiff, int width, int height)
{
    auto u16 = [&](qsizetype at) { return quint32(uchar(tiff[at]) | uchar(tiff[at + 1]) << 8); };
    const qsizetype ifd = qsizetype(u16(4) | u16(6) << 16);
    for (quint32 i = 0; i < u16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        const quint32 tag = u16(entry);
        if (tag != 256 && tag != 257)
            continue;
        const quint32 value = quint32(tag == 256 ? width : height);
        for (int b = 0; b < 4; ++b) // a SHORT takes the low half, a LONG all four bytes
            tiff[entry + 8 + b] = u16(entry + 2) == 3 && b >= 2 ? char(0) : char(value >> (8 * b));
    }
    return tiff;
}

} // namespace

class TestStillImage : public QObject
{
    Q_OBJECT

private slots:
    // Every EXIF orientation: four coloured quarters tell each turn and mirror apart.
    void sizeAndUprightPicture_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("corners"); // top left, top right, bottom left, bottom right
        QTest::newRow("no tag") << 0 << QSize(400, 200) << "RBGY";
        QTest::newRow("1 as stored") << 1 << QSize(400, 200) << "RBGY";
        QTest::newRow("2 mirrored") << 2 << QSize(400, 200) << "BRYG";
        QTest::newRow("3 half turn keeps width x height") << 3 << QSize(400, 200) << "YGBR";
        QTest::newRow("4 upside down mirror") << 4 << QSize(400, 200) << "GYRB";
        QTest::newRow("5 transposed") << 5 << QSize(200, 400) << "RGBY";
        QTest::newRow("6 turns clockwise") << 6 << QSize(200, 400) << "GRYB";
        QTest::newRow("7 transversed") << 7 << QSize(200, 400) << "YBGR";
        QTest::newRow("8 turns counter-clockwise") << 8 << QSize(200, 400) << "BYRG";
    }
    void sizeAndUprightPicture()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QString, corners);
        QImage quarters(400, 200, QImage::Format_RGB32);
        {
            QPainter painter(&quarters);
            painter.fillRect(0, 0, 200, 100, Qt::red);
            painter.fillRect(200, 0, 200, 100, Qt::blue);
            painter.fillRect(0, 100, 200, 100, Qt::green);
            painter.fillRect(200, 100, 200, 100, Qt::yellow);
        }
        TempTree tree;
        const QString path = tree.write(QStringLiteral("photo.jpg"), StillFixtures::jpegWithOrientation(quarters, orientation));
        QCOMPARE(StillImage::pixelSize(path), size);

        const QImage full = StillImage::decodeFitting(path, QSize(640, 640));
        QCOMPARE(full.size(), size);
        const int right = full.width() - 20, bottom = full.height() - 20;
        const QPoint at[4] = {QPoint(20, 20), QPoint(right, 20), QPoint(20, bottom), QPoint(right, bottom)};
        QString seen;
        for (const QPoint &point : at) {
            const QColor c = full.pixelColor(point);
            seen += c.red() > 180 && c.green() > 180 ? u'Y' : c.red() > 180 ? u'R' : c.green() > 180 ? u'G' : u'B';
        }
        QCOMPARE(seen, corners);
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

    // A DNG shows the size its default crop declares. Behind a colour filter libraw moves an odd
    // crop origin to even rows and columns and trims the crop to match (3456x2304 showed as
    // 3456x2302); without a crop, libraw's visible area shows, odd sides and all (asked for a
    // half-size picture before opening, libraw trims it to even sides: 3039x2014 showed 3038x2014).
    void rawSizeIsTheDeclaredCrop_data()
    {
        QTest::addColumn<QSize>("sensor");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<QSize>("size");
        QTest::newRow("odd origin") << QSize(448, 248) << QRect(25, 23, 400, 200) << QSize(400, 200);
        QTest::newRow("odd origin and size") << QSize(448, 248) << QRect(25, 23, 401, 199) << QSize(401, 199);
        QTest::newRow("the whole area") << QSize(448, 248) << QRect(0, 0, 448, 248) << QSize(448, 248);
        QTest::newRow("no crop") << QSize(448, 248) << QRect() << QSize(448, 248);
        QTest::newRow("no crop, odd sides") << QSize(449, 249) << QRect() << QSize(449, 249);
    }
    void rawSizeIsTheDeclaredCrop()
    {
        QFETCH(QSize, sensor);
        QFETCH(QRect, crop);
        QFETCH(QSize, size);
        TempTree tree;
        const QString path = tree.write(QStringLiteral("RAW_0002.DNG"), StillFixtures::bayerDng(sensor, crop));
        QCOMPARE(StillImage::pixelSize(path), size);
        // The picture shows the cropped area, at half size.
        const QImage picture = StillImage::decodeFitting(path, QSize(640, 640));
        QVERIFY(qAbs(picture.width() - size.width() / 2) <= 2 && qAbs(picture.height() - size.height() / 2) <= 2);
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

    // A few kilobytes can declare a picture of hundreds of megapixels; decoding one took seconds
    // and gigabytes. Their sizes are reported as declared, their pictures are never decoded.
    void oversizedStillsAreNotDecoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        const QImage small = StillFixtures::twoHalves(64, 32);
        QTest::newRow("JPEG") << "big.jpg" << StillFixtures::jpegDeclaring(encoded(small, "JPEG"), QSize(60000, 30000)) << QSize(60000, 30000);
        QTest::newRow("PNG") << "big.png" << pngDeclaring(encoded(small, "PNG"), 20000, 20000) << QSize(20000, 20000);
        QTest::newRow("TIFF") << "big.tif" << tiffDeclaring(encoded(small, "TIFF"), 20000, 15000) << QSize(20000, 15000);
        QTest::newRow("DNG") << "big.dng" << StillFixtures::linearDng(small, 1, {}, QSize(20000, 15000))
                             << QSize(20000, 15000);
        // 1,000 tiles of 512x512 that all point at one coded tile.
        QImage tile(512, 512, QImage::Format_RGB32);
        tile.fill(Qt::red);
        QTest::newRow("HEIC grid") << "big.heic" << StillFixtures::heicGrid(tile, 40, 25) << QSize(20480, 12800);
    }
    void oversizedStillsAreNotDecoded()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        if (bytes.isEmpty())
            QSKIP("libheif has no HEVC encoder here: no HEIC fixture");
        TempTree tree;
        const QString path = tree.write(name, bytes);
        ProcessorClock clock;
        clock.start();
        QCOMPARE(StillImage::pixelSize(path), declared);
        QVERIFY(StillImage::decodeFitting(path, QSize(640, 640)).isNull());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    }

    // A progressive picture is decoded from coefficients kept for the whole of it, whatever the
    // DCT reduction: a few kilobytes that declared 15800x15800 (under the pixel cap) took 750 MB
    // at 4:2:0 and 1.5 GB at 4:4:4, and many seconds. Such a file keeps its declared size and
    // gets no picture, for the cost of its header; no other reader is tried on it (Qt's, which
    // reads the CMYK that libjpeg's own output cannot show, would spend 2 GB).
    void progressiveBuffersAreBudgeted_data()
    {
        QTest::addColumn<StillFixtures::Colour>("colour");
        QTest::newRow("4:2:0") << StillFixtures::Colour::subsampledChroma;
        QTest::newRow("4:4:4") << StillFixtures::Colour::fullChroma;
        QTest::newRow("CMYK") << StillFixtures::Colour::cmyk;
    }
    void progressiveBuffersAreBudgeted()
    {
        QFETCH(StillFixtures::Colour, colour);
        const QSize declared(15800, 15800);
        const QByteArray bytes = StillFixtures::jpegDeclaring(StillFixtures::progressiveJpeg(QSize(64, 64), colour), declared);
        QVERIFY(bytes.size() < 8 * 1024);
        TempTree tree;
        const QString path = tree.write(QStringLiteral("hostile.jpg"), bytes);
        PeakMemory memory;
        if (!memory.start())
            QSKIP("the peak resident size cannot be measured here");
        const StillImage::Still still = StillImage::read(path, QSize(640, 640));
        const qint64 growth = memory.growth();
        QCOMPARE(still.size, declared);
        QVERIFY(still.image.isNull());
        // The refusal comes before libjpeg allocates its buffers; the bound is far above that.
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QString::number(growth >> 10) + QStringLiteral(" KiB")));
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readBytes(bytes, &header, [](const JpegCodec::Header &) { return QSize(640, 640); }).isNull());
        QVERIFY(header.overBudget);
    }

    // What a progressive picture's coefficients may take is earned by the bytes of its scans:
    // 256 for each, never less than 64 MB nor more than 256 MB. Comments and application
    // segments earn nothing: a 4 KB picture padded with a megabyte of comments bought a
    // declared 9400x9400 its 300 MB. Read from a file and from bytes alike.
    void progressiveBudgetIsEarnedByScans_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        using Colour = StillFixtures::Colour;
        // A kilobyte and a half.
        const QByteArray small = StillFixtures::progressiveJpeg(QSize(64, 64), Colour::subsampledChroma);
        // 75 MB of coefficients at 4:2:0, more than any picture may take, 48 MB within it.
        const QSize large(5000, 5000), within(4000, 4000);
        QTest::newRow("a few kilobytes, within what any picture may take")
            << StillFixtures::jpegDeclaring(small, within) << true;
        QTest::newRow("a few kilobytes") << StillFixtures::jpegDeclaring(small, large) << false;
        QTest::newRow("a few kilobytes and a megabyte of comments")
            << StillFixtures::withSegments(StillFixtures::jpegDeclaring(small, large), 0xFE, 1 << 20) << false;
        QTest::newRow("a few kilobytes and a megabyte of application data")
            << StillFixtures::withSegments(StillFixtures::jpegDeclaring(small, large), 0xE2, 1 << 20) << false;
        // A grainy picture of 1600x1600 has 450 KB of scans, more than the 300 KB that 75 MB ask.
        QTest::newRow("scans that earn it")
            << StillFixtures::jpegDeclaring(StillFixtures::progressiveJpeg(QSize(1600, 1600), Colour::subsampledChroma), large)
            << true;
        // 7000x7000 at 4:4:4 needs 294 MB; no scans earn more than 256 MB, not even these 2 MB.
        QTest::newRow("megabytes of scans, over the most any picture may take")
            << StillFixtures::jpegDeclaring(StillFixtures::progressiveJpeg(QSize(2400, 2400), Colour::fullChroma), QSize(7000, 7000))
            << false;
    }
    void progressiveBudgetIsEarnedByScans()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        TempTree tree;
        const QString path = tree.write(QStringLiteral("picture.jpg"), bytes);
        QCOMPARE(!StillImage::read(path, QSize(640, 640)).image.isNull(), decoded);
        JpegCodec::Header header;
        const QImage image = JpegCodec::readBytes(bytes, &header, [](const JpegCodec::Header &) { return QSize(640, 640); });
        QCOMPARE(!image.isNull(), decoded);
        QCOMPARE(header.overBudget, !decoded);
    }

    // A progressive photograph of 24 megapixels needs 72 MB of coefficients, more than any file
    // is allowed whatever its size: its bytes earn it the rest.
    void progressivePhotographGetsItsPicture()
    {
        TempTree tree;
        const QString path =
            tree.write(QStringLiteral("photo.jpg"), StillFixtures::progressiveJpeg(QSize(6000, 4000), StillFixtures::Colour::subsampledChroma));
        const StillImage::Still still = StillImage::read(path, QSize(640, 640));
        QCOMPARE(still.size, QSize(6000, 4000));
        QCOMPARE(still.image.size(), QSize(640, 426));
        QVERIFY(isReddish(still.image.pixel(20, 200)));
        QVERIFY(isBluish(still.image.pixel(620, 200)));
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
        QVERIFY(clock.elapsed() < Waits::promptMs);
    }
};

QTEST_GUILESS_MAIN(TestStillImage)
#include "tst_StillImage.moc"
