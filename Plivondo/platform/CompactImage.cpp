#include "CompactImage.h"

#include "JpegCodec.h"
#include "SmoothScale.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// High enough that the card a user looks at shows no trace of the compression, 1x or 2x.
constexpr int jpegQuality = 85;
// Fast to pack and unpack; drawings shrink a hundredfold at any level.
constexpr int packLevel = 1;
constexpr int mostColours = 256;

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// The picture's distinct 32-bit pixel values in order of appearance, or an empty list once there
// are more than mostColours of them (a photograph gives up within its first rows).
QList<QRgb> fewColours(const QImage &image)
{
    constexpr quint32 tableSize = 1024; // a power of two, well above mostColours
    std::array<quint32, tableSize> keys{};
    std::array<bool, tableSize> used{};
    QList<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 value = row[x];
            quint32 slot = (value * 2654435761u) & (tableSize - 1);
            while (used[slot] && keys[slot] != value)
                slot = (slot + 1) & (tableSize - 1);
            if (used[slot])
                continue;
            if (colours.size() == mostColours)
                return {};
            used[slot] = true;
            keys[slot] = value;
            colours.append(value);
        }
    }
    return colours;
}

// One byte a pixel, each the index of its value in colours.
QByteArray indexed(const QImage &image, const QList<QRgb> &colours)
{
    QHash<QRgb, uchar> index;
    for (qsizetype i = 0; i < colours.size(); ++i)
        index.insert(colours.at(i), uchar(i));
    QByteArray bytes(qsizetype(image.width()) * image.height(), Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    QRgb last = colours.first();
    uchar lastIndex = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != last) {
                last = row[x];
                lastIndex = index.value(last);
            }
            *out++ = lastIndex;
        }
    }
    return bytes;
}

// Deflated, holding no more memory than its bytes need.
QByteArray packed(const QByteArray &bytes)
{
    QByteArray deflated = qCompress(bytes, packLevel);
    deflated.squeeze();
    return deflated;
}

// The 32-bit format a picture is packed in: its own when it has one, else one that holds every
// one of its pixels exactly.
QImage::Format packedFormat(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image.format();
    default:
        return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
}

} // namespace

CompactImage CompactImage::encode(const QImage &source)
{
    CompactImage compact;
    if (source.isNull())
        return compact;
    compact.m_size = source.size();
    compact.m_devicePixelRatio = source.devicePixelRatio();
    compact.m_format = packedFormat(source);
    const QImage image = source.format() == compact.m_format ? source : source.convertToFormat(compact.m_format);

    // A drawing of few colours is packed exactly, unless a JPEG of it is smaller (a fine pattern
    // of few colours can be); anything else opaque is a JPEG.
    const QList<QRgb> colours = fewColours(image);
    const bool opaque = isOpaque(image);
    if (opaque)
        compact.m_bytes = JpegCodec::write(image, jpegQuality, false);
    if (!colours.isEmpty()) {
        QByteArray exact = packed(indexed(image, colours));
        if (compact.m_bytes.isEmpty() || exact.size() <= compact.m_bytes.size()) {
            compact.m_kind = Kind::packed;
            compact.m_colours = colours;
            compact.m_bytes = std::move(exact);
            return compact;
        }
    }
    if (!compact.m_bytes.isEmpty()) {
        compact.m_kind = Kind::jpeg;
        return compact;
    }
    // Many colours and transparency: every pixel as it is.
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    compact.m_kind = Kind::packed;
    compact.m_bytes = packed(pixels);
    return compact;
}

QImage CompactImage::decode() const
{
    QImage image;
    switch (m_kind) {
    case Kind::none:
        return {};
    case Kind::jpeg:
        image = JpegCodec::readBytes(m_bytes, nullptr, [this](const JpegCodec::Header &) { return m_size; });
        break;
    case Kind::packed: {
        const QByteArray bytes = qUncompress(m_bytes);
        const qsizetype pixels = qsizetype(m_size.width()) * m_size.height();
        image = QImage(m_size, m_format);
        if (image.isNull())
            return {};
        const bool palette = !m_colours.isEmpty();
        if (bytes.size() != pixels * (palette ? 1 : 4))
            return {};
        // Every index a byte can hold has a colour: a stray one reads black, never past the end.
        std::array<QRgb, mostColours> table{};
        std::copy_n(m_colours.cbegin(), std::min<qsizetype>(m_colours.size(), mostColours), table.begin());
        const uchar *in = reinterpret_cast<const uchar *>(bytes.constData());
        for (int y = 0; y < m_size.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            if (!palette) {
                std::memcpy(row, in, size_t(m_size.width()) * 4);
                in += qsizetype(m_size.width()) * 4;
                continue;
            }
            for (int x = 0; x < m_size.width(); ++x)
                row[x] = table[*in++];
        }
        break;
    }
    }
    if (image.size() != m_size)
        return {};
    image.setDevicePixelRatio(m_devicePixelRatio);
    return image;
}

QImage CompactImage::decodeScaled(const QSize &pixelSize) const
{
    if (isNull() || pixelSize.isEmpty())
        return {};
    if (m_kind != Kind::jpeg)
        return SmoothScale::scaled(decode(), pixelSize);
    // Halved in the DCT for as long as the picture still covers pixelSize, which spares most of
    // the transform and the colour conversion, then scaled by area over the small rest. Full
    // size takes the fast transform. At card size neither shows beside the picture before
    // compression, reduced the same way. The decoded picture is only a step: its pixels serve
    // this thread's next one.
    thread_local QImage spare;
    JpegCodec::Header header;
    QImage image = JpegCodec::readBytes(m_bytes, &header, [&pixelSize](const JpegCodec::Header &) { return pixelSize; },
                                        JpegCodec::Transform::fast, &spare);
    if (header.size != m_size || image.isNull())
        return {};
    image.setDevicePixelRatio(m_devicePixelRatio);
    QImage scaled = SmoothScale::scaled(image, pixelSize);
    if (scaled.size() != image.size())
        spare = std::move(image);
    return scaled;
}
