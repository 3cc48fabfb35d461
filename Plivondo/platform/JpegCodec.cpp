#include "JpegCodec.h"

#include "MemoryBudget.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include <unistd.h>

namespace {

// Qt's 32-bit pixels as libjpeg names their bytes in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE pixelBytes = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE pixelBytes = JCS_EXT_XRGB;
#endif

// libjpeg ends a failed call by jumping back here; its warnings (a truncated file, say) are
// not printed: a damaged picture simply shows what could be read.
struct Errors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors *>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

void useErrors(jpeg_common_struct *info, Errors *errors)
{
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = jumpBack;
    errors->manager.output_message = stayQuiet;
}

quint32 readNumber(const uchar *p, int size, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint32(p[i]) << (8 * (bigEndian ? size - 1 - i : i));
    return value;
}

// The orientation tag of the first directory of an EXIF block, 1 when absent or unreadable.
int exifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
        const uchar *data = marker->data;
        const quint32 length = marker->data_length;
        if (marker->marker != JPEG_APP0 + 1 || length < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
            continue;
        const uchar *tiff = data + 6;
        const quint32 size = length - 6;
        const bool bigEndian = tiff[0] == 'M';
        const quint32 ifd = readNumber(tiff + 4, 4, bigEndian);
        if (ifd > size - 2)
            return 1;
        const quint32 entries = readNumber(tiff + ifd, 2, bigEndian);
        for (quint32 i = 0; i < entries; ++i) {
            const quint32 at = ifd + 2 + i * 12;
            if (at + 12 > size)
                break;
            if (readNumber(tiff + at, 2, bigEndian) == 0x0112) {
                const int value = int(readNumber(tiff + at + 8, 2, bigEndian));
                return value >= 1 && value <= 8 ? value : 1;
            }
        }
        return 1;
    }
    return 1;
}

// What libjpeg keeps for a picture it cannot decode a row at a time (progressive or in several
// scans): every coefficient of every component, two bytes each, in whole MCUs.
qint64 wholePictureBytes(j_decompress_ptr info)
{
    if (!jpeg_has_multiple_scans(info))
        return 0;
    const auto roundUp = [](qint64 value, qint64 step) { return step > 0 ? (value + step - 1) / step * step : value; };
    qint64 bytes = 0;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info &component = info->comp_info[c];
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor)
            * roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 * qint64(sizeof(JCOEF));
    }
    return bytes;
}

// Counts the bytes of a JPEG's scans, fed in pieces: the entropy-coded data after each start of
// scan, restart markers and stuffed bytes included, which are the only bytes that can carry
// picture data. Tables, comments and application segments are passed over, and so are the
// 0xFF bytes that may pad a marker.
class ScanCounter
{
public:
    qint64 scanBytes() const { return m_scanBytes; }
    // False once the picture has ended, or its bytes are not a JPEG's.
    bool feed(const uchar *bytes, qsizetype size)
    {
        const uchar *p = bytes;
        const uchar *const end = bytes + size;
        while (p < end) {
            switch (m_state) {
            case State::segmentStart:
                if (*p++ != 0xFF)
                    return stop();
                m_state = State::markerCode;
                break;
            case State::markerCode:
                if (!marker(*p++))
                    return stop();
                break;
            case State::lengthHigh:
                m_left = qsizetype(*p++) << 8;
                m_state = State::lengthLow;
                break;
            case State::lengthLow:
                m_left |= *p++;
                if (m_left < 2)
                    return stop();
                m_left -= 2;
                m_state = State::segment;
                break;
            case State::segment: {
                const qsizetype step = std::min<qsizetype>(m_left, end - p);
                p += step;
                m_left -= step;
                break;
            }
            case State::entropy: {
                const auto *ff = static_cast<const uchar *>(std::memchr(p, 0xFF, size_t(end - p)));
                m_scanBytes += (ff ? ff : end) - p;
                p = ff ? ff + 1 : end;
                if (ff)
                    m_state = State::entropyFF;
                break;
            }
            case State::entropyFF:
                if (*p == 0x00 || (*p >= 0xD0 && *p <= 0xD7)) { // a stuffed byte, a restart marker
                    m_scanBytes += 2;
                    ++p;
                    m_state = State::entropy;
                } else {
                    m_state = State::markerCode; // the scan has ended: this is the next marker
                }
                break;
            }
            if (m_state == State::segment && m_left == 0)
                m_state = m_marker == 0xDA ? State::entropy : State::segmentStart;
        }
        return true;
    }

private:
    enum class State { segmentStart, markerCode, lengthHigh, lengthLow, segment, entropy, entropyFF };

    // False at the end of the picture.
    bool marker(uchar code)
    {
        if (code == 0xFF)
            return true; // padding before the marker
        if (code == 0xD9)
            return false;
        m_marker = code;
        // The start of the picture, restarts and TEM stand alone; every other marker has a length.
        const bool alone = code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7);
        m_state = alone ? State::segmentStart : State::lengthHigh;
        return true;
    }
    bool stop()
    {
        m_state = State::segmentStart;
        return false;
    }

    State m_state = State::segmentStart;
    uchar m_marker = 0;
    qsizetype m_left = 0;
    qint64 m_scanBytes = 0;
};

// The scan bytes of a whole file, read beside the decoder's own reading of it.
qint64 fileScanBytes(int descriptor)
{
    ScanCounter counter;
    std::vector<uchar> buffer(256 * 1024);
    for (off_t at = 0;;) {
        const ssize_t got = pread(descriptor, buffer.data(), buffer.size(), at);
        if (got <= 0 || !counter.feed(buffer.data(), got))
            return counter.scanBytes();
        at += got;
    }
}

// Everything one decode touches lives here, outside the frame that sets the jump point, so that
// nothing the jump could leave undefined is read afterwards.
struct Decoding
{
    jpeg_decompress_struct info{};
    Errors errors{};
    JpegCodec::Header header;
    QImage image;
    QImage spare;
    MemoryBudget::Reservation buffers; // the coefficients of a picture in several scans
};

bool decodeGuarded(Decoding *d, const std::function<void(j_decompress_ptr)> &attachSource,
                   const JpegCodec::Coverage &coverage, JpegCodec::Transform transform,
                   const std::function<qint64()> &scanBytes)
{
    if (setjmp(d->errors.jump)) {
        // libjpeg has no store beyond memory: buffers over its limit end here, before they
        // are allocated.
        d->header.overBudget = d->errors.manager.msg_code == JERR_NO_BACKING_STORE;
        return false;
    }
    // What any picture may take before its scans are counted.
    d->info.mem->max_memory_to_use = long(JpegCodec::bufferBudget(0));
    attachSource(&d->info);
    jpeg_save_markers(&d->info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK)
        return false;
    d->header.size = QSize(int(d->info.image_width), int(d->info.image_height));
    d->header.orientation = exifOrientation(d->info.marker_list);
    const QSize cover = coverage ? coverage(d->header) : QSize();
    if (cover.isEmpty())
        return true;
    // Told before the colour model: Qt's reader, which takes the models libjpeg's own output
    // cannot show, would hold the same buffers without a limit. The scans are counted only for
    // a picture that needs more than any picture may take.
    const qint64 buffers = wholePictureBytes(&d->info);
    const qint64 budget = buffers > JpegCodec::bufferBudget(0) ? JpegCodec::bufferBudget(scanBytes()) : JpegCodec::bufferBudget(0);
    if (buffers > budget) {
        d->header.overBudget = true;
        return false;
    }
    d->info.mem->max_memory_to_use = long(budget);
    const J_COLOR_SPACE model = d->info.jpeg_color_space;
    if (model != JCS_GRAYSCALE && model != JCS_RGB && model != JCS_YCbCr)
        return false;

    // Only halvings: libjpeg-turbo has fast paths for them, not for other eighths.
    unsigned denominator = 1;
    while (denominator < 8 && d->info.image_width / (denominator * 2) >= unsigned(cover.width())
           && d->info.image_height / (denominator * 2) >= unsigned(cover.height()))
        denominator *= 2;
    d->info.scale_num = 1;
    d->info.scale_denom = denominator;
    d->info.dct_method = transform == JpegCodec::Transform::fast ? JDCT_IFAST : JDCT_ISLOW;
    d->info.out_color_space = pixelBytes;
    d->buffers = MemoryBudget::reserve(buffers);
    jpeg_calc_output_dimensions(&d->info);
    const QSize size(int(d->info.output_width), int(d->info.output_height));
    d->image = d->spare.size() == size && d->spare.format() == QImage::Format_RGB32 ? std::move(d->spare)
                                                                                   : QImage(size, QImage::Format_RGB32);
    if (d->image.isNull())
        return false;
    jpeg_start_decompress(&d->info);
    JSAMPROW rows[16];
    while (d->info.output_scanline < d->info.output_height) {
        const int first = int(d->info.output_scanline);
        const int count = std::min<int>(16, int(d->info.output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = d->image.scanLine(first + i);
        jpeg_read_scanlines(&d->info, rows, JDIMENSION(count));
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

QImage decode(JpegCodec::Header *header, const JpegCodec::Coverage &coverage, JpegCodec::Transform transform,
              QImage *spare, const std::function<qint64()> &scanBytes,
              const std::function<void(j_decompress_ptr)> &attachSource)
{
    Decoding d;
    if (spare)
        d.spare = std::move(*spare);
    useErrors(reinterpret_cast<jpeg_common_struct *>(&d.info), &d.errors);
    jpeg_create_decompress(&d.info);
    const bool ok = decodeGuarded(&d, attachSource, coverage, transform, scanBytes);
    jpeg_destroy_decompress(&d.info);
    if (header)
        *header = d.header;
    return ok ? d.image : QImage();
}

struct Encoding
{
    jpeg_compress_struct info{};
    Errors errors{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool encodeGuarded(Encoding *e, const QImage &image, int quality, bool subsampleChroma)
{
    if (setjmp(e->errors.jump))
        return false;
    jpeg_mem_dest(&e->info, &e->buffer, &e->size);
    e->info.image_width = JDIMENSION(image.width());
    e->info.image_height = JDIMENSION(image.height());
    e->info.input_components = 4;
    e->info.in_color_space = pixelBytes;
    jpeg_set_defaults(&e->info);
    jpeg_set_quality(&e->info, quality, TRUE);
    e->info.optimize_coding = TRUE;
    if (!subsampleChroma) {
        e->info.comp_info[0].h_samp_factor = 1;
        e->info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&e->info, TRUE);
    while (e->info.next_scanline < e->info.image_height) {
        JSAMPROW row = const_cast<uchar *>(image.constScanLine(int(e->info.next_scanline)));
        jpeg_write_scanlines(&e->info, &row, 1);
    }
    jpeg_finish_compress(&e->info);
    return true;
}

} // namespace

qint64 JpegCodec::bufferBudget(qint64 scanBytes)
{
    constexpr qint64 least = 64LL << 20, most = 256LL << 20, perByte = 256;
    return std::clamp(scanBytes > most / perByte ? most : scanBytes * perByte, least, most);
}

QImage JpegCodec::readFile(const QString &path, Header *header, const Coverage &coverage)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        if (header)
            *header = {};
        return {};
    }
    QImage image = decode(
        header, coverage, Transform::accurate, nullptr, [file] { return fileScanBytes(fileno(file)); },
        [file](j_decompress_ptr info) { jpeg_stdio_src(info, file); });
    std::fclose(file);
    return image;
}

QImage JpegCodec::readBytes(const QByteArray &bytes, Header *header, const Coverage &coverage, Transform transform,
                            QImage *spare)
{
    if (bytes.isEmpty()) {
        if (header)
            *header = {};
        return {};
    }
    const auto scanBytes = [&bytes] {
        ScanCounter counter;
        counter.feed(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
        return counter.scanBytes();
    };
    return decode(header, coverage, transform, spare, scanBytes, [&bytes](j_decompress_ptr info) {
        jpeg_mem_src(info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    });
}

QByteArray JpegCodec::write(const QImage &source, int quality, bool subsampleChroma)
{
    if (source.isNull())
        return {};
    // An opaque picture's 32-bit formats all hold the same bytes.
    const QImage::Format format = source.format();
    const QImage image = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    Encoding e;
    useErrors(reinterpret_cast<jpeg_common_struct *>(&e.info), &e.errors);
    jpeg_create_compress(&e.info);
    const bool ok = encodeGuarded(&e, image, quality, subsampleChroma);
    jpeg_destroy_compress(&e.info);
    QByteArray bytes;
    if (ok && e.buffer)
        bytes = QByteArray(reinterpret_cast<const char *>(e.buffer), qsizetype(e.size));
    std::free(e.buffer);
    return bytes;
}

bool JpegCodec::looksLikeJpeg(const QByteArray &firstBytes)
{
    return firstBytes.size() >= 3 && uchar(firstBytes[0]) == 0xFF && uchar(firstBytes[1]) == 0xD8
        && uchar(firstBytes[2]) == 0xFF;
}
