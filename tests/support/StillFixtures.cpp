/*
 * Builds still-image test files in memory. JPEGs come from Qt or libjpeg and are then patched at
 * the byte level with an Exif orientation, a changed declared size or extra segments; HEIC comes
 * from libheif, and a grid HEIC is assembled around one encoded tile; DNGs are single-directory
 * little-endian TIFFs written by TiffWriter. The byte-level builders insert after the two-byte
 * start marker and work out each length field from the bytes they add. heicGrid depends on
 * writeHeic, so it returns empty where no HEVC encoder exists.
 */
#include "support/StillFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

QByteArray StillFixtures::jpegWithOrientation(const QImage &image, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95; an orientation of 0 returns this file as it is, with no Exif.
    image.save(&buffer, "JPEG", 95);
    if (orientation == 0)
        return jpeg;
    QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8);       // big-endian, first IFD at 8
    tiff += QByteArray("\0\x01", 2);                             // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);           // Orientation, SHORT, count 1
    // A SHORT value fills the first two bytes of the four-byte value field, big-endian, followed
    // by two pad bytes.
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');                                 // no next IFD
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 + 26 bytes of payload give 34.
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // Inserted right after the start-of-image marker, ahead of every segment the encoder wrote.
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

QString StillFixtures::writeHeic(const QString &path, const QImage &source, int orientation)
{
    heif_init(nullptr);
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code)
        return {};
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Copied row by row because the plane's stride can differ from the QImage's line length; each
    // row is width × 3 bytes.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    const bool ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
        && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);
    // The path only when encoding and writing both succeeded.
    return ok ? path : QString();
}

QByteArray StillFixtures::progressiveJpeg(const QSize &size, Colour colour)
{
    const bool cmyk = colour == Colour::cmyk;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates and grows the buffer itself; it is copied into the QByteArray and released
    // with free() at the end.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space and component count must be set
    // first; quality, sampling and progression come after, since the defaults would overwrite
    // them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // The luma is sampled 1×1 like the chroma, so there is no chroma subsampling.
    if (colour == Colour::fullChroma) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t components = size_t(info.input_components);
    std::vector<unsigned char> row(size_t(size.width()) * components);
    quint32 seed = 1;
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < size.width(); ++x) {
            // A linear congruential generator seeded with 1, so every call produces the same
            // grain.
            seed = seed * 1103515245u + 12345u;
            const int grain = int(seed >> 16) % 24;
            const bool left = x < size.width() / 2;
            // Left half reddish, right half bluish, with grain 0..23: grain 5 on the left gives
            // (225, 5, 5).
            const uchar rgb[3] = {uchar(left ? 230 - grain : grain), uchar(grain), uchar(left ? grain : 230 - grain)};
            unsigned char *pixel = row.data() + size_t(x) * components;
            for (int c = 0; c < 3; ++c)
                pixel[c] = cmyk ? uchar(255 - rgb[c]) : rgb[c]; // ink where light is left out
            if (cmyk)
                pixel[3] = 0;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    std::free(buffer);
    return bytes;
}

QByteArray StillFixtures::jpegDeclaring(QByteArray jpeg, const QSize &declared)
{
    auto put16 = [&jpeg](qsizetype at, int value) {
        jpeg[at] = char(value >> 8);
        jpeg[at + 1] = char(value & 0xFF);
    };
    // Walks the segments from byte 2; keeping at + 9 inside the data means a frame header's width
    // field is within reach.
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[at + 1]);
        // In a baseline or progressive frame header, the marker and length are followed by a
        // precision byte, then height at +5 and width at +7, each 16-bit big-endian.
        if (marker == 0xC0 || marker == 0xC2) {
            put16(at + 5, declared.height());
            put16(at + 7, declared.width());
            break;
        }
        // Skips the marker and the segment, whose length counts its own two bytes; when no frame
        // header turns up, the copy is returned untouched.
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return jpeg;
}

QByteArray StillFixtures::withSegments(const QByteArray &jpeg, int marker, qsizetype bytes)
{
    QByteArray segments;
    for (qsizetype left = bytes; left > 0;) {
        // The 16-bit length counts itself, so a segment carries at most 65533 bytes: 70000 bytes
        // become 65533 and 4467, and 0 bytes leave the JPEG as it was.
        const qsizetype length = std::min<qsizetype>(left, 0xFFFF - 2);
        segments += char(0xFF);
        segments += char(marker);
        segments += char((length + 2) >> 8);
        segments += char((length + 2) & 0xFF);
        segments += QByteArray(length, 'x');
        left -= length;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QImage StillFixtures::twoHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // With an odd width the extra column is blue: width 5 gives 2 red and 3 blue.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

namespace {

// A little-endian TIFF of one directory; values that do not fit in an entry are placed after
// the directory, in the order they were added.
class TiffWriter
{
public:
    // For values that fit in the four-byte value field.
    void add(quint16 tag, quint16 type, quint32 count, quint32 value) { m_entries.append({tag, type, count, value, false}); }
    // An entry whose value field holds the offset of bytes.
    void place(quint16 tag, quint16 type, quint32 count, const QByteArray &bytes)
    {
        // For now the value is an offset within the placed area; bytes() adds the area's start.
        m_entries.append({tag, type, count, quint32(m_placed.size()), true});
        m_placed += bytes;
        // Placed values start at even offsets, so odd-sized ones get a zero byte after them.
        if (m_placed.size() % 2)
            m_placed += '\0';
    }
    // Each numerator over 1, as two little-endian 32-bit words.
    static QByteArray rationals(const QList<quint32> &numerators)
    {
        QByteArray b;
        for (const quint32 n : numerators)
            b += le32(n) + le32(1);
        return b;
    }
    QByteArray bytes()
    {
        // Ascending tag order, as TIFF directories require, whatever order the entries were added
        // in.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        // Header 8, entry count 2, 12 per entry and the next-directory offset 4: with 13 entries
        // the placed values start at 170.
        const quint32 placedAt = quint32(8 + 2 + m_entries.size() * 12 + 4);
        QByteArray file = QByteArray("II*\0", 4) + le32(8) + le16(quint32(m_entries.size()));
        for (const Entry &e : std::as_const(m_entries))
            file += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.placed ? placedAt + e.value : e.value);
        // A next-directory offset of zero ends the chain.
        return file + le32(0) + m_placed;
    }

    static QByteArray le16(quint32 v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
    // Low half first.
    static QByteArray le32(quint32 v) { return le16(v & 0xFFFF) + le16(v >> 16); }

private:
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
        bool placed;
    };
    QList<Entry> m_entries;
    QByteArray m_placed;
};

enum : quint16 { asciiType = 2, shortType = 3, longType = 4, rationalType = 5, byteType = 1, srationalType = 10 };

// What every DNG of these fixtures declares: version 1.4, a model and an identity colour matrix.
void dngBasics(TiffWriter &tiff, const QSize &size, int orientation)
{
    tiff.add(254, longType, 1, 0);
    tiff.add(256, longType, 1, quint32(size.width()));
    tiff.add(257, longType, 1, quint32(size.height()));
    tiff.add(259, shortType, 1, 1);
    tiff.add(271, asciiType, 5, 0x74736554); // "Test"
    tiff.add(274, shortType, 1, quint32(orientation));
    tiff.add(278, longType, 1, quint32(size.height()));
    // Four BYTEs held inline; le32 writes them low byte first, as 01 04 00 00.
    tiff.add(50706, byteType, 4, 0x00000401);
    // The 13 characters plus the zero byte that place() pads with make the 14 counted.
    tiff.place(50708, asciiType, 14, "Plivondo Test");
    // Nine signed rationals, each n/1, laid out as the 3×3 identity.
    tiff.place(50721, srationalType, 9, TiffWriter::rationals({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

} // namespace

QByteArray StillFixtures::linearDng(const QImage &source, int orientation, const QRect &defaultCrop,
                                    const QSize &declaredSize)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    TiffWriter tiff;
    // declaredSize lets the directory claim a size other than that of the pixels it holds.
    dngBasics(tiff, declaredSize.isValid() ? declaredSize : rgb.size(), orientation);
    // Three SHORTs take six bytes, more than the value field holds, so they are placed.
    tiff.place(258, shortType, 3, TiffWriter::le16(8) + TiffWriter::le16(8) + TiffWriter::le16(8));
    tiff.add(262, shortType, 1, 34892); // linear raw
    tiff.add(277, shortType, 1, 3);
    tiff.add(279, longType, 1, quint32(pixels.size()));
    if (defaultCrop.isValid()) {
        // Two SHORTs fit in the value field, the first in its low half.
        tiff.add(50719, shortType, 2, quint32(defaultCrop.x()) | quint32(defaultCrop.y()) << 16);
        tiff.add(50720, shortType, 2, quint32(defaultCrop.width()) | quint32(defaultCrop.height()) << 16);
    }
    // Placed last, so the pixel data follows every other placed value and the entry's value is its
    // offset.
    tiff.place(273, longType, 1, pixels);
    return tiff.bytes();
}

QByteArray StillFixtures::bayerDng(const QSize &size, const QRect &defaultCrop)
{
    TiffWriter tiff;
    dngBasics(tiff, size, 1);
    tiff.add(258, shortType, 1, 8);
    tiff.add(262, shortType, 1, 32803); // colour filter array
    tiff.add(277, shortType, 1, 1);
    tiff.add(279, longType, 1, quint32(size.width() * size.height()));
    tiff.add(33421, shortType, 2, 0x00020002);  // a 2x2 pattern
    // Inline BYTEs, written low byte first, so the file holds 00 01 01 02.
    tiff.add(33422, byteType, 4, 0x02010100);   // red, green, green, blue
    if (defaultCrop.isValid()) {
        // Two rationals take 16 bytes, so they are placed rather than held inline.
        tiff.place(50719, rationalType, 2, TiffWriter::rationals({quint32(defaultCrop.x()), quint32(defaultCrop.y())}));
        tiff.place(50720, rationalType, 2,
                   TiffWriter::rationals({quint32(defaultCrop.width()), quint32(defaultCrop.height())}));
    }
    // Every sample is 100.
    tiff.place(273, longType, 1, QByteArray(size.width() * size.height(), char(100)));
    return tiff.bytes();
}

namespace {

void putU16(QByteArray &b, quint32 v)
{
    // Big-endian, as the box format stores its integers.
    b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

void putU32(QByteArray &b, quint32 v)
{
    putU16(b, v >> 16);
    putU16(b, v & 0xFFFF);
}

QByteArray box(const char *type, const QByteArray &body)
{
    QByteArray b;
    putU32(b, quint32(8 + body.size()));
    return b + QByteArray(type, 4) + body;
}

QByteArray fullBox(const char *type, int version, quint32 flags, const QByteArray &body)
{
    QByteArray head;
    putU32(head, quint32(version) << 24 | flags);
    return box(type, head + body);
}

// The whole box of the given type found first in bytes, its size field included.
QByteArray findBox(const QByteArray &bytes, const char *type)
{
    // Finds the first occurrence of the four characters anywhere; at < 4 also covers not found
    // (-1) and no room for a size before the type.
    const qsizetype at = bytes.indexOf(QByteArray(type, 4));
    if (at < 4)
        return {};
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + at - 4;
    const qsizetype size = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    // mid stops at the end of the data when the size claims more.
    return bytes.mid(at - 4, size);
}

} // namespace

QByteArray StillFixtures::heicGrid(const QImage &tile, int columns, int rows)
{
    QTemporaryDir dir;
    const QString written = writeHeic(dir.filePath(QStringLiteral("tile.heic")), tile, 1);
    if (written.isEmpty())
        return {};
    QFile file(written);
    file.open(QIODevice::ReadOnly);
    const QByteArray single = file.readAll();
    const QByteArray hvcC = findBox(single, "hvcC");
    // mid(8) drops the mdat header, leaving the tile's coded data.
    const QByteArray coded = findBox(single, "mdat").mid(8);
    if (hvcC.isEmpty() || coded.isEmpty())
        return {};

    const int tiles = columns * rows;
    const quint32 width = quint32(tile.width() * columns), height = quint32(tile.height() * rows);
    QByteArray grid;
    // Flag 1 makes the output width and height 32-bit fields.
    grid.append(char(0)).append(char(1)); // version 0, 32-bit output sizes
    // Rows minus one, then columns minus one: 3 rows of 2 give the bytes 2 and 1, and 64×48 tiles
    // make a 128×144 image.
    grid.append(char(rows - 1)).append(char(columns - 1));
    putU32(grid, width);
    putU32(grid, height);

    // Item 1 is the grid, items 2 on its tiles; all tiles point at the same coded bytes.
    auto meta = [&](quint32 mdatPayloadAt) {
        QByteArray hdlr(4, '\0');
        hdlr += "pict";
        hdlr += QByteArray(13, '\0');
        QByteArray pitm;
        putU16(pitm, 1);
        QByteArray iinf;
        putU16(iinf, quint32(tiles + 1));
        for (int item = 1; item <= tiles + 1; ++item) {
            QByteArray infe;
            putU16(infe, quint32(item));
            putU16(infe, 0);
            infe += item == 1 ? "grid" : "hvc1";
            infe += '\0';
            // Version 2 entries: item ID, protection index 0, type and an empty name; flag 1 marks
            // the tiles hidden, so only the grid is an image to show.
            iinf += fullBox("infe", 2, item == 1 ? 0 : 1, infe);
        }
        QByteArray dimg;
        putU16(dimg, 1);
        // One reference from item 1 to every tile, in tile order.
        putU16(dimg, quint32(tiles));
        for (int item = 2; item <= tiles + 1; ++item)
            putU16(dimg, quint32(item));
        QByteArray iloc;
        iloc.append(char(0x44)).append(char(0)); // 4-byte offsets and lengths, no base offset
        putU16(iloc, quint32(tiles + 1));
        for (int item = 1; item <= tiles + 1; ++item) {
            putU16(iloc, quint32(item));
            putU16(iloc, 0);
            putU16(iloc, 1);
            // The mdat payload holds the grid descriptor first; every tile item points at the same
            // coded bytes right after it.
            putU32(iloc, item == 1 ? mdatPayloadAt : mdatPayloadAt + quint32(grid.size()));
            putU32(iloc, quint32(item == 1 ? grid.size() : coded.size()));
        }
        QByteArray tileSize, gridSize;
        putU32(tileSize, quint32(tile.width()));
        putU32(tileSize, quint32(tile.height()));
        putU32(gridSize, width);
        putU32(gridSize, height);
        // Property indices are 1-based: 1 the decoder configuration, 2 the tile size, 3 the grid
        // size.
        const QByteArray ipco = box("ipco", hvcC + fullBox("ispe", 0, 0, tileSize) + fullBox("ispe", 0, 0, gridSize));
        QByteArray ipma;
        putU32(ipma, quint32(tiles + 1));
        for (int item = 1; item <= tiles + 1; ++item) {
            putU16(ipma, quint32(item));
            if (item == 1) {
                // The grid has one association, property 3.
                ipma.append(char(1)).append(char(3));
            } else {
                // Each tile has two: 0x81 sets the essential bit on index 1, the decoder
                // configuration, then index 2, the tile size.
                ipma.append(char(2)).append(char(0x81)).append(char(2));
            }
        }
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, pitm) + fullBox("iinf", 0, 0, iinf)
                           + fullBox("iref", 0, 0, box("dimg", dimg))
                           + fullBox("iloc", 0, 0, iloc) + box("iprp", ipco + fullBox("ipma", 0, 0, ipma)));
    };
    QByteArray ftyp("heic", 4);
    putU32(ftyp, 0);
    // Compatible brands.
    ftyp += "mif1heic";
    const QByteArray head = box("ftyp", ftyp);
    // Every field in meta is of fixed width, so meta(0) has the final size; the extra 8 is the
    // mdat header.
    const quint32 payloadAt = quint32(head.size() + meta(0).size() + 8);
    return head + meta(payloadAt) + box("mdat", grid + coded);
}
