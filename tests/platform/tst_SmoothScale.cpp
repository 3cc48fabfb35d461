#include "SmoothScale.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// Peak signal-to-noise ratio of b against a over all four channels, in dB.
double psnr(const QImage &a, const QImage &b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i)
            squares += (p[i] - q[i]) * (p[i] - q[i]);
    }
    const double mean = squares / (4.0 * a.width() * a.height());
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// Every pixel different, as grain or foliage leaves a picture: the hardest case for a filter.
QImage grain(const QSize &size, QImage::Format format, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 value = random.generate();
            const int alpha = format == QImage::Format_RGB32 ? 255 : int(value >> 24);
            row[x] = qRgba(int(value & 0xff) * alpha / 255, int((value >> 8) & 0xff) * alpha / 255,
                           int((value >> 16) & 0xff) * alpha / 255, alpha);
        }
    }
    return image;
}

// Bands and a disc with soft edges, as a photograph's larger shapes.
QImage shapes(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i)
        painter.fillRect(QRectF(i * size.width() / 8.0, 0, size.width() / 8.0, size.height()), QColor::fromHsv(i * 45, 220, 230));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size.width() * 0.3, size.height() * 0.2, size.width() * 0.4, size.height() * 0.6));
    return image;
}

} // namespace

class TestSmoothScale : public QObject
{
    Q_OBJECT

private slots:
    // A reduction averages the area under each new pixel as Qt's smooth scaling does, within the
    // rounding of 8-bit weights, for every ratio a card or a row asks for after the DCT has halved
    // the picture; the processor's own path and the portable one give the very same bytes.
    void reducesLikeQt_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("size");
        const QSize stored(640, 360), halved(320, 180);
        QTest::newRow("2x card from the full picture") << grain(stored, QImage::Format_RGB32, 1) << QSize(380, 214);
        QTest::newRow("1x card from the halved picture") << grain(halved, QImage::Format_RGB32, 2) << QSize(190, 107);
        QTest::newRow("wide card") << grain(halved, QImage::Format_RGB32, 3) << QSize(301, 169);
        QTest::newRow("list row, odd widths") << grain(QSize(161, 91), QImage::Format_RGB32, 4) << QSize(97, 55);
        QTest::newRow("one side kept") << grain(stored, QImage::Format_RGB32, 5) << QSize(640, 214);
        QTest::newRow("a quarter") << grain(stored, QImage::Format_RGB32, 6) << QSize(160, 90);
        QTest::newRow("a pixel less") << grain(stored, QImage::Format_RGB32, 7) << QSize(639, 359);
        QTest::newRow("translucent, premultiplied")
            << grain(halved, QImage::Format_ARGB32_Premultiplied, 8) << QSize(190, 107);
        QTest::newRow("shapes") << shapes(stored) << QSize(380, 214);
    }
    void reducesLikeQt()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, size);
        image.setDevicePixelRatio(2.0);
        const QImage fast = SmoothScale::scaled(image, size);
        const QImage portable = SmoothScale::reducedForTesting(image, size, true);
        QCOMPARE(fast.size(), size);
        QCOMPARE(fast.format(), image.format());
        QCOMPARE(fast.devicePixelRatio(), 2.0);
        QCOMPARE(portable, fast);
        QCOMPARE(SmoothScale::reducedForTesting(image, size, false), fast);

        const QImage qt = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double db = psnr(qt, fast);
        QVERIFY2(db >= 48.0, qPrintable(QString::number(db, 'f', 1) + " dB"));
    }

    // A flat colour, alpha included, comes back exactly, to the last column and row: the shares
    // under every new pixel add up to the whole.
    void flatColourStaysExact_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("opaque") << QColor(201, 13, 77) << QImage::Format_RGB32 << QSize(640, 360) << QSize(380, 214);
        QTest::newRow("white, odd sizes") << QColor(Qt::white) << QImage::Format_RGB32 << QSize(333, 187) << QSize(101, 57);
        QTest::newRow("half transparent")
            << QColor(240, 120, 60, 128) << QImage::Format_ARGB32_Premultiplied << QSize(320, 180) << QSize(190, 107);
    }
    void flatColourStaysExact()
    {
        QFETCH(QColor, colour);
        QFETCH(QImage::Format, format);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QImage image(from, format);
        image.fill(colour);
        QImage expected(to, format);
        expected.fill(colour);
        for (const bool portable : {false, true})
            QCOMPARE(SmoothScale::reducedForTesting(image, to, portable), expected);
    }

    // What the reduction does not take is Qt's to do: the same pixels as Qt's smooth scaling.
    void restIsQtsOwn_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("size");
        QTest::newRow("enlarged") << grain(QSize(320, 180), QImage::Format_RGB32, 9) << QSize(380, 214);
        QTest::newRow("wider, lower") << grain(QSize(320, 180), QImage::Format_RGB32, 10) << QSize(380, 107);
        QTest::newRow("straight alpha") << grain(QSize(320, 180), QImage::Format_ARGB32, 11) << QSize(190, 107);
        QTest::newRow("to less than a quarter") << grain(QSize(640, 360), QImage::Format_RGB32, 12) << QSize(96, 54);
        QTest::newRow("eight bits a pixel")
            << grain(QSize(320, 180), QImage::Format_RGB32, 13).convertToFormat(QImage::Format_Grayscale8) << QSize(190, 107);
    }
    void restIsQtsOwn()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, size);
        QVERIFY(SmoothScale::reducedForTesting(image, size, false).isNull());
        QCOMPARE(SmoothScale::scaled(image, size), image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    void sameSizeAndNothing()
    {
        const QImage image = grain(QSize(64, 36), QImage::Format_RGB32, 14);
        QCOMPARE(SmoothScale::scaled(image, image.size()).cacheKey(), image.cacheKey());
        QVERIFY(SmoothScale::scaled(image, QSize(0, 10)).isNull());
        QVERIFY(SmoothScale::scaled(QImage(), QSize(10, 10)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestSmoothScale)
#include "tst_SmoothScale.moc"
