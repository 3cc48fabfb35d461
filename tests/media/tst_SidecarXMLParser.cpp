/*
 * Feeds camera sidecar XML to SidecarXMLParser and checks the CameraMetadata it returns.
 * parseDocument is tested on in-memory documents wrapped by document(), with one element rule per
 * data row, plus malformed input and a nested-entity document. parse is tested on real files in a
 * TempTree. Those tests fix which sidecar beside a clip is chosen, by name order and without
 * regard to case, and check that unreadable candidates are passed over promptly.
 */
#include "SidecarXMLParser.h"

#include "support/ProcessorClock.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/stat.h>

using Metadata = SidecarXMLParser::CameraMetadata;

namespace {

// Wraps a body in the XML declaration and a NonRealTimeMeta root with a default namespace, so
// every rule row is read inside the same envelope as a real sidecar.
QByteArray document(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
        + body + "</NonRealTimeMeta>";
}

// A complete sidecar. The LtcChange with frameCount 0 supplies the timecode: 17305719 is read
// frames first as 17, 30, 57, 19, giving 19:57:30:17. The bare WhiteBalance 5600 gains a K.
const QByteArray sonyLike = document(
    "<LtcChangeTable tcFps=\"25\"><LtcChange frameCount=\"0\" value=\"17305719\" status=\"increment\"/>"
    "<LtcChange frameCount=\"250\" value=\"17405719\" status=\"end\"/></LtcChangeTable>"
    "<VideoFormat><VideoFrame videoCodec=\"AVC_3840_2160_HP@L51\" captureFps=\"25p\"/></VideoFormat>"
    "<Device manufacturer=\"Sony\" modelName=\"ILME-FX6V\"/>"
    "<Lens modelName=\"FE 24-70mm F2.8 GM\"/>"
    "<AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">"
    "<Item name=\"CaptureGammaEquation\" value=\"s-log3-cine\"/>"
    "<Item name=\"CaptureColorPrimaries\" value=\"s-gamut3-cine\"/>"
    "<Item name=\"ISOSensitivity\" value=\"800\"/>"
    "<Item name=\"WhiteBalance\" value=\"5600\"/>"
    "</Group></AcquisitionRecord>");

// Builds a CameraMetadata by aggregate order (profile, primaries, lens, camera, iso, wb, codec,
// timecode), so rows can list expected fields by position. This order must follow the struct's
// field order.
Metadata metadata(const QString &profile, const QString &primaries, const QString &lens, const QString &camera,
                  const QString &iso, const QString &wb, const QString &codec, const QString &timecode)
{
    return {profile, primaries, lens, camera, iso, wb, codec, timecode};
}

} // namespace

// Registers CameraMetadata with the meta-type system, which QTest::addColumn<Metadata> and QFETCH
// need to carry it through data rows.
Q_DECLARE_METATYPE(SidecarXMLParser::CameraMetadata)

class TestSidecarXMLParser : public QObject
{
    Q_OBJECT

private slots:
    void aRealSidecar()
    {
        QCOMPARE(SidecarXMLParser::parseDocument(sonyLike),
                 metadata("s-log3-cine", "s-gamut3-cine", "FE 24-70mm F2.8 GM", "ILME-FX6V", "800", "5600K",
                          "AVC_3840_2160_HP@L51", "19:57:30:17"));
    }

    void elementRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Metadata>("expected");
        // e is an empty QString, the expected value of every field a row does not set.
        const QString e;
        // The eight hex digits are four BCD bytes in frames, seconds, minutes, hours order. 55 45
        // 07 12 gives frames 15 once the top bits of 55 are masked, then seconds 45, minutes 07
        // and hours 12.
        QTest::newRow("LTC is BCD, frames first, flags masked")
            << QByteArray("<LtcChange frameCount=\"0\" value=\"55450712\"/>") << metadata(e, e, e, e, e, e, e, "12:07:45:15");
        // High bits are dropped in each field: D0 gives frames 10, each C0 gives 40, and E3 gives
        // hours 23.
        QTest::newRow("drop-frame and colour flags masked")
            << QByteArray("<LtcChange frameCount=\"0\" value=\"D0C0C0E3\"/>") << metadata(e, e, e, e, e, e, e, "23:40:40:10");
        // Only a frameCount of exactly 0 with exactly eight digits qualifies. The frameCount 1,
        // seven-digit, nine-digit and missing-frameCount entries are passed over, and 03000010
        // gives 10:00:00:03 before 04000010 is reached.
        QTest::newRow("first qualifying LtcChange wins")
            << QByteArray("<LtcChange frameCount=\"1\" value=\"01000000\"/>"
                          "<LtcChange frameCount=\"0\" value=\"0100000\"/>"
                          "<LtcChange frameCount=\"0\" value=\"010000001\"/>"
                          "<LtcChange value=\"02000000\"/>"
                          "<LtcChange frameCount=\"0\" value=\"03000010\"/>"
                          "<LtcChange frameCount=\"0\" value=\"04000010\"/>")
            << metadata(e, e, e, e, e, e, e, "10:00:00:03");
        // A nibble above 9, as the A in 0A, or non-hex text makes an entry invalid, and the search
        // moves on to 05000000.
        QTest::newRow("LTC that is not BCD is skipped")
            << QByteArray("<LtcChange frameCount=\"0\" value=\"0A000000\"/><LtcChange frameCount=\"0\" value=\"zz000000\"/>"
                          "<LtcChange frameCount=\"0\" value=\"05000000\"/>")
            << metadata(e, e, e, e, e, e, e, "00:00:00:05");
        // GammaForLook and ColorForLook override the capture items whether they come before or
        // after them.
        QTest::newRow("look values beat capture values in any order")
            << QByteArray("<Item name=\"GammaForLook\" value=\"rec709\"/><Item name=\"CaptureGammaEquation\" value=\"s-log3\"/>"
                          "<Item name=\"CaptureColorPrimaries\" value=\"s-gamut3\"/><Item name=\"ColorForLook\" value=\"bt709\"/>")
            << metadata("rec709", "bt709", e, e, e, e, e, e);
        // A GammaForLook item without a value attribute still overrides, leaving the profile
        // empty.
        QTest::newRow("GammaForLook without value empties the profile")
            << QByteArray("<Item name=\"CaptureGammaEquation\" value=\"s-log3\"/><Item name=\"GammaForLook\"/>")
            << metadata(e, e, e, e, e, e, e, e);
        // The K suffix is appended even when the value is missing.
        QTest::newRow("WhiteBalance without value is K")
            << QByteArray("<Item name=\"WhiteBalance\"/>") << metadata(e, e, e, e, e, "K", e, e);
        // Spaces and tabs are trimmed. A model name that trims to nothing, or is absent, leaves
        // the earlier value in place.
        QTest::newRow("model names trimmed of spaces and tabs; blank ones change nothing")
            << QByteArray("<Device modelName=\" FX3\t\"/><Device modelName=\"   \"/><Lens modelName=\"\t50mm \"/><Lens/>")
            << metadata(e, e, "50mm", "FX3", e, e, e, e);
        // Unlike model names, the codec takes each VideoFrame's value as it is, so the last one,
        // which has no attribute, leaves the codec empty.
        QTest::newRow("codec kept even when empty; later overwrites")
            << QByteArray("<VideoFrame videoCodec=\"XAVC\"/><VideoFrame videoCodec=\"\"/><VideoFrame/>")
            << metadata(e, e, e, e, e, e, "", e);
        // Matching is on the name as written. An x: prefix on an element or on the name attribute
        // stops the rule, while the root's default namespace does not.
        QTest::newRow("prefixed names match nothing")
            << QByteArray("<x:Device xmlns:x=\"urn:x\" modelName=\"FX9\"/><Item x:name=\"ISOSensitivity\" value=\"800\"/>")
            << metadata(e, e, e, e, e, e, e, e);
        QTest::newRow("names are case-sensitive")
            << QByteArray("<device modelName=\"FX9\"/><Item name=\"isosensitivity\" value=\"800\"/>")
            << metadata(e, e, e, e, e, e, e, e);
        // Values come only from attributes; element text content is ignored.
        QTest::newRow("element text is never read")
            << QByteArray("<Device>FX9</Device><Item name=\"ISOSensitivity\">800</Item>") << metadata(e, e, e, e, e, e, e, e);
    }
    void elementRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(Metadata, expected);
        QCOMPARE(SidecarXMLParser::parseDocument(document(body)), expected);
    }

    // The stray </Root> ends reading with an error. The Device and Lens read before it are kept,
    // and the Item after it is never seen.
    void malformedKeepsWhatCameBefore()
    {
        const Metadata m = SidecarXMLParser::parseDocument(
            "<Root><Device modelName=\"FX6\"/><Lens modelName=\"35mm\"></Root><Item name=\"ISOSensitivity\" value=\"800\"/>");
        QCOMPARE(m.camera, QStringLiteral("FX6"));
        QCOMPARE(m.lens, QStringLiteral("35mm"));
        QCOMPARE(m.iso, QString());
    }

    // Each of twelve levels refers to the one below ten times, so expanding a12 in full would give
    // 10^12 copies of the 30-character a0.
    void entityBombDoesNotExpand()
    {
        QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [\n<!ENTITY a0 \"lollollollollollollollollollol\">\n";
        for (int i = 1; i <= 12; ++i)
            dtd += QStringLiteral("<!ENTITY a%1 \"%2\">\n")
                       .arg(i)
                       .arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10))
                       .toUtf8();
        // Device uses the deepest entity. Even the plain Lens after it is expected to be missing,
        // so a document with these declarations must yield empty metadata, and within the clock's
        // bound.
        dtd += "]>\n<Root><Device modelName=\"&a12;\"/><Lens modelName=\"real\"/></Root>";
        ProcessorClock clock;
        clock.start();
        const Metadata m = SidecarXMLParser::parseDocument(dtd);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(m, Metadata());
    }

    // Candidates are tried in the order .xml, .XML, then M01.xml beside the clip's base name. Each
    // write below adds an earlier candidate and so changes the result.
    void sidecarCandidates()
    {
        TempTree tree;
        const QString clip = tree.write(QStringLiteral("A001/C0001.MP4"));
        QCOMPARE(SidecarXMLParser::parse(clip), Metadata()); // none at all

        // Only the M01 file: found.
        tree.write(QStringLiteral("A001/C0001M01.xml"), document("<Device modelName=\"M01\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("M01"));
        // Upper-case extension comes before M01.
        tree.write(QStringLiteral("A001/C0001.XML"), document("<Device modelName=\"upper\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("upper"));
        // The lower-case one comes first of all.
        tree.write(QStringLiteral("A001/C0001.xml"), document("<Device modelName=\"lower\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("lower"));
        // A first sidecar that cannot be parsed still ends the search.
        tree.write(QStringLiteral("A001/C0001.xml"), "not xml at all");
        // The valid .XML and M01 files still present give nothing, because the first existing
        // candidate decides alone.
        QCOMPARE(SidecarXMLParser::parse(clip), Metadata());

        // Only the last extension goes.
        const QString proxy = tree.write(QStringLiteral("A001/C0002.proxy.mov"));
        // C0002.proxy.mov loses only .mov, so the sidecar is C0002.proxy.xml and not C0002.xml.
        tree.write(QStringLiteral("A001/C0002.proxy.xml"), document("<Device modelName=\"proxy\"/>"));
        QCOMPARE(SidecarXMLParser::parse(proxy).camera, QStringLiteral("proxy"));
    }

    // Candidate names are compared with the directory's files without regard to case, so c0003.mp4
    // finds C0003M01.XML. The candidate order still ranks C0003.Xml above M01, and the exact-case
    // c0003.xml above that variant.
    void candidatesMatchWithoutRegardToCase()
    {
        TempTree tree;
        const QString clip = tree.write(QStringLiteral("CLIP/c0003.mp4"));
        tree.write(QStringLiteral("CLIP/C0003M01.XML"), document("<Device modelName=\"shouting\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("shouting"));
        // An exact match wins over a case variant of an earlier candidate.
        tree.write(QStringLiteral("CLIP/C0003.Xml"), document("<Device modelName=\"variant\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("variant"));
        tree.write(QStringLiteral("CLIP/c0003.xml"), document("<Device modelName=\"exact\"/>"));
        QCOMPARE(SidecarXMLParser::parse(clip).camera, QStringLiteral("exact"));
    }

    // C0004.xml is a directory, and C0004.XML is a FIFO with no writer, which would block an open
    // for reading. Both must be skipped without waiting so that M01 is reached.
    void unreadableCandidatesAreSkipped()
    {
        TempTree tree;
        const QString clip = tree.write(QStringLiteral("C0004.MXF"));
        tree.mkdir(QStringLiteral("C0004.xml"));
        const QString fifo = tree.path(QStringLiteral("C0004.XML"));
        // mkfifo returns 0 on success; mode 0600 gives read and write to the owner only.
        QCOMPARE(mkfifo(fifo.toUtf8().constData(), 0600), 0);
        tree.write(QStringLiteral("C0004M01.xml"), document("<Lens modelName=\"after the fifo\"/>"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(SidecarXMLParser::parse(clip).lens, QStringLiteral("after the fifo"));
        // Waits::promptMs bounds the whole parse, so a blocking open on the FIFO fails the test.
        QVERIFY(clock.elapsed() < Waits::promptMs);
    }
};

// The appless main runs the slots without an application object.
QTEST_APPLESS_MAIN(TestSidecarXMLParser)
#include "tst_SidecarXMLParser.moc"
