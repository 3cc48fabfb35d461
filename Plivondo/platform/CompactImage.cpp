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
// The side of the blocks a JPEG of full chroma is coded in.
constexpr int blockSide = 8;

int dividedUp(int value, int by)
{
    return (value + by - 1) / by;
}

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

// The rectangle outside which every pixel of the picture is band; empty when all of them are.
QRect withinBands(const QImage &image, QRgb band)
{
    const auto row = [&image](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
    const auto flatRow = [&](int y) {
        return std::all_of(row(y), row(y) + image.width(), [band](QRgb pixel) { return pixel == band; });
    };
    int top = 0, bottom = image.height();
    while (top < bottom && flatRow(top))
        ++top;
    while (bottom > top && flatRow(bottom - 1))
        --bottom;
    if (top == bottom)
        return {};
    // Some row in between holds a pixel of the picture: the columns stop there.
    const auto flatColumn = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (row(y)[x] != band)
                return false;
        return true;
    };
    int left = 0, right = image.width();
    while (flatColumn(left))
        ++left;
    while (flatColumn(right - 1))
        --right;
    return QRect(left, top, right - left, bottom - top);
}

// The picture's rectangle out to whole blocks of the canvas. Cut there, every block is coded as it
// would be within the whole, and a decode reduced in the DCT lands on whole pixels of the reduced
// canvas.
QRect inBlocks(const QRect &picture, const QSize &canvas)
{
    const int left = picture.left() / blockSide * blockSide, top = picture.top() / blockSide * blockSide;
    const int right = std::min(canvas.width(), dividedUp(picture.x() + picture.width(), blockSide) * blockSide);
    const int bottom = std::min(canvas.height(), dividedUp(picture.y() + picture.height(), blockSide) * blockSide);
    return QRect(left, top, right - left, bottom - top);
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
    if (opaque) {
        // Only the blocks that hold picture: the bands beside it are painted back when decoded.
        compact.m_band = reinterpret_cast<const QRgb *>(image.constScanLine(0))[0];
        compact.m_picture = withinBands(image, compact.m_band);
        if (compact.m_picture.isEmpty())
            compact.m_picture = image.rect();
        const QRect kept = inBlocks(compact.m_picture, image.size());
        const QImage blocks(image.constScanLine(kept.top()) + qsizetype(kept.left()) * 4, kept.width(), kept.height(),
                            image.bytesPerLine(), image.format());
        compact.m_bytes = JpegCodec::write(blocks, jpegQuality, false);
    }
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
        image = decodeJpeg(m_size, false, nullptr, nullptr);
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
    thread_local QImage spare, spareCanvas;
    QImage image = decodeJpeg(pixelSize, true, &spare, &spareCanvas);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(m_devicePixelRatio);
    QImage scaled = SmoothScale::scaled(image, pixelSize);
    if (scaled.size() != image.size())
        (hasBands() ? spareCanvas : spare) = std::move(image);
    return scaled;
}

bool CompactImage::hasBands() const
{
    return m_picture != QRect(QPoint(0, 0), m_size);
}

QImage CompactImage::decodeJpeg(const QSize &cover, bool fast, QImage *spare, QImage *spareCanvas) const
{
    // The kept blocks cover their share of what the whole must, and so are halved as often as the
    // whole would be.
    const QRect kept = inBlocks(m_picture, m_size);
    const QSize keptCover(dividedUp(cover.width() * kept.width(), m_size.width()),
                          dividedUp(cover.height() * kept.height(), m_size.height()));
    JpegCodec::Header header;
    QImage blocks = JpegCodec::readBytes(m_bytes, &header, [&keptCover](const JpegCodec::Header &) { return keptCover; },
                                         fast ? JpegCodec::Transform::fast : JpegCodec::Transform::accurate, spare);
    if (blocks.isNull() || header.size != kept.size())
        return {};
    if (!hasBands())
        return blocks;
    int by = 1;
    while (by < blockSide
           && (dividedUp(kept.width(), by) != blocks.width() || dividedUp(kept.height(), by) != blocks.height()))
        by *= 2;
    if (dividedUp(kept.width(), by) != blocks.width() || dividedUp(kept.height(), by) != blocks.height())
        return {};
    const QSize size(dividedUp(m_size.width(), by), dividedUp(m_size.height(), by));
    QImage canvas = spareCanvas && spareCanvas->size() == size && spareCanvas->format() == blocks.format()
        ? std::move(*spareCanvas)
        : QImage(size, blocks.format());
    if (canvas.isNull())
        return {};
    // A reduced pixel that holds any of the picture comes from the blocks; the rest of the blocks
    // is band, smeared by the compression, and is painted flat. Row by row, each pixel written
    // once: after QImage::fill the scaling that follows took four times as long.
    const int left = m_picture.left() / by, top = m_picture.top() / by;
    const int right = dividedUp(m_picture.x() + m_picture.width(), by);
    const int bottom = dividedUp(m_picture.y() + m_picture.height(), by);
    const int keptLeft = kept.left() / by, keptTop = kept.top() / by;
    for (int y = 0; y < size.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        if (y < top || y >= bottom) {
            std::fill_n(row, size.width(), m_band);
            continue;
        }
        std::fill_n(row, left, m_band);
        std::memcpy(row + left, blocks.constScanLine(y - keptTop) + qsizetype(left - keptLeft) * 4, size_t(right - left) * 4);
        std::fill_n(row + right, size.width() - right, m_band);
    }
    if (spare)
        *spare = std::move(blocks);
    return canvas;
}
