/*
 * Tests ClipListRowView, which formats each column's text for a clip and paints one row of the
 * list. Some tests are pure: columnText is fed a fixture clip that each data row changes through a
 * stored lambda, and thumbnailCell and coveringFrame geometry is compared exactly. The others
 * paint a row into a 1600-pixel-wide black image with paintRow and count coloured pixels inside
 * column rectangles. This is how selection colouring, thumbnails and placeholders, elision and
 * badge placement are checked. TextLine's single-line and elision helpers are checked directly
 * alongside.
 */
#include "ClipListRowView.h"
#include "Fonts.h"
#include "ListColumnWidths.h"
#include "Palette.h"
#include "TextLine.h"
#include "ThumbnailBank.h"
#include "support/PixelChecks.h"

#include <QPainter>
#include <QTest>

#include <functional>

namespace {

// The fixture sets the id, paths, name, size, resolution, frame rate, duration and timecode. The
// colour, primaries, camera and lens rows expect "--" from it unchanged.
ClipFile makeClip()
{
    ClipFile clip;
    clip.id = QUuid::createUuid();
    clip.url = QStringLiteral("/card/DAY1/A001.mov");
    clip.sourceFolder = QStringLiteral("/card/DAY1");
    clip.displayFolder = QStringLiteral("/card/DAY1");
    clip.originalName = QStringLiteral("A001.mov");
    // 3 × 1048576 bytes must show as "3.0 MB" in the size row, so a megabyte here is 1048576
    // bytes.
    clip.fileSize = 3 * 1048576;
    clip.resolution = QStringLiteral("1920x1080");
    clip.fps = QStringLiteral("25");
    clip.duration = QStringLiteral("00:00:10");
    clip.timecodeStart = QStringLiteral("01:00:00:00");
    return clip;
}

constexpr int imageWidth = 1600;

QImage paintRow(const ClipFile &clip, bool selected, const ThumbnailBank *bank = nullptr,
                const ListColumnWidths &widths = {})
{
    // The image is exactly one row high and is filled with black, so any pixel left black was not
    // painted by the row.
    QImage image(imageWidth, int(ClipListRowView::height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    ClipListRowView(clip, selected, bank, widths).paint(painter, QRectF(image.rect()));
    return image;
}

QRect columnRect(const ListColumnWidths &widths, int column)
{
    // toAlignedRect widens the column to whole pixels, and the 1-pixel trim on each side keeps the
    // edge pixels of neighbouring columns out of the count.
    return QRectF(widths.left(column), 0, widths[column], ClipListRowView::height).toAlignedRect().adjusted(1, 0, -1, 0);
}

} // namespace

class ClipListRowViewTest : public QObject
{
    Q_OBJECT

private slots:
    void columnTexts_data()
    {
        QTest::addColumn<int>("column");
        // A std::function column lets each data row change the fixture clip in its own way before
        // the text is read.
        QTest::addColumn<std::function<void(ClipFile &)>>("change");
        QTest::addColumn<QString>("expected");
        const std::function<void(ClipFile &)> none = [](ClipFile &) {};
        QTest::newRow("name without its extension") << int(ListColumnWidths::name) << none << "A001";
        // The name column drops only the text after the last dot, and only when that dot is
        // neither missing nor the first character.
        QTest::newRow("only the last extension goes")
            << int(ListColumnWidths::name)
            << std::function<void(ClipFile &)>([](ClipFile &c) { c.originalName = QStringLiteral("A001.v2.mov"); })
            << "A001.v2";
        QTest::newRow("a name without a dot stays whole")
            << int(ListColumnWidths::name)
            << std::function<void(ClipFile &)>([](ClipFile &c) { c.originalName = QStringLiteral("README"); })
            << "README";
        QTest::newRow("a leading dot is no extension")
            << int(ListColumnWidths::name)
            << std::function<void(ClipFile &)>([](ClipFile &c) { c.originalName = QStringLiteral(".mov"); }) << ".mov";
        QTest::newRow("folder is the display folder's name") << int(ListColumnWidths::folder) << none << "DAY1";
        QTest::newRow("size") << int(ListColumnWidths::size) << none << "3.0 MB";
        QTest::newRow("no bytes")
            << int(ListColumnWidths::size) << std::function<void(ClipFile &)>([](ClipFile &c) { c.fileSize = 0; })
            << "--";
        QTest::newRow("resolution") << int(ListColumnWidths::res) << none << "1920x1080";
        QTest::newRow("timecode") << int(ListColumnWidths::tc) << none << "01:00:00:00";
        // addRow puts the column index into the row name, so each missing-fact case has its own
        // name.
        for (int column : {ListColumnWidths::color, ListColumnWidths::primaries, ListColumnWidths::camera,
                           ListColumnWidths::lens})
            QTest::addRow("missing fact in column %d", column) << column << none << "--";
        QTest::newRow("missing frame rate")
            << int(ListColumnWidths::fps) << std::function<void(ClipFile &)>([](ClipFile &c) { c.fps.clear(); })
            << "--";
        QTest::newRow("extension upper-cased") << int(ListColumnWidths::ext) << none << "MOV";
        // Only the url changes here, yet the extension disappears. This shows EXT is taken from
        // the url's suffix and not from originalName, and that a missing extension gives an empty
        // string instead of "--".
        QTest::newRow("no extension shows nothing, not dashes")
            << int(ListColumnWidths::ext)
            << std::function<void(ClipFile &)>([](ClipFile &c) { c.url = QStringLiteral("/card/DAY1/README"); }) << "";
    }

    void columnTexts()
    {
        QFETCH(int, column);
        QFETCH(std::function<void(ClipFile &)>, change);
        QFETCH(QString, expected);
        ClipFile clip = makeClip();
        change(clip);
        QCOMPARE(ClipListRowView::columnText(clip, column), expected);
    }

    // Selection recolours the background, NAME and FOLDER, outlines the thumbnail and adds the
    // badge after EXT; the data columns keep their grey.
    void selectionChangesTheRowsLook()
    {
        const ClipFile clip = makeClip();
        const ListColumnWidths widths;
        const QImage plain = paintRow(clip, false);
        const QImage selected = paintRow(clip, true);
        // The point is 60 pixels past the last column, where only the row background is painted.
        const QPoint filler(int(widths.total()) + 60, 8);
        QVERIFY(PixelChecks::isNear(plain.pixelColor(filler), Palette::grey(0.06)));
        const QColor tinted = Palette::accentBlue();
        // The selected background is the accent blue with each channel scaled to a tenth. For
        // example, a channel of 1.0 becomes 0.1.
        QVERIFY(PixelChecks::isNear(selected.pixelColor(filler),
                                    QColor::fromRgbF(tinted.redF() * 0.1f, tinted.greenF() * 0.1f, tinted.blueF() * 0.1f)));

        const QRect name = columnRect(widths, ListColumnWidths::name);
        // NAME is green when plain and blue when selected, with no green left over once it is
        // selected.
        QVERIFY(PixelChecks::greenish(plain, name) > 10);
        QCOMPARE(PixelChecks::bluish(plain, name), 0);
        QVERIFY(PixelChecks::bluish(selected, name) > 10);
        QCOMPARE(PixelChecks::greenish(selected, name), 0);

        const QRect folder = columnRect(widths, ListColumnWidths::folder);
        QCOMPARE(PixelChecks::bluish(plain, folder), 0);
        // Plain FOLDER text is not blue but does have ink that differs from the 0.06 grey
        // background.
        QVERIFY(PixelChecks::inked(plain, folder, Palette::grey(0.06)) > 10);
        QVERIFY(PixelChecks::bluish(selected, folder) > 10);

        const QRect size = columnRect(widths, ListColumnWidths::size);
        // The size column keeps its grey text when selected: it has no blue pixels but still has
        // pixels that differ from the tinted background.
        QCOMPARE(PixelChecks::bluish(selected, size), 0);
        QVERIFY(PixelChecks::inked(selected, size, selected.pixelColor(filler)) > 10);

        // The badge must start exactly at widths.total(), right where the last column ends.
        const QRect badge = ClipListRowView::badgeRect(QRectF(plain.rect()), widths).toAlignedRect();
        QCOMPARE(badge.left(), int(widths.total()));
        QCOMPARE(PixelChecks::inked(plain, badge, Palette::grey(0.06)), 0);
        // A selected badge is more than one-third blue and has at least six pixels lighter than
        // 0.9.
        QVERIFY(PixelChecks::bluish(selected, badge) > badge.width() * badge.height() / 3);
        QVERIFY(PixelChecks::count(selected, badge, [](const QColor &c) { return c.lightnessF() > 0.9; }) > 5);

        // The outline runs inside the thumbnail cell's edge.
        const QPoint outline(0, int(ClipListRowView::height / 2));
        QCOMPARE(PixelChecks::bluish(plain, QRect(outline, QSize(1, 1))), 0);
        // Pixel (0, mid-height) is blue only when selected, which is the outline inside the
        // thumbnail cell.
        QCOMPARE(PixelChecks::bluish(selected, QRect(outline, QSize(1, 1))), 1);
    }

    void thumbnailOrPlaceholder()
    {
        const ClipFile clip = makeClip();
        ThumbnailBank bank;
        // A 320×180 picture has the same 16:9 shape as the 96×54 default cell, so it should fill
        // the cell exactly.
        QImage red(320, 180, QImage::Format_RGB32);
        red.fill(Qt::red);
        bank.insert(clip.id, CompactImage::encode(red));
        const QImage shown = paintRow(clip, false, &bank);
        // (48, 31) is the centre of the cell at x 0..96 and y 4..58, and (5, 10) is near its
        // top-left corner. Red at both points means the picture covers the whole cell.
        QVERIFY(PixelChecks::isNear(shown.pixelColor(48, 31), Qt::red));
        QVERIFY(PixelChecks::isNear(shown.pixelColor(5, 10), Qt::red));

        const QImage placeholder = paintRow(clip, false, nullptr);
        QVERIFY(PixelChecks::isNear(placeholder.pixelColor(20, 31), Palette::grey(0.08)));
        // The short bar across the middle, 16 wide.
        const QRect bar(40, 30, 16, 2);
        // The bar spans x 40..55, centred on x 48. Sixteen or more reddish pixels must be there,
        // and none in x 30..37, so the bar does not reach further left.
        QVERIFY(PixelChecks::count(placeholder, bar, [](const QColor &c) { return c.redF() > 0.09; }) >= 16);
        QCOMPARE(PixelChecks::count(placeholder, QRect(30, 30, 8, 2), [](const QColor &c) { return c.redF() > 0.09; }),
                 0);
    }

    void pictureCoversItsCell_data()
    {
        QTest::addColumn<qreal>("cellWidth");
        QTest::addColumn<QRectF>("frame");
        // The cell is always 54 high with its top at y 4, so its centre is at y 31. A 160-wide
        // cell needs a 16:9 frame 90 high, centred at 31 and starting at −14. A 48-wide cell keeps
        // the 96×54 frame centred at x 24, so it starts at −24.
        QTest::newRow("initial width: frame and cell coincide") << 96.0 << QRectF(0, 4, 96, 54);
        QTest::newRow("wider cell: taller frame, cut top and bottom") << 160.0 << QRectF(0, 31 - 45, 160, 90);
        QTest::newRow("narrower cell: cut at the sides") << 48.0 << QRectF(24 - 48, 4, 96, 54);
    }

    void pictureCoversItsCell()
    {
        QFETCH(qreal, cellWidth);
        QFETCH(QRectF, frame);
        const QRectF cell = ClipListRowView::thumbnailCell(QRectF(0, 0, 1000, ClipListRowView::height), cellWidth);
        QCOMPARE(cell, QRectF(0, 4, cellWidth, 54));
        QCOMPARE(ClipListRowView::coveringFrame(cell), frame);
    }

    // A name longer than its column is cut with an ellipsis and never spills into FOLDER.
    void longNameStaysInItsColumn()
    {
        ClipFile clip = makeClip();
        // Sixty W characters cannot fit in 109 pixels, so the name must be cut.
        clip.originalName = QString(60, QLatin1Char('W')) + QStringLiteral(".mov");
        ListColumnWidths widths;
        widths[ListColumnWidths::name] = 109;
        const QImage image = paintRow(clip, false, nullptr, widths);
        QVERIFY(PixelChecks::greenish(image, columnRect(widths, ListColumnWidths::name)) > 10);
        QCOMPARE(PixelChecks::greenish(image, columnRect(widths, ListColumnWidths::folder)), 0);

        // The elided text is worked out again with a size-13 monospaced font and the same
        // 109-pixel width.
        const QFontMetricsF metrics(Fonts::monospaced(13));
        const QString shown = TextLine::elided(ClipListRowView::columnText(clip, ListColumnWidths::name), metrics, 109);
        // Either the single ellipsis character U+2026 or three dots counts as a cut.
        QVERIFY(shown.endsWith(QChar(0x2026)) || shown.endsWith(QStringLiteral("...")));
        QVERIFY(metrics.horizontalAdvance(shown) <= 109);
        // The cut is painted: the last character cell holds the low dots of the ellipsis, not
        // the full height of a W.
        const qreal left = widths.left(ListColumnWidths::name);
        const qreal end = left + metrics.horizontalAdvance(shown);
        const qreal glyph = metrics.horizontalAdvance(QLatin1Char('W'));
        // The sample band is the upper half of the capital height, centred in the row. A W fills
        // this band, while an ellipsis sits on the baseline below it.
        const int capTop = int(ClipListRowView::height / 2 - metrics.capHeight() / 2);
        const int capHeight = int(metrics.capHeight() / 2);
        QVERIFY(PixelChecks::greenish(image, QRect(int(left), capTop, int(glyph), capHeight)) > 3);
        // The last glyph cell of the painted text, starting one pixel in from its left, must hold
        // no green in that band.
        QCOMPARE(PixelChecks::greenish(image, QRect(int(end - glyph + 1), capTop, int(glyph) - 1, capHeight)), 0);
    }

    void namesArePaintedOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "A001" << "A001";
        QTest::newRow("line feed") << "A\nB" << "A B";
        // Carriage return and tab each turn into their own space, so "A\r\tB" becomes two spaces
        // between the letters.
        QTest::newRow("carriage return and tab") << "A\r\tB" << "A  B";
        QTest::newRow("paragraph separator") << QStringLiteral("A\u2029B") << "A B";
    }

    void namesArePaintedOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(TextLine::singleLine(text), line);
        // A name with a break draws no taller than one without.
        const QFontMetricsF metrics(Fonts::monospaced(13));
        // With TextSingleLine, a name cleaned of breaks measures the same height as the single
        // letter "A".
        QCOMPARE(metrics.boundingRect(QRectF(0, 0, 500, 500), Qt::TextSingleLine, TextLine::singleLine(text)).height(),
                 metrics.boundingRect(QRectF(0, 0, 500, 500), Qt::TextSingleLine, QStringLiteral("A")).height());
    }
};

QTEST_MAIN(ClipListRowViewTest)
#include "tst_ClipListRowView.moc"
