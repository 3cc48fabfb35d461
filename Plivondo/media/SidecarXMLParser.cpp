#include "SidecarXMLParser.h"

#include "FileName.h"
#include "MediaText.h"
#include "RegularFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <sys/stat.h>

namespace {

// A sidecar is a few kilobytes; reading stops here, whatever the file holds.
constexpr qint64 sidecarCap = 16 * 1024 * 1024;

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// An LTC value as cameras write it: four BCD bytes in the order frames, seconds, minutes,
// hours, each with flag bits above its digits ("17305719" is 19:57:30:17).
std::optional<QString> ltcTimecode(const QString &value)
{
    static constexpr int masks[4] = {0x3F, 0x7F, 0x7F, 0x3F};
    int fields[4] = {};
    for (int i = 0; i < 4; ++i) {
        const int high = hexDigit(value.at(i * 2)), low = hexDigit(value.at(i * 2 + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        const int bcd = (high << 4 | low) & masks[i];
        if ((bcd & 0x0F) > 9)
            return std::nullopt;
        fields[i] = (bcd >> 4) * 10 + (bcd & 0x0F);
    }
    return MediaText::timecode(fields[3], fields[2], fields[1], fields[0]);
}

// Takes the start of each element, as the parser reports it, into the metadata.
class XMLHelper
{
public:
    SidecarXMLParser::CameraMetadata metadata;
    bool ltcParsed = false;

    void startElement(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == QLatin1String("LtcChange"))
            ltcChange(attributes);
        else if (name == QLatin1String("VideoFrame")) {
            if (attributes.hasAttribute(QStringLiteral("videoCodec")))
                metadata.codec = attributes.value(QStringLiteral("videoCodec")).toString();
        } else if (name == QLatin1String("Device"))
            setModelName(attributes, metadata.camera);
        else if (name == QLatin1String("Lens"))
            setModelName(attributes, metadata.lens);
        else if (name == QLatin1String("Item"))
            item(attributes.value(QStringLiteral("name")).toString(), attributes.value(QStringLiteral("value")).toString());
    }

private:
    void ltcChange(const QXmlStreamAttributes &attributes)
    {
        if (ltcParsed || attributes.isEmpty())
            return;
        if (!attributes.hasAttribute(QStringLiteral("frameCount"))
            || attributes.value(QStringLiteral("frameCount")) != QLatin1String("0")
            || !attributes.hasAttribute(QStringLiteral("value")))
            return;
        const QString value = attributes.value(QStringLiteral("value")).toString();
        if (value.size() != 8)
            return;
        if (const std::optional<QString> timecode = ltcTimecode(value)) {
            metadata.timecode = *timecode;
            ltcParsed = true;
        }
    }

    static void setModelName(const QXmlStreamAttributes &attributes, QString &field)
    {
        const QString name = trimSpacesAndTabs(attributes.value(QStringLiteral("modelName")).toString());
        if (!name.isEmpty())
            field = name;
    }

    void item(const QString &name, const QString &value)
    {
        if (name == QLatin1String("GammaForLook"))
            metadata.colorProfile = value;
        else if (name == QLatin1String("ColorForLook"))
            metadata.colorPrimaries = value;
        else if (name == QLatin1String("CaptureGammaEquation")) {
            if (metadata.colorProfile.isEmpty())
                metadata.colorProfile = value;
        } else if (name == QLatin1String("CaptureColorPrimaries")) {
            if (metadata.colorPrimaries.isEmpty())
                metadata.colorPrimaries = value;
        } else if (name == QLatin1String("ISOSensitivity"))
            metadata.iso = value;
        else if (name == QLatin1String("WhiteBalance"))
            metadata.whiteBalance = value + QLatin1Char('K');
    }
};

// The names in a folder, in name order. A listing is reused while the folder's modification
// time stays the same and for a few seconds at most, so that importing a folder of thousands
// of clips without sidecars reads it a few times instead of once per clip.
QStringList folderListing(const QString &folder)
{
    struct Listing
    {
        qint64 modifiedNs = 0;
        qint64 takenMs = 0;
        QStringList names;
    };
    static QMutex mutex;
    static QHash<QString, Listing> listings;
    static QElapsedTimer clock;
    constexpr qint64 freshMs = 3000;

    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    const qint64 modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    {
        QMutexLocker lock(&mutex);
        if (!clock.isValid())
            clock.start();
        const auto found = listings.constFind(folder);
        if (found != listings.constEnd() && found->modifiedNs == modifiedNs && clock.elapsed() - found->takenMs < freshMs)
            return found->names;
    }
    Listing listing;
    listing.modifiedNs = modifiedNs;
    listing.names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    QMutexLocker lock(&mutex);
    listing.takenMs = clock.elapsed();
    if (listings.size() > 64)
        listings.clear();
    listings.insert(folder, listing);
    return listing.names;
}

// The path of a file named `name` in folder: that exact name first, else the first entry
// (in name order) that differs from it only in case.
QString matchInFolder(const QString &folder, const QString &name, std::optional<QStringList> &listing)
{
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    if (!listing)
        listing = folderListing(folder);
    for (const QString &entry : *listing)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    return {};
}

QStringList candidateNames(const QString &clipPath)
{
    const QString base = FileName::baseName(FileName::lastComponent(clipPath));
    return {base + QStringLiteral(".xml"), base + QStringLiteral(".XML"), base + QStringLiteral("M01.xml")};
}

} // namespace

SidecarXMLParser::CameraMetadata SidecarXMLParser::parseDocument(const QByteArray &xml)
{
    XMLHelper helper;
    QXmlStreamReader reader(xml);
    // Names are compared as written, prefix included, as a parser without namespace
    // processing reports them.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD && !reader.entityDeclarations().isEmpty())
            break; // no sidecar needs entities; refusing them keeps an entity bomb from expanding
        if (token == QXmlStreamReader::StartElement)
            helper.startElement(reader.qualifiedName(), reader.attributes());
    }
    return helper.metadata;
}

SidecarXMLParser::CameraMetadata SidecarXMLParser::parse(const QString &clipPath)
{
    const QString folder = FileName::parentFolder(clipPath);
    std::optional<QStringList> listing;
    for (const QString &name : candidateNames(clipPath)) {
        const QString path = matchInFolder(folder, name, listing);
        if (path.isEmpty())
            continue;
        // A folder, FIFO or unreadable file cannot be parsed: try the next candidate.
        const RegularFile file(path);
        if (!file.isOpen())
            continue;
        return parseDocument(file.readAt(0, sidecarCap));
    }
    return {};
}
