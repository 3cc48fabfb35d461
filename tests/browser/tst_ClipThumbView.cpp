/*
 * Tests the card that shows one clip in the grid: helpers that turn a pointer position into a
 * scrub fraction, a path into a format class and a file name into label texts, then the card's
 * layout and painting. Painting tests render a 320-wide card with paintCard onto a black image and
 * sample single pixels through near, over and holds, each with a tolerance so antialiasing and
 * colour rounding do not fail them. The card's height depends on the font, so cardBox is called
 * only inside test slots, after QTEST_MAIN has created the application.
 */
#include "ClipThumbView.h"
#include "Palette.h"

#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// Display and source folder are the same here, and the url joins folder and name with one slash;
// each call draws a new id.
ClipFile clipNamed(const QString &name, const QString &folder = QStringLiteral("/Volumes/CARD/DCIM"))
{
    ClipFile clip;
    clip.id = QUuid::createUuid();
    clip.originalName = name;
    clip.displayFolder = folder;
    clip.sourceFolder = folder;
    clip.url = folder + QLatin1Char('/') + name;
    return clip;
}

// Compares red, green and blue only, each within slack, and ignores alpha; with the default 6,
// (10, 10, 10) is near (16, 4, 10) but not (17, 10, 10).
bool near(const QColor &a, const QColor &b, int slack = 6)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
           && std::abs(a.blue() - b.blue()) <= slack;
}

// Colour a over b at an opacity.
QColor over(const QColor &a, double opacity, const QColor &b)
{
    // Mixes each channel linearly and returns an opaque colour: a channel of 1.0 at 0.12 over
    // black gives 0.12, which is what a 12 percent tint over a black picture is expected to show.
    return QColor::fromRgbF(float(a.redF() * opacity + b.redF() * (1 - opacity)),
                            float(a.greenF() * opacity + b.greenF() * (1 - opacity)),
                            float(a.blueF() * opacity + b.blueF() * (1 - opacity)));
}

// A card 320 wide; its height needs the font, so it is measured once the application runs.
QRect cardBox()
{
    return QRect(0, 0, 320, ClipThumbView::height(320));
}

// The card painted on a black backdrop, the picture a solid colour (or none).
QImage paintCard(const ClipFile &clip, bool selected, bool hovering, const QColor &picture = QColor())
{
    const QRect card = cardBox();
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    // Filled black before painting so any pixel the card leaves untouched reads as the backdrop
    // handed over in look.
    image.fill(Qt::black);
    QPainter painter(&image);
    ClipThumbView::Look look;
    look.isSelected = selected;
    look.isHovering = hovering;
    look.backdrop = Qt::black;
    // The default, an invalid colour, leaves look.picture null, the case that shows the
    // placeholder; otherwise the picture is made the size of pictureRect for this card.
    if (picture.isValid()) {
        look.picture = QImage(ClipThumbView::pictureRect(card).size(), QImage::Format_RGB32);
        look.picture.fill(picture);
    }
    ClipThumbView::paint(painter, card, clip, look);
    return image;
}

// Whether any pixel of the rectangle has the colour.
bool holds(const QImage &image, const QRect &box, const QColor &colour, int slack = 30)
{
    // Scans the rectangle inclusively and returns at the first match; an empty rectangle has its
    // bottom above its top, so the loops never run and the answer is false. The default slack of
    // 30 is wider than near's, so antialiased edges of text and shapes also count.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (near(image.pixelColor(x, y), colour, slack))
                return true;
    return false;
}

} // namespace

class ClipThumbViewTest : public QObject
{
    Q_OBJECT

private slots:
    // The fraction is x over the width, kept within 0 to 1: 100 of 200 gives 0.5, 260 of 200 gives
    // 1, -15 gives 0, while a zero width or a NaN x gives 0 instead of a division result.
    void scrubFraction_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("fraction");
        QTest::newRow("left edge") << 0.0 << 200.0 << 0.0;
        QTest::newRow("left of the picture") << -15.0 << 200.0 << 0.0;
        QTest::newRow("halfway") << 100.0 << 200.0 << 0.5;
        QTest::newRow("right edge") << 200.0 << 200.0 << 1.0;
        QTest::newRow("beyond the right edge") << 260.0 << 200.0 << 1.0;
        // The width the picture has now: after a resize its edges are still the clip's ends.
        QTest::newRow("halfway, picture grown") << 150.0 << 300.0 << 0.5;
        QTest::newRow("right edge, picture shrunk") << 120.0 << 120.0 << 1.0;
        QTest::newRow("no width yet") << 50.0 << 0.0 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 200.0 << 0.0;
    }
    void scrubFraction()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, fraction);
        const double got = ClipThumbView::scrubFraction(x, width);
        QVERIFY(std::isfinite(got));
        QCOMPARE(got, fraction);
    }

    // The extension after the file name's last dot decides, in any letter case; a folder in the
    // path that ends like one of these does not count.
    void proFormats_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pro");
        QTest::newRow("R3D in capitals") << "/card/A001_C003.R3D" << true;
        QTest::newRow("braw") << "/card/A001.braw" << true;
        QTest::newRow("mxf") << "/card/A001.mxf" << true;
        QTest::newRow("ari") << "/card/A001.ari" << true;
        QTest::newRow("mov") << "/card/A001.mov" << false;
        QTest::newRow("only the last extension counts") << "/card/A001.r3d.mov" << false;
        QTest::newRow("a folder named like one") << "/card/x.braw/A001.mp4" << false;
    }
    void proFormats()
    {
        QFETCH(QString, path);
        QFETCH(bool, pro);
        QCOMPARE(ClipThumbView::isProFormat(path), pro);
    }

    void labelTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Only the last extension is dropped, and a name whose only dot leads it is kept whole.
        QTest::newRow("clip") << "A001C003.mov" << "A001C003";
        QTest::newRow("two dots") << "archive.tar.gz" << "archive.tar";
        QTest::newRow("no extension") << "README" << "README";
        QTest::newRow("leading dot only") << ".hidden" << ".hidden";
    }
    void labelTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The folder ends in a slash; folderText is expected to give its last part, Shoot_Day1,
        // without it.
        const ClipFile clip = clipNamed(name, QStringLiteral("/Volumes/CARD/Shoot_Day1/"));
        QCOMPARE(ClipThumbView::nameText(clip), shown);
        QCOMPARE(ClipThumbView::folderText(clip), QStringLiteral("Shoot_Day1"));
    }

    void pictureIsSixteenByNineAboveTheLabels()
    {
        const QRect card = cardBox();
        // Height is width times 9/16 rounded to the nearest pixel: 320 gives 180 exactly, 195
        // gives 109.6875, which rounds to 110, not 109.
        QCOMPARE(ClipThumbView::pictureHeight(320), 180);
        QCOMPARE(ClipThumbView::pictureHeight(195), 110);
        const QRect picture = ClipThumbView::pictureRect(card);
        const QRect labels = ClipThumbView::labelRect(card);
        QCOMPARE(picture.height(), 180);
        QCOMPARE(labels.top(), picture.bottom() + 1);
        QCOMPARE(labels.bottom(), card.bottom());
        // Row 179 is the picture's last and 181 lies inside the labels; one row past the card's
        // bottom is outside it.
        QCOMPARE(ClipThumbView::zoneAt(card, QPoint(5, 179)), ClipThumbView::Zone::picture);
        QCOMPARE(ClipThumbView::zoneAt(card, QPoint(5, 181)), ClipThumbView::Zone::labels);
        QCOMPARE(ClipThumbView::zoneAt(card, QPoint(5, card.bottom() + 1)), ClipThumbView::Zone::outside);
    }

    void selectedCardCarriesItsMarks()
    {
        const ClipFile clip = clipNamed(QStringLiteral("A001.mov"));
        const QImage plain = paintCard(clip, false, false, Qt::black);
        const QImage selected = paintCard(clip, true, false, Qt::black);
        const QColor accent = Palette::accentBlue();
        // The border along the picture's edge, between its rounded corners.
        QVERIFY(near(selected.pixelColor(160, 0), accent, 40));
        QVERIFY(near(selected.pixelColor(0, 90), accent, 40));
        QVERIFY(near(plain.pixelColor(160, 0), Qt::black));
        // The tint over the picture.
        QVERIFY(near(selected.pixelColor(160, 90), over(accent, 0.12, Qt::black)));
        QVERIFY(near(plain.pixelColor(160, 90), Qt::black));
        // The badge at the top right: accent behind a white check.
        const QRect badge(320 - 26, 3, 23, 22);
        QVERIFY(holds(selected, badge, accent, 10));
        QVERIFY(holds(selected, badge, Qt::white));
        QVERIFY(!holds(plain, badge, accent, 30));
        // The label block tinted, its texts in accent instead of grey and green.
        const QRect labels = ClipThumbView::labelRect(cardBox());
        // Two pixels in from the right and one up from the bottom, a point of the labels with no
        // text, so only the block's fill is sampled.
        QVERIFY(near(selected.pixelColor(labels.right() - 2, labels.bottom() - 1), over(accent, 0.12, Qt::black)));
        QVERIFY(near(plain.pixelColor(labels.right() - 2, labels.bottom() - 1), Palette::grey(0.06)));
        // The text area: the labels inset 3 on the left, 4 at top and bottom and 100 on the right.
        const QRect text = labels.adjusted(3, 4, -100, -4);
        QVERIFY(holds(selected, text, accent, 40));
        QVERIFY(!holds(selected, text, Palette::green(), 20));
        QVERIFY(holds(plain, text, Palette::green(), 40));
        QVERIFY(holds(plain, text, Palette::grey(0.4), 30));
    }

    void withoutPictureThePlaceholderShows()
    {
        const QImage image = paintCard(clipNamed(QStringLiteral("A001.mov")), false, false);
        // The centre and a point 9 pixels left of it carry the lighter grey mark; 12 pixels left
        // and 3 pixels down show the darker fill, as does a point near the top left corner.
        QVERIFY(near(image.pixelColor(160, 90), Palette::grey(0.12), 2));
        QVERIFY(near(image.pixelColor(160 - 9, 90), Palette::grey(0.12), 2));
        QVERIFY(near(image.pixelColor(160 - 12, 90), Palette::grey(0.08), 2));
        QVERIFY(near(image.pixelColor(160, 93), Palette::grey(0.08), 2));
        QVERIFY(near(image.pixelColor(20, 20), Palette::grey(0.08), 2));
    }

    void hoverBarColourFollowsTheFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("R3D") << "A001_C003.R3D" << ClipThumbView::proBlue();
        QTest::newRow("mov") << "A001C003.mov" << Palette::accentBlue();
    }
    void hoverBarColourFollowsTheFormat()
    {
        QFETCH(QString, name);
        QFETCH(QColor, bar);
        const ClipFile clip = clipNamed(name);
        const QImage hovered = paintCard(clip, false, true, Qt::black);
        const QImage still = paintCard(clip, false, false, Qt::black);
        const QColor expected = over(bar, 0.8, Qt::black);
        // Rows 178 and 179 are the picture's last two and carry the bar; row 177 above it, and the
        // same row of a card not hovered, stay black.
        for (int y : {178, 179})
            QVERIFY2(near(hovered.pixelColor(160, y), expected, 3),
                     qPrintable(hovered.pixelColor(160, y).name() + " vs " + expected.name()));
        QVERIFY(near(hovered.pixelColor(160, 177), Qt::black));
        QVERIFY(near(still.pixelColor(160, 179), Qt::black));
    }
};

QTEST_MAIN(ClipThumbViewTest)
#include "tst_ClipThumbView.moc"
