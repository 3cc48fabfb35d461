/*
 * Checks readBWFInfo, parseTimecodeRate and BWFInfo::timecodeString against WAV files assembled
 * byte by byte. The anonymous-namespace helpers write little-endian fields, chunks with their pad
 * byte and an optionally false size, and the RIFF or RF64 wrapper. They also build format, bext
 * and iXML bodies, so each test can order chunks freely or damage a single field. Tests cover
 * which names and headers are read and how the chunk walk copes with odd, oversized, cut-short and
 * unknown-size chunks. They also cover how the originator and time reference come out of bext, how
 * TIMECODE_RATE is parsed, and how a time reference becomes a timecode string.
 */
#include "BWFReader.h"

#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// Low byte first: 0x1234 becomes the bytes 0x34, 0x12.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char(v >> 8);
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A chunk as written: id, size, body, and the pad byte after an odd body. The size field may
// lie (claimedSize) to build damaged files.
QByteArray chunk(const char *id, const QByteArray &body, std::optional<quint32> claimedSize = {})
{
    // The written size defaults to the real body length; claimedSize overrides only the header and
    // leaves the body as it is.
    QByteArray c = QByteArray(id, 4) + le32(claimedSize.value_or(quint32(body.size()))) + body;
    // Chunks are word-aligned, so an odd body gets a pad byte that the size does not count: "abc"
    // gives 4 + 4 + 3 + 1 = 12 bytes.
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray wave(const QByteArray &chunks, const char *form = "RIFF")
{
    // The form size counts the four "WAVE" bytes and the chunks, but not the 8-byte form header
    // itself.
    return QByteArray(form, 4) + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray fmtBody(quint16 channels, quint32 rate, quint16 bits, int size = 16)
{
    // PCM layout: format tag 1, channels, sample rate, byte rate, block align, bits. For 2
    // channels at 48000 Hz and 24 bits, the byte rate is 288000 and the block align is 6.
    QByteArray b = le16(1) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
        + le16(quint16(channels * bits / 8)) + le16(bits);
    // resize either zero-pads (40) or cuts (14). Fourteen bytes end right after the block align,
    // so bits per sample is lost.
    b.resize(size, '\0');
    return b;
}

QByteArray bextBody(const QByteArray &originator, quint64 timeReference, int size = 602)
{
    // The buffer is at least 346 bytes so the two time-reference words at 338..345 always fit; the
    // final resize then cuts back to the size asked for.
    QByteArray b(qMax(size, 346), '\0');
    // The originator field starts at offset 256, right after the 256-byte description.
    b.replace(256, originator.size(), originator);
    // The 64-bit reference is split into a low word at 338 and a high word at 342.
    b.replace(338, 4, le32(quint32(timeReference & 0xFFFFFFFFu)));
    b.replace(342, 4, le32(quint32(timeReference >> 32)));
    // Asking for 345 bytes drops the last byte of the high word, making the reference unreadable.
    b.resize(size);
    return b;
}

QByteArray ixml(const QByteArray &rate)
{
    return "<?xml version=\"1.0\"?><BWFXML><SPEED><TIMECODE_RATE>" + rate + "</TIMECODE_RATE></SPEED></BWFXML>";
}

BWFInfo at48k(quint64 seconds, std::optional<double> rate)
{
    BWFInfo info;
    info.sampleRate = 48000;
    // The time reference counts samples since midnight: 3600 s becomes 172,800,000.
    info.timeReference = seconds * 48000;
    info.timecodeRate = rate;
    return info;
}

} // namespace

// Needed so BWFInfo can be a data column in timecodeString_data.
Q_DECLARE_METATYPE(BWFInfo)

class TestBWFReader : public QObject
{
    Q_OBJECT

private slots:
    void headerDecidesWhatIsRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");
        const QByteArray good = wave(chunk("fmt ", fmtBody(2, 48000, 24)));
        // The extension is matched case-insensitively; .aif and a bare name are refused even
        // though their bytes are identical.
        QTest::newRow("upper-case WAV") << "take.WAV" << good << true;
        QTest::newRow("bwf") << "take.bwf" << good << true;
        QTest::newRow("aif is not read") << "take.aif" << good << false;
        QTest::newRow("no extension") << "take" << good << false;
        // Only the RIFF and RF64 forms with form type WAVE are read.
        QTest::newRow("RIFX form") << "a.wav" << QByteArray(good).replace(0, 4, "RIFX") << false;
        QTest::newRow("AVI form type") << "a.wav" << QByteArray(good).replace(8, 4, "AVI ") << false;
        // Eleven bytes cannot hold the 12-byte form header.
        QTest::newRow("11-byte header") << "a.wav" << good.left(11) << false;
        QTest::newRow("empty file") << "a.wav" << QByteArray() << false;
        QTest::newRow("RF64") << "a.wav" << wave(chunk("fmt ", fmtBody(2, 48000, 24)), "RF64") << true;
    }
    void headerDecidesWhatIsRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, present);
        TempTree tree;
        const std::optional<BWFInfo> info = readBWFInfo(tree.write(name, bytes));
        QCOMPARE(info.has_value(), present);
        if (present) {
            QCOMPARE(info->sampleRate, 48000.0);
            QCOMPARE(info->channels, 2);
            QCOMPARE(info->bitDepth, 24);
        }
    }

    void tooShortForAChunkIsEmptyNotAbsent()
    {
        TempTree tree;
        // Four bytes after WAVE cannot hold an 8-byte chunk header; the file is still accepted,
        // and every field keeps its default.
        const std::optional<BWFInfo> info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave("ABCD")));
        QVERIFY(info.has_value());
        QCOMPARE(*info, BWFInfo());
    }

    void formatChunkSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("16 bytes") << 16 << true;
        QTest::newRow("40 bytes (extensible)") << 40 << true;
        // A 14-byte format chunk is ignored as a whole, so rate, channels and bits all stay 0.
        QTest::newRow("14 bytes") << 14 << false;
    }
    void formatChunkSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        TempTree tree;
        const auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("fmt ", fmtBody(6, 96000, 32, size)) + chunk("data", QByteArray(8, 'x')))));
        QVERIFY(info);
        QCOMPARE(info->sampleRate, read ? 96000.0 : 0.0);
        QCOMPARE(info->channels, read ? 6 : 0);
        QCOMPARE(info->bitDepth, read ? 32 : 0);
    }

    void bextBeforeFmtAndTheChunkWalk()
    {
        TempTree tree;
        // A high word of 3 puts the reference above 2^32, so reading only the low word would fail
        // the check.
        const quint64 reference = (quint64(3) << 32) | 0x01020304u; // needs the high word
        // The walk must read bext ahead of fmt, step over the odd-sized junk chunk with its pad
        // byte and over 1000 bytes of data, and still reach the iXML at the end. The originator's
        // trailing space and tab are trimmed away.
        const QByteArray bytes = wave(chunk("bext", bextBody(QByteArrayLiteral("ZOOM F8n \t"), reference))
                                      + chunk("junk", "abc") // odd: one pad byte follows
                                      + chunk("fmt ", fmtBody(2, 48000, 24)) + chunk("data", QByteArray(1000, 'x'))
                                      + chunk("iXML", ixml("25")));
        const auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), bytes));
        QVERIFY(info);
        QCOMPARE(info->originator, QStringLiteral("ZOOM F8n"));
        QCOMPARE(info->timeReference, std::optional<quint64>(reference));
        QCOMPARE(info->sampleRate, 48000.0);
        QCOMPARE(info->timecodeRate, std::optional<double>(25.0)); // iXML after data, in a RIFF file
    }

    void bextSizes()
    {
        TempTree tree;
        // 345 bytes cannot hold the time reference: ignored.
        auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("bext", bextBody("Sound Devices", 48000, 345)))));
        QVERIFY(info);
        QVERIFY(!info->timeReference);
        // A bext too short for the reference is dropped whole, so the originator is not read
        // either.
        QCOMPARE(info->originator, QString());
        // Larger than 1024: read in part, and the next chunk is found at its real end.
        info = readBWFInfo(tree.write(QStringLiteral("b.wav"), wave(chunk("bext", bextBody("Sound Devices", 48000, 3001))
                                                                   + chunk("fmt ", fmtBody(1, 44100, 16)))));
        QVERIFY(info);
        QCOMPARE(info->originator, QStringLiteral("Sound Devices"));
        QCOMPARE(info->timeReference, std::optional<quint64>(48000));
        QCOMPARE(info->sampleRate, 44100.0);
    }

    // A recorder writes the originator as a C string: what follows its terminator in the
    // field is leftover memory, never text.
    void originatorEndsAtItsFirstNul_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("originator");
        QTest::newRow("bytes after the terminator")
            << QByteArray("MixPre-6 II Demo\0#\0\x9c\xe0\xfe\xbf", 24) << "MixPre-6 II Demo";
        // The space and tab before the terminator are trimmed.
        QTest::newRow("blanks before the terminator") << QByteArray("ZOOM F8n \t\0xyz", 14) << "ZOOM F8n";
        // Leading blanks are trimmed as well.
        QTest::newRow("blanks before the text") << QByteArray("  Sound Devices") << "Sound Devices";
        QTest::newRow("terminator first") << QByteArray("\0Sound Devices", 14) << "";
        // The byte that is not valid UTF-8 becomes U+FFFD, and the byte after the terminator is
        // ignored.
        QTest::newRow("invalid UTF-8 before the terminator")
            << QByteArray("Caf\xc3\xa9 \xff\0\xff", 9) << "Caf\u00e9 \ufffd";
        // With no terminator, the 32-byte field length ends the text, so the reference bytes that
        // follow are not read as text.
        QTest::newRow("all 32 bytes are text") << QByteArray(32, 'A') << QString(32, QLatin1Char('A'));
    }
    void originatorEndsAtItsFirstNul()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, originator);
        TempTree tree;
        const auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("bext", bextBody(field, 48000)))));
        QVERIFY(info);
        QCOMPARE(info->originator, originator);
        QCOMPARE(info->timeReference, std::optional<quint64>(48000));
    }

    void rf64DataOfUnknownSizeEndsTheWalk()
    {
        TempTree tree;
        // The data chunk claims 0xFFFFFFFF but holds 16 bytes, and an iXML follows it.
        const QByteArray tail = chunk("data", QByteArray(16, 'x'), 0xFFFFFFFFu) + chunk("iXML", ixml("25"));
        auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("fmt ", fmtBody(2, 48000, 24)) + tail, "RF64")));
        QVERIFY(info);
        QCOMPARE(info->sampleRate, 48000.0);
        // In RF64 that all-ones size is taken as unknown, so the walk ends there and the later
        // iXML is never read.
        QVERIFY(!info->timecodeRate);
        // The same size in a RIFF file is just too big: the walk stops at the end of the file.
        info = readBWFInfo(tree.write(QStringLiteral("b.wav"), wave(chunk("fmt ", fmtBody(2, 48000, 24)) + tail)));
        QVERIFY(info);
        QVERIFY(!info->timecodeRate);
    }

    void damagedChunks()
    {
        TempTree tree;
        // A format chunk that claims far more than the file holds still gives what is there,
        // and an iXML that claims 4 GiB allocates only what the file has.
        auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("fmt ", fmtBody(2, 48000, 16), 1000000))));
        QVERIFY(info);
        QCOMPARE(info->sampleRate, 48000.0);
        info = readBWFInfo(tree.write(QStringLiteral("b.wav"), wave(chunk("fmt ", fmtBody(2, 48000, 16)) + chunk("iXML", ixml("25"), 0xFFFFFFF0u))));
        QVERIFY(info);
        QCOMPARE(info->timecodeRate, std::optional<double>(25.0));
        // A chunk header cut short ends the walk with what was found.
        info = readBWFInfo(tree.write(QStringLiteral("c.wav"), wave(chunk("fmt ", fmtBody(2, 48000, 16)) + "bext\x10")));
        QVERIFY(info);
        QCOMPARE(info->sampleRate, 48000.0);
        // Invalid UTF-8 in a later iXML leaves the earlier rate; one without the element clears it.
        info = readBWFInfo(tree.write(QStringLiteral("d.wav"), wave(chunk("iXML", ixml("25")) + chunk("iXML", ixml("24\xff")))));
        QCOMPARE(info->timecodeRate, std::optional<double>(25.0));
        info = readBWFInfo(tree.write(QStringLiteral("e.wav"), wave(chunk("iXML", ixml("25")) + chunk("iXML", "<BWFXML/>"))));
        QVERIFY(!info->timecodeRate);
    }

    void onlyRegularFilesAreRead()
    {
        TempTree tree;
        const QString fifo = tree.path(QStringLiteral("pipe.wav"));
        // A FIFO would block any read until a writer appears.
        QCOMPARE(mkfifo(fifo.toUtf8().constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!readBWFInfo(fifo));
        QVERIFY(!readBWFInfo(tree.mkdir(QStringLiteral("folder.wav"))));
        QVERIFY(!readBWFInfo(tree.path(QStringLiteral("missing.wav"))));
        // Finishing within promptMs shows that none of the three paths was opened in a way that
        // waits.
        QVERIFY(clock.elapsed() < Waits::promptMs);
    }

    void ixmlRate_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<double>("rate"); // NaN: absent
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("25") << ixml("25") << 25.0;
        // Blanks and the line break around the value are trimmed before it is parsed.
        QTest::newRow("30000/1001 with blanks and a line break") << ixml(" 30000/1001\n ") << 30000.0 / 1001;
        QTest::newRow("24000/1001") << ixml("24000/1001") << 24000.0 / 1001;
        // A zero denominator makes the reader fall back to the first number, 24, instead of
        // dividing.
        QTest::newRow("24/0 gives the first number") << ixml("24/0") << 24.0;
        QTest::newRow("25/1/2 gives the first number") << ixml("25/1/2") << 25.0;
        QTest::newRow("text is no rate") << ixml("NDF") << none;
        // The opening tag must match exactly, so a tag carrying an attribute is not found.
        QTest::newRow("attribute in the tag") << QByteArray("<TIMECODE_RATE x=\"1\">25</TIMECODE_RATE>") << none;
        QTest::newRow("no closing tag") << QByteArray("<TIMECODE_RATE>25") << none;
        QTest::newRow("no element") << QByteArray("<BWFXML/>") << none;
    }
    void ixmlRate()
    {
        QFETCH(QByteArray, xml);
        QFETCH(double, rate);
        TempTree tree;
        const auto info = readBWFInfo(tree.write(QStringLiteral("a.wav"), wave(chunk("iXML", xml))));
        QVERIFY(info);
        if (std::isnan(rate))
            QVERIFY(!info->timecodeRate);
        else
            QCOMPARE(info->timecodeRate, std::optional<double>(rate));
    }

    void numbersInRates()
    {
        QCOMPARE(parseTimecodeRate(QStringLiteral(" 25")), std::nullopt); // blanks are not part of a number
        // Unlike the iXML path, parseTimecodeRate does not trim, so a leading blank fails. A part
        // before the slash that is not a number still lets 25 through.
        QCOMPARE(parseTimecodeRate(QStringLiteral("x/25")), std::optional<double>(25));
        QCOMPARE(parseTimecodeRate(QString()), std::nullopt);
        QCOMPARE(parseTimecodeRate(std::nullopt), std::nullopt);
        // "inf" parses as a number; timecodeString rejects infinite rates instead, as the data
        // rows below show.
        QVERIFY(std::isinf(*parseTimecodeRate(QStringLiteral("inf"))));
    }

    void timecodeString_data()
    {
        QTest::addColumn<BWFInfo>("info");
        QTest::addColumn<QString>("text");
        // 172,800,000 samples / 48000 = 3600 s = one hour, with 0 frames at 25.
        QTest::newRow("3600 s at 25") << at48k(3600, 25.0) << "01:00:00:00";
        QTest::newRow("3600 s without a rate") << at48k(3600, {}) << "01:00:00";
        // 3600 s × 29.97 = 107,892 whole frames, counted at 30 per second: 107,892 = 3596 × 30 +
        // 12, and 3596 s is 00:59:56, leaving 12 frames.
        QTest::newRow("3600 s at 30000/1001") << at48k(3600, 30000.0 / 1001) << "00:59:56:12";
        // 3600 s × 23.976 = 86,313 whole frames at 24 per second: 86,313 = 3596 × 24 + 9.
        QTest::newRow("3600 s at 24000/1001") << at48k(3600, 24000.0 / 1001) << "00:59:56:09";
        // Hours wrap at 24, so 25 hours reads as 01.
        QTest::newRow("25 hours wrap to 01") << at48k(25 * 3600, {}) << "01:00:00";
        // Rates that cannot give a frame count, whether below 0.5, infinite, NaN, absurd or zero,
        // fall back to the hours-minutes-seconds form.
        QTest::newRow("rate below 0.5") << at48k(3600, 0.3) << "01:00:00";
        QTest::newRow("infinite rate") << at48k(3600, std::numeric_limits<double>::infinity()) << "01:00:00";
        QTest::newRow("NaN rate") << at48k(3600, std::numeric_limits<double>::quiet_NaN()) << "01:00:00";
        QTest::newRow("absurd rate") << at48k(3600, 1e300) << "01:00:00";
        QTest::newRow("zero rate") << at48k(3600, 0.0) << "01:00:00";

        BWFInfo huge;
        huge.sampleRate = 1;
        huge.timeReference = std::numeric_limits<quint64>::max();
        // The maximum quint64 at a sample rate of 1 gives no string at all, with or without a
        // rate.
        QTest::newRow("time reference beyond 64-bit seconds") << huge << "";
        huge.timecodeRate = 25;
        QTest::newRow("frame count beyond 64 bits") << huge << "";
        BWFInfo noReference;
        noReference.sampleRate = 48000;
        // Without a time reference there is nothing to show.
        QTest::newRow("no time reference") << noReference << "";
        BWFInfo noRate = at48k(3600, 25.0);
        noRate.sampleRate = 0;
        // A zero sample rate gives an empty string rather than a division by zero.
        QTest::newRow("no sample rate") << noRate << "";
    }
    void timecodeString()
    {
        QFETCH(BWFInfo, info);
        QFETCH(QString, text);
        QCOMPARE(info.timecodeString(), text);
    }
};

// No application object is created; the reader and the string formatting need no event loop.
QTEST_APPLESS_MAIN(TestBWFReader)
#include "tst_BWFReader.moc"
