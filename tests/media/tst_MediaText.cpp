/*
 * Checks that the MediaText formatters turn frame rates, durations and audio formats into display
 * text, and that number() parses text strictly. Each _data slot fills rows that the slot of the
 * same name fetches by column and compares. The invalid rows expect an empty string.
 */
#include "MediaText.h"

#include <QTest>

#include <limits>

class TestMediaText : public QObject
{
    Q_OBJECT

private slots:
    void frameRate_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("text");
        QTest::newRow("25") << 25.0 << "25";
        // 30000/1001 is 29.97002997, and the float round trip adds a small error, so the expected
        // text shows rounding to two decimals rather than the stored value.
        QTest::newRow("29.97 as a float") << double(float(30000.0 / 1001)) << "29.97";
        QTest::newRow("23.976") << 23.976 << "23.98";
        QTest::newRow("59.94") << 59.94 << "59.94";
        // 29.999 and 24.001 both lie 0.001 from a whole number, but only the one just above a
        // whole rate is written without decimals. The one just below rounds up to 30.00 and keeps
        // its decimals.
        QTest::newRow("29.999 keeps two decimals") << 29.999 << "30.00";
        QTest::newRow("24.001 is whole") << 24.001 << "24";
        QTest::newRow("a half keeps two decimals") << 12.5 << "12.50";
        QTest::newRow("0") << 0.0 << "";
        QTest::newRow("negative") << -25.0 << "";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
        // 1e300 lies far past what a 64-bit integer holds, and like the other invalid rows it
        // expects an empty string.
        QTest::newRow("beyond 64 bits") << 1e300 << "";
    }
    void frameRate()
    {
        QFETCH(double, fps);
        QFETCH(QString, text);
        QCOMPARE(MediaText::frameRate(fps), text);
    }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 3725.9 s is 1 h, 2 min and 5.9 s. The fraction is dropped, not rounded, so the text ends
        // at 05.
        QTest::newRow("3725.9") << 3725.9 << "01:02:05";
        // Hours are neither wrapped at 24 nor limited to two digits: 360000 s is exactly 100 h.
        QTest::newRow("100 hours do not wrap") << 360000.0 << "100:00:00";
        QTest::newRow("0.5 is whole seconds 0") << 0.5 << "00:00:00";
        QTest::newRow("negative") << -5.0 << "";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "";
        // 1e19 is just over the largest signed 64-bit value, about 9.22e18.
        QTest::newRow("beyond 64 bits") << 1e19 << "";
    }
    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MediaText::duration(seconds), text);
    }

    void audioFormat_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("text");
        QTest::newRow("48k 24-bit stereo") << 48000.0 << 24 << 2 << "48kHz 24-bit 2ch";
        // A bit depth of 0 leaves out the bit part, and 44100 Hz is written with its one decimal
        // as 44.1kHz.
        QTest::newRow("44.1k without bits") << 44100.0 << 0 << 2 << "44.1kHz 2ch";
        QTest::newRow("88.2k") << 88200.0 << 24 << 6 << "88.2kHz 24-bit 6ch";
        // 11025 Hz is 11.025 kHz and is written with one decimal even though that decimal is 0,
        // while 48000 and 96000 come out whole.
        QTest::newRow("11025 Hz keeps one decimal") << 11025.0 << 8 << 1 << "11.0kHz 8-bit 1ch";
        QTest::newRow("rate alone") << 96000.0 << 0 << 0 << "96kHz";
        // Without a rate the whole text is empty, even when bits and channels are known.
        QTest::newRow("no rate") << 0.0 << 16 << 2 << "";
    }
    void audioFormat()
    {
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(QString, text);
        QCOMPARE(MediaText::audioFormat(rate, bits, channels), text);
    }

    void numbers()
    {
        // Exponents and a leading plus are accepted, but a trailing space, a doubled sign,
        // non-numeric text and the empty string all give nullopt.
        QCOMPARE(MediaText::number(u"2.5e1"), std::optional<double>(25));
        QCOMPARE(MediaText::number(u"+25"), std::optional<double>(25));
        QCOMPARE(MediaText::number(u"-1.5"), std::optional<double>(-1.5));
        QCOMPARE(MediaText::number(u"25 "), std::nullopt);
        QCOMPARE(MediaText::number(u"N/A"), std::nullopt);
        QCOMPARE(MediaText::number(u"+-1"), std::nullopt);
        QCOMPARE(MediaText::number(u""), std::nullopt);
    }
};

// The appless main runs these checks without an application object.
QTEST_APPLESS_MAIN(TestMediaText)
#include "tst_MediaText.moc"
