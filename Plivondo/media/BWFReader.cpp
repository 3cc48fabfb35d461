/*
 * Walks the chunk list of a RIFF or RF64 WAVE file with positioned reads, keeping fields from the
 * fmt, bext and iXML chunks in a BWFInfo. Each body is read only up to its cap. The walk stops at
 * the chunk limit, at a short header, at an RF64 data chunk whose size is deferred, or when the
 * next header would pass the end of the file.
 */
#include "BWFReader.h"

#include "FileName.h"
#include "MediaText.h"
#include "RegularFile.h"

#include <QList>
#include <QStringList>

namespace {

constexpr qint64 fmtCap = 64;
constexpr qint64 bextCap = 1024;
constexpr qint64 iXMLCap = 512000;
// A real WAVE file has a handful of chunks; a file of millions of empty ones is not worth
// walking to its end.
constexpr int chunkLimit = 100000;

bool isHorizontalBlank(QChar c)
{
    return c.unicode() == '\t' || c.category() == QChar::Separator_Space;
}

quint16 readUInt16LE(const QByteArray &data, qsizetype offset)
{
    if (offset < 0 || offset + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + offset);
    return quint16(p[0] | (p[1] << 8));
}

} // namespace

QString readTextField(const QByteArray &data, qsizetype offset, qsizetype length)
{
    if (offset < 0 || offset >= data.size() || length <= 0)
        return {};
    // A field is a C string: recorders leave whatever was in memory after its terminator.
    QByteArray field = data.mid(offset, length);
    if (const qsizetype terminator = field.indexOf('\0'); terminator >= 0)
        field.truncate(terminator);
    const QString text = QString::fromUtf8(field);
    qsizetype begin = 0, end = text.size();
    // Tabs and Unicode space separators are trimmed, but line breaks are kept, unlike with
    // QString::trimmed.
    while (begin < end && isHorizontalBlank(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

quint32 readUInt32LE(const QByteArray &data, qsizetype offset)
{
    if (offset < 0 || offset + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + offset);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

std::optional<QString> extractXMLTagValue(const QString &tag, const QString &xml)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = xml.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + open.size();
    // The close tag is searched for only after the open tag ends, so a stray close tag earlier in
    // the text is ignored.
    const qsizetype end = xml.indexOf(close, valueStart);
    if (end < 0)
        return std::nullopt;
    return xml.mid(valueStart, end - valueStart).trimmed();
}

std::optional<double> parseTimecodeRate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QList<double> numbers;
    for (const QString &piece : text->split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (const std::optional<double> n = MediaText::number(piece))
            numbers << *n;
    if (numbers.isEmpty())
        return std::nullopt;
    // With two numbers and a positive second one, the result is their quotient; otherwise it is
    // the first number, whatever follows it.
    if (numbers.size() == 2 && numbers.at(1) > 0)
        return numbers.at(0) / numbers.at(1);
    return numbers.at(0);
}

std::optional<BWFInfo> readBWFInfo(const QString &path)
{
    const QString extension = FileName::extension(FileName::lastComponent(path)).toLower();
    if (extension != QLatin1String("wav") && extension != QLatin1String("bwf"))
        return std::nullopt;
    // Only a regular file is opened: a FIFO called take.wav would wait for a writer for ever.
    const RegularFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const QByteArray header = file.readAt(0, 12);
    if (header.size() < 12)
        return std::nullopt;
    const QString formId = readTextField(header, 0, 4);
    if ((formId != QLatin1String("RIFF") && formId != QLatin1String("RF64"))
        || readTextField(header, 8, 4) != QLatin1String("WAVE"))
        return std::nullopt;
    const bool isRF64 = formId == QLatin1String("RF64");

    // The walk is bounded by the real size of the file, never by the sizes it claims.
    const qint64 fileSize = file.size();
    BWFInfo info;
    // Twenty bytes are the 12-byte RIFF header plus one 8-byte chunk header, so anything shorter
    // is a WAVE file with no chunks to report.
    if (fileSize < 20)
        return info;

    qint64 offset = 12;
    for (int chunks = 0; chunks < chunkLimit; ++chunks) {
        const QByteArray chunkHeader = file.readAt(offset, 8);
        if (chunkHeader.size() < 8)
            break;
        // Ids are trimmed by readTextField, so the chunk id "fmt " with its trailing space matches
        // "fmt" below.
        const QString id = readTextField(chunkHeader, 0, 4);
        const quint32 size = readUInt32LE(chunkHeader, 4);
        const qint64 body = offset + 8;

        if (id == QLatin1String("fmt")) {
            const QByteArray data = file.readAt(body, qMin<qint64>(size, fmtCap));
            if (data.size() >= 16) {
                // Channels sit at byte 2, the sample rate at byte 4 and bits per sample at byte 14
                // of the format body. A body under 16 bytes leaves them at zero.
                info.channels = readUInt16LE(data, 2);
                info.sampleRate = double(readUInt32LE(data, 4));
                info.bitDepth = readUInt16LE(data, 14);
            }
        } else if (id == QLatin1String("bext")) {
            const QByteArray data = file.readAt(body, qMin<qint64>(size, bextCap));
            // The originator is the 32 bytes at offset 256. The 64-bit time reference is two
            // 32-bit halves at 338 and 342, low half first, so 346 bytes are needed.
            if (data.size() >= 346) {
                info.originator = readTextField(data, 256, 32);
                info.timeReference = quint64(readUInt32LE(data, 338)) | (quint64(readUInt32LE(data, 342)) << 32);
            }
        } else if (id == QLatin1String("iXML")) {
            const QByteArray data = file.readAt(body, qMin<qint64>(size, iXMLCap));
            if (!data.isEmpty()) {
                // The XML is used only when its bytes pass MediaText::strictUtf8; otherwise
                // timecodeRate keeps its previous value.
                if (const std::optional<QString> xml = MediaText::strictUtf8(data))
                    info.timecodeRate = parseTimecodeRate(extractXMLTagValue(QStringLiteral("TIMECODE_RATE"), *xml));
            }
        } else if (id == QLatin1String("data") && isRF64 && size == 0xFFFFFFFFu) {
            // The real size lives in the ds64 chunk, which is not read: the walk ends here.
            break;
        }

        // Bodies are padded to an even length, so a 5-byte chunk at offset 12 puts the next header
        // at 12 + 8 + 5 + 1 = 26.
        const qint64 next = offset + 8 + qint64(size) + qint64(size & 1u);
        // Stopping when no full header fits also stops a claimed size that runs past the end of
        // the file.
        if (next + 8 > fileSize)
            break;
        offset = next;
    }
    return info;
}
