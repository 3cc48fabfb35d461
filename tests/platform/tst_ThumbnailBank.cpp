#include "CompactImage.h"
#include "JpegCodec.h"
#include "SmoothScale.h"
#include "ThumbnailBank.h"

#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Peak signal-to-noise ratio of b against a over the three colour channels, in dB.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int r = qRed(p[col]) - qRed(q[col]), g = qGreen(p[col]) - qGreen(q[col]), b = qBlue(p[col]) - qBlue(q[col]);
            squares += r * r + g * g + b * b;
        }
    }
    const double mean = squares / (3.0 * x.width() * x.height());
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// A waveform as the audio thumbnail draws it: a dark ground, a centre line, green bars.
QImage waveformLike()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, 320, 180), QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    painter.fillRect(QRectF(0, 89.5, 320, 1), QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    for (int i = 0; i < 160; ++i) {
        const double h = 10 + 130 * std::fabs(std::sin(i * 0.37));
        painter.fillRect(QRectF(2.0 * i, 90 - h / 2, 1.5, h), QColor::fromRgbF(0.17f, 0.48f, 0.17f));
    }
    return image;
}

// A translucent badge: many colours and transparency.
QImage translucent()
{
    QImage image(96, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 2, y * 3, (x * y) % 256, (x + y) % 256));
    return image;
}

// Detail everywhere, so that its compact form takes a real decode.
QImage grained(const QSize &size)
{
    QImage grain(size, QImage::Format_RGB32);
    for (int y = 0; y < grain.height(); ++y)
        for (int x = 0; x < grain.width(); ++x)
            grain.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    return grain;
}

QImage filled(const QSize &size, const QColor &colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

} // namespace

class TestThumbnailBank : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;

    // A 640x360 still as the pipeline letterboxes it: a picture between dark grey bands.
    QImage letterboxed(const QString &source) const
    {
        QImage canvas(640, 360, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(50, 0, 540, 360), QImage(source));
        canvas.setDevicePixelRatio(2.0);
        return canvas;
    }

private slots:
    void initTestCase()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        tree = std::make_unique<TempTree>();
        // A test card with grain, and a fractal: sharp edges, fine detail, saturated colour.
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc2=s=1620x1080,noise=alls=12:allf=u:all_seed=7", "-frames:v", "1"},
                                    tree->path("card.png")));
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "mandelbrot=s=1620x1080:maxiter=300", "-frames:v", "1"},
                                    tree->path("fractal.png")));
        QVERIFY(MediaFixtures::make({"-f", "lavfi", "-i", "testsrc2=s=320x180", "-frames:v", "1"}, tree->path("frame.png")));
        ThumbnailBank::setDecodesAheadForTesting(-1);
    }

    // Drawings and pictures with transparency are kept without loss, format, size and pixel
    // ratio included, in far less than their pixels take.
    void drawingsComeBackExactly_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<qsizetype>("mostBytes");
        QTest::newRow("a flat swatch") << filled(QSize(8, 8), Qt::red) << qsizetype(256);
        QTest::newRow("a waveform at twice its point size") << waveformLike() << qsizetype(16 * 1024);
        QTest::newRow("translucent") << translucent() << qsizetype(96 * 64 * 4);
        QTest::newRow("premultiplied, half transparent")
            << filled(QSize(40, 30), QColor(200, 100, 50, 128), QImage::Format_ARGB32_Premultiplied) << qsizetype(256);
    }
    void drawingsComeBackExactly()
    {
        QFETCH(QImage, image);
        QFETCH(qsizetype, mostBytes);
        const CompactImage compact = CompactImage::encode(image);
        QVERIFY(compact.isExact());
        QVERIFY2(compact.byteCount() <= mostBytes, qPrintable(QString::number(compact.byteCount())));

        ThumbnailBank bank;
        const QUuid id = QUuid::createUuid();
        bank.insert(id, compact);
        const QImage back = bank.value(id);
        QCOMPARE(back.format(), image.format());
        QCOMPARE(back, image);
        QCOMPARE(back.devicePixelRatio(), image.devicePixelRatio());
        // At its own size the card shows these very pixels.
        QCOMPARE(bank.scaled(id, image.size()), image);
    }

    // Photographs and video frames are compressed; at the size of a card, on a 1x and a 2x
    // screen, they differ from the uncompressed picture drawn the old way by less than the eye
    // can tell: at least 40 dB, an error of about 1% of the full range.
    void photographsLoseNothingVisibleAtCardSize_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("still");
        QTest::addColumn<QSize>("card");
        for (const QString &source : {QStringLiteral("card.png"), QStringLiteral("fractal.png")}) {
            QTest::addRow("still %s at 1x", qPrintable(source)) << source << true << QSize(190, 107);
            QTest::addRow("still %s at 2x", qPrintable(source)) << source << true << QSize(380, 214);
        }
        QTest::newRow("video frame at 1x") << "frame.png" << false << QSize(190, 107);
        QTest::newRow("video frame at 2x") << "frame.png" << false << QSize(380, 214);
    }
    void photographsLoseNothingVisibleAtCardSize()
    {
        QFETCH(QString, source);
        QFETCH(bool, still);
        QFETCH(QSize, card);
        const QImage image = still ? letterboxed(tree->path(source)) : QImage(tree->path(source));
        QVERIFY(!image.isNull());
        const CompactImage compact = CompactImage::encode(image);
        QVERIFY(!compact.isExact());
        // A sixth of its pixels' bytes at the most.
        QVERIFY2(compact.byteCount() * 6 <= image.sizeInBytes(), qPrintable(QString::number(compact.byteCount())));

        ThumbnailBank bank;
        const QUuid id = QUuid::createUuid();
        bank.insert(id, compact);
        const QImage shown = bank.scaled(id, card);
        QCOMPARE(shown.size(), card);
        const QImage uncompressed = image.scaled(card, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double db = psnr(uncompressed, shown);
        QVERIFY2(db >= 40.0, qPrintable(QString::number(db, 'f', 1) + " dB"));

        QCOMPARE(bank.value(id).size(), image.size());
        QCOMPARE(bank.value(id).devicePixelRatio(), image.devicePixelRatio());
    }

    // Where a card or a row is small enough for the DCT to halve the picture first, the filter
    // is no longer plain averaging by area; the compression still costs nothing visible: against
    // the picture before compression reduced the same way (a DCT of quality 100 and full chroma,
    // 52 dB from the picture itself), at least 40 dB. Against averaging by area alone the
    // sharper filter stays above 33 dB; a picture shifted by one pixel, or 1% too wide, falls
    // to 15-24 dB.
    void reducedInTheDctLosesNothingVisible_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("size");
        for (const QString &source : {QStringLiteral("card.png"), QStringLiteral("fractal.png")}) {
            QTest::addRow("%s, list row at 1x", qPrintable(source)) << source << QSize(96, 54);
            QTest::addRow("%s, list row at 2x", qPrintable(source)) << source << QSize(192, 108);
            QTest::addRow("%s, wide card at 1x", qPrintable(source)) << source << QSize(250, 141);
            QTest::addRow("%s, widest halved card", qPrintable(source)) << source << QSize(316, 178);
        }
    }
    void reducedInTheDctLosesNothingVisible()
    {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        const QImage image = letterboxed(tree->path(source));
        ThumbnailBank bank;
        const QUuid id = QUuid::createUuid();
        bank.insert(id, CompactImage::encode(image));
        const QImage shown = bank.scaled(id, size);
        QCOMPARE(shown.size(), size);

        const QImage reduced = JpegCodec::readBytes(JpegCodec::write(image, 100, false), nullptr,
                                                    [&size](const JpegCodec::Header &) { return size; });
        QVERIFY(reduced.width() < image.width());
        const double db = psnr(SmoothScale::scaled(reduced, size), shown);
        QVERIFY2(db >= 40.0, qPrintable(QString::number(db, 'f', 1) + " dB"));
        const double byArea = psnr(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), shown);
        QVERIFY2(byArea >= 33.0, qPrintable(QString::number(byArea, 'f', 1) + " dB"));
    }

    // Every picture comes back under its own id at the size asked for, also when the pictures
    // after it were decoded ahead, for two sizes at once.
    void eachCardGetsItsOwnPicture()
    {
        ThumbnailBank bank;
        QList<QUuid> ids;
        for (int i = 0; i < 40; ++i) {
            ids << QUuid::createUuid();
            bank.insert(ids.last(), CompactImage::encode(filled(QSize(320, 180), QColor::fromHsv(i * 9, 255, 255))));
        }
        for (const QSize &size : {QSize(190, 107), QSize(380, 214)}) {
            for (int i = 0; i < ids.size(); ++i) {
                const QImage image = bank.scaled(ids[i], size);
                QCOMPARE(image.size(), size);
                const QColor got = image.pixelColor(size.width() / 2, size.height() / 2);
                QVERIFY2(qAbs(got.hsvHue() - i * 9) <= 2, qPrintable(QStringLiteral("card %1 shows hue %2").arg(i).arg(got.hsvHue())));
            }
        }
    }

    // A paint whose time is up gets no picture for a card not decoded yet, is told it is late,
    // and hears once, in one signal per turn of the event loop, when each such picture can be
    // drawn; then it gets the right picture at once. Pictures decoded ahead of any paint, and
    // never late, are not announced: no view is waiting for them.
    void latePicturesAreAnnouncedOnce_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::newRow("decoding ahead") << -1;
        QTest::newRow("nothing decoded ahead") << 0;
    }
    void latePicturesAreAnnouncedOnce()
    {
        QFETCH(int, ahead);
        ThumbnailBank::setDecodesAheadForTesting(ahead);
        ThumbnailBank bank;
        QList<QUuid> ids;
        for (int i = 0; i < 24; ++i) {
            ids << QUuid::createUuid();
            bank.insert(ids.last(), CompactImage::encode(filled(QSize(320, 180), QColor::fromHsv(i * 15, 255, 255))));
        }
        QSignalSpy ready(&bank, &ThumbnailBank::picturesReady);
        const QSize size(190, 107);
        const QDeadlineTimer over(0);
        const auto showsItsOwn = [&](const QImage &image, int i) {
            return image.size() == size && qAbs(image.pixelColor(95, 53).hsvHue() - i * 15) <= 2;
        };
        // Each third card, then the first once more, as a second paint asks: it may find the
        // picture there already, and is announced all the same, once.
        QSet<QUuid> late;
        QList<int> asked;
        for (int i = 0; i < 24; i += 3)
            asked << i;
        asked << 0;
        for (int n = 0; n < asked.size(); ++n) {
            const int i = asked[n];
            bool isLate = false;
            const QImage image = bank.scaled(ids[i], size, over, &isLate);
            QCOMPARE(isLate, image.isNull());
            // Nothing was decoded before it was first asked for.
            if (ahead == 0 && n < 8)
                QVERIFY(isLate);
            if (isLate)
                late.insert(ids[i]);
            else
                QVERIFY(showsItsOwn(image, i));
        }

        QSet<QUuid> announced;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant> &signal : std::as_const(ready)) {
                    const QList<QUuid> batch = signal.at(0).value<QList<QUuid>>();
                    for (const QUuid &id : batch) {
                        if (announced.contains(id))
                            return false;
                        announced.insert(id);
                    }
                }
                ready.clear();
                return announced.size() >= late.size();
            }(),
            Waits::hangMs);
        QCOMPARE(announced, late);
        QVERIFY(ready.isEmpty());

        bool isLate = false;
        for (int i = 0; i < 24; i += 3) {
            QVERIFY(showsItsOwn(bank.scaled(ids[i], size, over, &isLate), i));
            QVERIFY(!isLate);
        }
        // With time to spare a picture is decoded on the spot, never late.
        QVERIFY(showsItsOwn(bank.scaled(ids[1], size, QDeadlineTimer(1000), &isLate), 1));
        QVERIFY(!isLate);
        ThumbnailBank::setDecodesAheadForTesting(-1);
    }

    // Cards scrolled past leave no queue behind them: beyond a few hundred late pictures the
    // oldest not started are given up and announced like the rest, so that a view still showing
    // one asks again; every late picture is announced exactly once either way.
    void lateDecodesAreBoundedAndAllAnnounced()
    {
        ThumbnailBank::setDecodesAheadForTesting(0);
        const QImage grain = grained(QSize(640, 360));
        const CompactImage picture = CompactImage::encode(grain);
        ThumbnailBank bank;
        QList<QUuid> ids;
        for (int i = 0; i < 1000; ++i) {
            ids << QUuid::createUuid();
            bank.insert(ids.last(), picture);
        }
        QSignalSpy ready(&bank, &ThumbnailBank::picturesReady);
        // Small enough for the cache to hold every picture that lands.
        const QSize size(190, 107);
        for (const QUuid &id : std::as_const(ids))
            QVERIFY(bank.scaled(id, size, QDeadlineTimer(0), nullptr).isNull());

        QMap<QUuid, int> announced;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant> &signal : std::as_const(ready))
                    for (const QUuid &id : signal.at(0).value<QList<QUuid>>())
                        ++announced[id];
                ready.clear();
                return announced.size() == ids.size();
            }(),
            Waits::hangMs);
        for (auto it = announced.cbegin(); it != announced.cend(); ++it)
            QCOMPARE(it.value(), 1);
        // Given up ones are late again when asked; the pictures that landed are there. No more
        // than 256 were kept waiting, some of them perhaps done already.
        int given = 0;
        for (const QUuid &id : std::as_const(ids)) {
            bool late = false;
            const QImage image = bank.scaled(id, size, QDeadlineTimer(0), &late);
            QCOMPARE(late, image.isNull());
            given += late;
        }
        QVERIFY2(given > 0 && given <= 1000 - 256, qPrintable(QString::number(given)));
        ThumbnailBank::setDecodesAheadForTesting(-1);
    }

    // After a fast scroll the cards in view are the ones a paint went without last; the cards
    // scrolled past before them still wait for their pictures. The newest go first, also when
    // their decode had been started ahead of any paint, behind the pictures asked for already.
    void picturesAskedForLastComeFirst_data()
    {
        QTest::addColumn<bool>("startedAhead");
        QTest::newRow("asked for the first time") << false;
        QTest::newRow("decoding ahead until asked for") << true;
    }
    void picturesAskedForLastComeFirst()
    {
        QFETCH(bool, startedAhead);
        // Each decoded ahead by the one before it, the last of them (the card in view) too.
        ThumbnailBank::setDecodesAheadForTesting(startedAhead ? 1 : 0);
        const QImage grain = grained(QSize(960, 540));
        const CompactImage picture = CompactImage::encode(grain);
        ThumbnailBank bank;
        QList<QUuid> ids;
        // Fewer than the bank keeps waiting, so that none is given up.
        for (int i = 0; i < 241; ++i) {
            ids << QUuid::createUuid();
            bank.insert(ids.last(), picture);
        }
        QSignalSpy ready(&bank, &ThumbnailBank::picturesReady);
        for (const QUuid &id : std::as_const(ids))
            QVERIFY(bank.scaled(id, grain.size(), QDeadlineTimer(0), nullptr).isNull());

        const QUuid inView = ids.last();
        QList<QUuid> announced;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant> &signal : std::as_const(ready))
                    announced << signal.at(0).value<QList<QUuid>>();
                ready.clear();
                return announced.contains(inView);
            }(), Waits::hangMs);
        // Only the decodes under way when it was asked for, one a thread, may come before it.
        const qsizetype before = announced.indexOf(inView);
        QVERIFY2(before < 120, qPrintable(QStringLiteral("%1 of the 240 pictures asked for earlier came first").arg(before)));
        ThumbnailBank::setDecodesAheadForTesting(-1);
    }

    // The pictures around a view are decoded behind every picture a paint went without, and a
    // view that asks for others gives up those it asked for before and nobody started: a scroll
    // leaves no queue of rows it has passed.
    void picturesAroundComeAfterAndGiveWay()
    {
        ThumbnailBank::setDecodesAheadForTesting(0);
        const QImage grain = grained(QSize(960, 540));
        const CompactImage picture = CompactImage::encode(grain);
        // Small enough for the cache to hold every one of them.
        const QSize size(320, 180);
        ThumbnailBank bank;
        QList<QUuid> around, passed, later;
        for (int i = 0; i < 200; ++i) {
            bank.insert(around.emplaceBack(QUuid::createUuid()), picture);
            bank.insert(passed.emplaceBack(QUuid::createUuid()), picture);
        }
        for (int i = 0; i < 8; ++i)
            bank.insert(later.emplaceBack(QUuid::createUuid()), picture);
        const QUuid inView = QUuid::createUuid();
        bank.insert(inView, picture);
        const auto decoded = [&](const QList<QUuid> &ids) {
            return std::count_if(ids.cbegin(), ids.cend(), [&](const QUuid &id) { return bank.isDecoded(id, size); });
        };
        QList<QUuid> announced;
        qsizetype first = -1;
        connect(&bank, &ThumbnailBank::picturesReady, this, [&](const QList<QUuid> &ids) {
            if (first < 0)
                first = decoded(around);
            announced << ids;
        });

        bank.decodeAround(around, size);
        QVERIFY(bank.scaled(inView, size, QDeadlineTimer(0), nullptr).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), Waits::hangMs);
        QCOMPARE(announced, QList<QUuid>{inView});
        // Only those under way when it was asked for, one a thread, may have come before it.
        QVERIFY2(first < 100, qPrintable(QStringLiteral("%1 of 200 pictures around came first").arg(first)));

        // A view that moves on at once: what it asked for first is queued before what it asks
        // for next, and comes first unless given up.
        bank.decodeAround(passed, size);
        bank.decodeAround(later, size);
        QTRY_COMPARE_WITH_TIMEOUT(decoded(later), later.size(), Waits::hangMs);
        const qsizetype given = decoded(passed);
        QVERIFY2(given < 50, qPrintable(QStringLiteral("%1 of the 200 pictures given up were decoded").arg(given)));
        // None of them was announced: no paint went without them.
        QCOMPARE(announced, QList<QUuid>{inView});
        disconnect(&bank, nullptr, this, nullptr);
        ThumbnailBank::setDecodesAheadForTesting(-1);
    }

    // Decodes still under way when their pictures leave, or the bank itself goes, are never
    // announced and reach nothing that is gone.
    void lateDecodesOutliveNothing()
    {
        QList<QUuid> ids;
        QList<CompactImage> pictures;
        for (int i = 0; i < 16; ++i) {
            ids << QUuid::createUuid();
            pictures << CompactImage::encode(filled(QSize(640, 360), QColor::fromHsv(i * 20, 255, 255)));
        }
        const QDeadlineTimer over(0);
        {
            auto gone = std::make_unique<ThumbnailBank>();
            for (int i = 0; i < ids.size(); ++i) {
                gone->insert(ids[i], pictures[i]);
                gone->scaled(ids[i], QSize(380, 214), over, nullptr);
            }
        }
        ThumbnailBank bank;
        QSignalSpy ready(&bank, &ThumbnailBank::picturesReady);
        for (int i = 0; i < ids.size(); ++i) {
            bank.insert(ids[i], pictures[i]);
            bank.scaled(ids[i], QSize(380, 214), over, nullptr);
        }
        bank.remove(ids[0]);
        bank.clear();
        // One more, asked after the rest: by the time it is announced the others have had their
        // turn on the same threads, and none of them may be.
        const QUuid last = QUuid::createUuid();
        bank.insert(last, pictures[0]);
        bank.scaled(last, QSize(380, 214), over, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, Waits::hangMs);
        QCOMPARE(ready.at(0).at(0).value<QList<QUuid>>(), QList<QUuid>{last});
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
    }

    // A picture moves with its clip's record, leaves with it and is gone with the bank's
    // contents, also while the pictures after it are being decoded ahead.
    void pictureFollowsItsClip()
    {
        ThumbnailBank bank;
        QList<QUuid> ids;
        qsizetype bytes = 0;
        for (int i = 0; i < 12; ++i) {
            ids << QUuid::createUuid();
            const CompactImage compact = CompactImage::encode(filled(QSize(64, 36), QColor::fromHsv(i * 25, 200, 200)));
            bytes += compact.byteCount();
            bank.insert(ids.last(), compact);
        }
        QCOMPARE(bank.size(), 12);
        QCOMPARE(bank.byteCount(), bytes);
        const QImage first = bank.value(ids[0]);
        QVERIFY(!bank.scaled(ids[0], QSize(32, 18)).isNull()); // the rest is decoded ahead from here

        bank.remove(ids[1]);
        QVERIFY(!bank.contains(ids[1]));
        QVERIFY(bank.scaled(ids[1], QSize(32, 18)).isNull());
        QVERIFY(bank.value(ids[1]).isNull());

        const QUuid renamed = QUuid::createUuid();
        bank.rekey(ids[0], renamed);
        QVERIFY(!bank.contains(ids[0]));
        QVERIFY(bank.scaled(ids[0], QSize(32, 18)).isNull());
        QCOMPARE(bank.value(renamed), first);
        QCOMPARE(bank.size(), 11);

        bank.clear();
        QVERIFY(bank.isEmpty());
        QCOMPARE(bank.byteCount(), 0);
        QVERIFY(bank.scaled(ids[2], QSize(32, 18)).isNull());
        QVERIFY(bank.value(renamed).isNull());
    }
};

QTEST_GUILESS_MAIN(TestThumbnailBank)
#include "tst_ThumbnailBank.moc"
