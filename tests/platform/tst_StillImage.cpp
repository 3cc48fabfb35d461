#include "StillImage.h"

#include "support/TempTree.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

#include <libheif/heif.h>
#include <sys/stat.h>

namespace {

// Left half red, right half blue: after a quarter turn the halves say which way it went.
QImage twoHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// A JPEG with an EXIF block that holds only the orientation tag.
QByteArray jpegWithOrientation(const QImage &image, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    if (orientation == 0)
        return jpeg;
    QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                                    // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);                  // Orientation, SHORT, 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');                                        // no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool isReddish(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBluish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }

// A HEIC written by libheif with the given orientation; empty when no encoder is at hand.
QString writeHeic(const QString &path, const QImage &source, heif_orientation orientation)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code)
        return {};
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    const bool ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
        && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);
    return ok ? path : QString();
}

} // namespace

class TestStillImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { heif_init(nullptr); }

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
        const QString path = tree.write(QStringLiteral("photo.jpg"), jpegWithOrientation(twoHalves(400, 200), orientation));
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
        QVERIFY(twoHalves(300, 100).save(png));
        QCOMPARE(StillImage::pixelSize(png), QSize(300, 100));
        QCOMPARE(StillImage::decodeFitting(png, QSize(640, 360)).size(), QSize(300, 100)); // never enlarged
        QCOMPARE(StillImage::decodeFitting(png, QSize(150, 150)).size(), QSize(150, 50));

        const QString tiff = tree.path(QStringLiteral("b.TIF"));
        QImageWriter writer(tiff, "tiff");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(twoHalves(300, 100)));
        QCOMPARE(StillImage::pixelSize(tiff), QSize(100, 300));
        const QImage upright = StillImage::decodeFitting(tiff, QSize(640, 640));
        QCOMPARE(upright.size(), QSize(100, 300));
        QVERIFY(isReddish(upright.pixel(50, 20)));
    }

    void heicWithRotation()
    {
        TempTree tree;
        const QString path = writeHeic(tree.path(QStringLiteral("IMG_0001.HEIC")), twoHalves(128, 64),
                                       heif_orientation_rotate_90_cw);
        if (path.isEmpty())
            QSKIP("libheif has no HEVC encoder here: no HEIC fixture");
        QCOMPARE(StillImage::pixelSize(path), QSize(64, 128));
        const QImage image = StillImage::decodeFitting(path, QSize(32, 32));
        QCOMPARE(image.size(), QSize(16, 32));
        QVERIFY(isReddish(image.pixel(8, 3)));
        QVERIFY(isBluish(image.pixel(8, 28)));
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
