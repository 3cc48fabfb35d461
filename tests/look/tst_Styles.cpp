/*
 * Renders the app's custom-styled widgets offscreen and reads back pixels and size hints to check
 * how they look. The widgets covered are the filled and outlined buttons, the text field, the
 * backdrop, the thin scroll bar and the symbol paths. Buttons come from makeButton by a kind
 * string and are drawn over a chosen background by WidgetHelpers::render. fillPixel and edgePixel
 * then read them at fixed points, which assumes the fill reaches column 6 and the hairline lies in
 * column 0. Where blending or antialiasing changes exact values, colours are compared through
 * ratios or opacities within a small tolerance.
 */
#include "AmberButtonStyle.h"
#include "ApplicationLook.h"
#include "GhostButtonStyle.h"
#include "PVTextFieldStyle.h"
#include "Palette.h"
#include "RedButtonStyle.h"
#include "Symbols.h"
#include "ThinScrollBarStyle.h"
#include "VisualEffectBackground.h"
#include "support/WidgetHelpers.h"

#include <QApplication>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

namespace {

// A point inside the padding, clear of the rounded corners and of the label.
QColor fillPixel(const QImage &image)
{
    return image.pixelColor(6, image.height() / 2);
}

// The outline's left edge at mid-height, where the hairline lies.
QColor edgePixel(const QImage &image)
{
    return image.pixelColor(0, image.height() / 2);
}

// The default 0.02 tolerance on channels in 0..1 is about 5 of 255 levels.
bool near(double a, double b, double tolerance = 0.02)
{
    return std::abs(a - b) <= tolerance;
}

// Any kind other than "red" or "amber" falls through to a red-tone outlined button, which is what
// the "ghost" data row relies on.
std::unique_ptr<StyledButton> makeButton(const QString &kind, const QString &text)
{
    if (kind == QLatin1String("red"))
        return std::make_unique<RedButtonStyle>(text);
    if (kind == QLatin1String("amber"))
        return std::make_unique<AmberButtonStyle>(text);
    return std::make_unique<GhostButtonStyle>(GhostButtonStyle::GhostColor::red, text);
}

} // namespace

class StylesTest : public QObject
{
    Q_OBJECT

private slots:
    void pressedButtonsFade_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("pressedOpacity");
        QTest::newRow("filled blue") << "red" << Palette::accentBlue() << 0.7;
        QTest::newRow("filled amber") << "amber" << Palette::amber() << 0.7;
        QTest::newRow("outlined") << "ghost" << Palette::accentBlue() << 0.6;
    }

    void pressedButtonsFade()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, colour);
        QFETCH(double, pressedOpacity);
        std::unique_ptr<StyledButton> button = makeButton(kind, QStringLiteral("Apply Tag"));
        button->resize(button->sizeHint());
        // Filled buttons are sampled inside the fill; outlined ones on their hairline, since their
        // inside shows the background.
        const bool filled = kind != QLatin1String("ghost");
        auto sample = [&] {
            // Drawing over black means any translucency only darkens the sample, so opacity can be
            // read straight off a channel.
            const QImage image = WidgetHelpers::render(button.get(), Qt::black);
            return filled ? fillPixel(image) : edgePixel(image);
        };
        const QColor released = sample();
        button->setDown(true);
        // For example, with a released blue of 0.80 and an opacity of 0.7, the pressed sample must
        // read 0.56 ± 0.02.
        const QColor pressed = sample();
        button->setDown(false);
        // Releasing must give back exactly the earlier pixel, with no leftover pressed tint.
        QCOMPARE(sample(), released);
        // Only a fill pixel is matched against the palette colour; an outline sample is a blend
        // with the background, so ghostTones compares its ratios instead.
        if (filled)
            QVERIFY(near(released.redF(), colour.redF()) && near(released.blueF(), colour.blueF()));
        // Drawn over black, the pressed colour is the released one scaled by the opacity.
        QVERIFY2(near(pressed.blueF(), released.blueF() * pressedOpacity),
                 qPrintable(QStringLiteral("%1 vs %2").arg(pressed.blueF()).arg(released.blueF())));
        // Disabled buttons keep their look.
        button->setEnabled(false);
        QCOMPARE(sample(), released);
    }

    void ghostTones()
    {
        RedButtonStyle filled(QStringLiteral("Rename"));
        filled.resize(filled.sizeHint());
        const QColor fill = fillPixel(WidgetHelpers::render(&filled));
        GhostButtonStyle blue(GhostButtonStyle::GhostColor::red, QStringLiteral("Select all"));
        blue.resize(blue.sizeHint());
        const QColor outline = edgePixel(WidgetHelpers::render(&blue));
        // The "red" tone draws the filled button's blue, nothing red.
        QVERIFY(outline.blueF() > 0.1);
        // Ratios ignore brightness: a fill of (0.2, 0.5, 1.0) and a dimmer hairline of (0.1, 0.25,
        // 0.5) both give red/blue 0.2, so the tones match.
        QVERIFY(near(outline.redF() / outline.blueF(), fill.redF() / fill.blueF()));
        QVERIFY(near(outline.greenF() / outline.blueF(), fill.greenF() / fill.blueF()));

        // Grey and white differ in text and outline.
        QCOMPARE(GhostButtonStyle::textColor(GhostButtonStyle::GhostColor::gray), Palette::grey(0.35));
        QCOMPARE(GhostButtonStyle::textColor(GhostButtonStyle::GhostColor::white), Palette::grey(0.55));
        GhostButtonStyle gray(GhostButtonStyle::GhostColor::gray, QStringLiteral("Clear"));
        GhostButtonStyle white(GhostButtonStyle::GhostColor::white, QStringLiteral("Clear"));
        gray.resize(gray.sizeHint());
        white.resize(white.sizeHint());
        // These outlines are neutral grey, so the red channel alone stands for their lightness.
        const double grayEdge = edgePixel(WidgetHelpers::render(&gray)).redF();
        const double whiteEdge = edgePixel(WidgetHelpers::render(&white)).redF();
        QVERIFY(grayEdge > 0.02);
        // The outlines are expected to relate as 0.3 to 0.2, a ratio of 1.5, with 0.15 slack for
        // hairline blending; this differs from the 0.35 and 0.55 text greys.
        QVERIFY(near(whiteEdge / grayEdge, 0.3 / 0.2, 0.15));
    }

    void longLabelsArePaddedNotCut()
    {
        const QString shortText = QStringLiteral("OK");
        const QString longText = QStringLiteral("Restore Original Name of every selected clip");
        RedButtonStyle a(shortText), b(longText);
        GhostButtonStyle g(GhostButtonStyle::GhostColor::amber, longText);
        const QFontMetrics metrics(b.font());
        // The size hint grows with the text so a long label is never elided: the filled button
        // adds 28 px width and 12 px height, the outlined one 20 and 10. For example, a 300 px
        // advance gives a 328 px filled hint.
        QCOMPARE(b.sizeHint().width(), metrics.horizontalAdvance(longText) + 28);
        QCOMPARE(b.sizeHint().height(), metrics.height() + 12);
        QCOMPARE(g.sizeHint().width(), QFontMetrics(g.font()).horizontalAdvance(longText) + 20);
        QCOMPARE(g.sizeHint().height(), QFontMetrics(g.font()).height() + 10);
        QVERIFY(b.sizeHint().width() > a.sizeHint().width());
        QCOMPARE(b.font().pixelSize(), 13);
        QCOMPARE(b.font().letterSpacing(), 1.5);
        QCOMPARE(g.font().letterSpacing(), 1.0);
    }

    void textFieldLook()
    {
        PVTextFieldStyle field;
        field.resize(200, field.sizeHint().height());
        QCOMPARE(field.font().pixelSize(), 13);
        QVERIFY(!field.hasFrame());
        // Rendering over red makes any pixel the field fails to paint show up as red in the
        // samples.
        const QImage image = WidgetHelpers::render(&field, Qt::red);
        // The plain dark rectangle covers the field; the thin outline is grey.
        QCOMPARE(image.pixelColor(100, field.height() / 2).rgb(), Palette::grey(0.06).rgb());
        const QColor edge = image.pixelColor(0, field.height() / 2);
        // A neutral outline has red close to blue, and its red lies between the 0.06 fill and 0.2,
        // so it reads as a dim grey line.
        QVERIFY(near(edge.redF(), edge.blueF(), 0.1));
        QVERIFY(edge.redF() > 0.06 && edge.redF() < 0.2);
    }

    void textFieldPadsTenBySix()
    {
        PVTextFieldStyle field;
        field.setText(QStringLiteral("IIII"));
        const QFontMetrics metrics(field.font());
        // 12 is the 6 px of padding above the text plus the 6 px below.
        QCOMPARE(field.sizeHint().height(), metrics.height() + 12);
        QCOMPARE(field.minimumSizeHint().height(), metrics.height() + 12);
        field.resize(200, field.sizeHint().height());
        const QImage image = WidgetHelpers::render(&field, Qt::black);
        // The first column and row of ink, inside the outline.
        int inkLeft = -1;
        int inkTop = -1;
        // Scanning starts at 1 to skip the outline in column and row 0. The red > 0.3 threshold
        // separates white text from the dark fill and the grey outline, which stays below 0.2.
        for (int x = 1; x < 60 && inkLeft < 0; ++x)
            for (int y = 1; y < image.height() - 1; ++y)
                if (image.pixelColor(x, y).redF() > 0.3) {
                    inkLeft = x;
                    break;
                }
        for (int y = 1; y < image.height() - 1 && inkTop < 0; ++y)
            for (int x = 1; x < 60; ++x)
                if (image.pixelColor(x, y).redF() > 0.3) {
                    inkTop = y;
                    break;
                }
        // A negative left bearing would put ink left of the pen position, so it is clamped to 0
        // rather than subtracted from the 10 px padding.
        const int expectedLeft = 10 + std::max(0, metrics.leftBearing(QLatin1Char('I')));
        const int expectedTop = 6 + metrics.ascent() - metrics.capHeight();
        // One pixel of slack absorbs rounding of font metrics.
        QVERIFY2(std::abs(inkLeft - expectedLeft) <= 1, qPrintable(QStringLiteral("left %1").arg(inkLeft)));
        QVERIFY2(std::abs(inkTop - expectedTop) <= 1, qPrintable(QStringLiteral("top %1").arg(inkTop)));
    }

    void backdropIsDarkUnderALightPalette()
    {
        // The standard palette is a light one, so the backdrop passes only if it chooses its own
        // dark fill instead of following the application palette.
        QApplication::setPalette(QApplication::style()->standardPalette());
        VisualEffectBackground backdrop(VisualEffectBackground::Material::popover,
                                        VisualEffectBackground::BlendingMode::behindWindow);
        backdrop.resize(40, 40);
        const QImage image = backdrop.grab().toImage();
        QVERIFY(image.pixelColor(20, 20).lightnessF() < 0.2);

        // After apply(), the application style must be a proxy over Fusion with a dark window and
        // light text.
        ApplicationLook::apply(*qApp);
        auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
        QVERIFY(QApplication::palette().color(QPalette::Window).lightnessF() < 0.2);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightnessF() > 0.6);
    }

    // Thin bars without arrows: the thumb spans the part of the track the page shows, and a click
    // on the track pages towards it.
    void scrollBarsAreThinThumbsWithoutArrows()
    {
        ThinScrollBarStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(bar.sizeHint().width(), 400);
        QCOMPARE(bar.sizeHint().width(), ThinScrollBarStyle::extent);

        // The option is filled by hand to match the bar, so subControlRect can be called directly
        // with known values.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 300;
        option.pageStep = 100;
        option.sliderPosition = 0;
        option.rect = bar.rect();
        for (const auto control : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(style.subControlRect(QStyle::CC_ScrollBar, &option, control, &bar).isEmpty());
        // The thumb length is pageStep / (range + pageStep) of the track: 100 / (300 + 100) × 400
        // px = 100 px, starting at the top for position 0.
        QCOMPARE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar),
                 QRect(0, 0, ThinScrollBarStyle::extent, 100));
        option.sliderPosition = 300;
        // At the maximum the thumb spans 300..399; QRect::bottom() is top + height − 1, hence 399.
        QCOMPARE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).bottom(), 399);

        bar.setValue(0);
        // At value 0 the thumb covers 0..99, so a click at y = 350 lands on the track below it and
        // pages down by one pageStep.
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 350));
        QCOMPARE(bar.value(), 100);

        // The thumb now covers 100..200: drawn light on a dark track.
        const QImage image = bar.grab().toImage();
        // y = 150 now lies on the thumb and y = 50 on bare track.
        QVERIFY(image.pixelColor(5, 150).lightnessF() > image.pixelColor(5, 50).lightnessF() + 0.1);
    }

    void symbolsFillTheirBoxes()
    {
        const QRectF box(10, 10, 24, 24);
        // The loop treats squareStack3dUpFill as the last enum value and each integer up to it as
        // a valid name.
        for (int i = 0; i <= int(Symbols::Name::squareStack3dUpFill); ++i) {
            const QPainterPath path = Symbols::path(Symbols::Name(i), box);
            QVERIFY2(!path.isEmpty(), qPrintable(QString::number(i)));
            const QRectF bounds = path.boundingRect();
            // Half a pixel of slack allows for curve bounds that fall slightly outside the box.
            QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(bounds), qPrintable(QString::number(i)));
            // Each uses most of its box along one side at least.
            QVERIFY(bounds.width() > 16 || bounds.height() > 16);
        }
    }
};

QTEST_MAIN(StylesTest)
#include "tst_Styles.moc"
