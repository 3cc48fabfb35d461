#include "SmoothScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The weights of the old pixels under one new pixel add up to this; a byte times a weight, summed,
// still fits 16 bits with room to round.
constexpr int whole = 256;
// Beyond this the weights grow too coarse for 8 bits, and the caller halves first anyway.
constexpr double largestSpan = 4.0;

// For each new pixel along one side, the old pixels it covers and how much of each, as shares of
// whole. Every new pixel reads the same number of old ones (most), the first of them kept inside
// the old side, so that the inner loops have no edge to test.
struct Taps
{
    int most = 0;
    std::vector<int> first;
    std::vector<quint16> weights; // most per new pixel

    Taps(int from, int to)
    {
        const double span = double(from) / to;
        most = int(std::ceil(span)) + 1;
        first.resize(size_t(to));
        weights.assign(size_t(to) * size_t(most), 0);
        for (int i = 0; i < to; ++i) {
            const double start = i * span, end = std::min(double(from), (i + 1) * span);
            const int low = int(std::floor(start));
            const int high = std::min(from - 1, int(std::ceil(end)) - 1);
            first[size_t(i)] = std::max(0, std::min(low, from - most));
            quint16 *w = &weights[size_t(i) * size_t(most)];
            int sum = 0, largest = 0;
            for (int j = low; j <= high; ++j) {
                const double covered = std::min(end, j + 1.0) - std::max(start, double(j));
                const int at = j - first[size_t(i)];
                w[at] = quint16(std::lround(covered / span * whole));
                sum += w[at];
                if (w[at] > w[largest])
                    largest = at;
            }
            // Rounding leftovers go to the largest share: a flat colour stays exactly itself.
            w[largest] = quint16(w[largest] + whole - sum);
        }
    }
};

// out = the rows weighted, byte by byte.
void blendRowsPortable(const uchar *const *rows, const quint16 *weights, int count, int bytes, uchar *out)
{
    for (int i = 0; i < bytes; ++i) {
        unsigned sum = whole / 2;
        for (int k = 0; k < count; ++k)
            sum += unsigned(weights[k]) * rows[k][i];
        out[i] = uchar(sum >> 8);
    }
}

// out = new pixels begin .. end from the old pixels of row they cover, channel by channel.
void blendColumnsPortable(const uchar *row, const Taps &taps, int begin, int end, uchar *out)
{
    for (int x = begin; x < end; ++x) {
        const uchar *in = row + size_t(taps.first[size_t(x)]) * 4;
        const quint16 *w = &taps.weights[size_t(x) * size_t(taps.most)];
        unsigned sum[4] = {whole / 2, whole / 2, whole / 2, whole / 2};
        for (int k = 0; k < taps.most; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += unsigned(w[k]) * in[4 * k + c];
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = uchar(sum[c] >> 8);
    }
}

#if defined(__SSE2__)
void blendRowsSse2(const uchar *const *rows, const quint16 *weights, int count, int bytes, uchar *out)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(whole / 2);
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i low = half, high = half;
        for (int k = 0; k < count; ++k) {
            const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k] + i));
            const __m128i w = _mm_set1_epi16(short(weights[k]));
            low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes16, zero), w));
            high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes16, zero), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
    const uchar *rest[int(largestSpan) + 2];
    for (int k = 0; k < count; ++k)
        rest[k] = rows[k] + i;
    blendRowsPortable(rest, weights, count, bytes - i, out + i);
}

// The weights of two new pixels side by side, one in each half of the lanes: most a pair.
struct PairWeight
{
    __m128i lanes;
};

std::vector<PairWeight> pairedWeights(const Taps &taps, int pixels)
{
    std::vector<PairWeight> paired(size_t(pixels / 2) * size_t(taps.most));
    for (int x = 0; x + 2 <= pixels; x += 2)
        for (int k = 0; k < taps.most; ++k) {
            const short a = short(taps.weights[size_t(x) * size_t(taps.most) + size_t(k)]);
            const short b = short(taps.weights[size_t(x + 1) * size_t(taps.most) + size_t(k)]);
            paired[size_t(x / 2) * size_t(taps.most) + size_t(k)].lanes = _mm_set_epi16(b, b, b, b, a, a, a, a);
        }
    return paired;
}

void blendColumnsSse2(const uchar *row, const Taps &taps, const std::vector<PairWeight> &paired, int pixels, uchar *out)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(whole / 2);
    const int most = taps.most;
    int x = 0;
    for (; x + 2 <= pixels; x += 2) {
        const uchar *a = row + size_t(taps.first[size_t(x)]) * 4;
        const uchar *b = row + size_t(taps.first[size_t(x) + 1]) * 4;
        const PairWeight *w = &paired[size_t(x / 2) * size_t(most)];
        __m128i sum = half;
        for (int k = 0; k < most; ++k) {
            int pa, pb;
            std::memcpy(&pa, a + 4 * k, 4);
            std::memcpy(&pb, b + 4 * k, 4);
            const __m128i two = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pa), _mm_cvtsi32_si128(pb)), zero);
            sum = _mm_add_epi16(sum, _mm_mullo_epi16(two, w[k].lanes));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 4 * x), _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero));
    }
    blendColumnsPortable(row, taps, x, pixels, out);
}
#endif

bool isReducible(const QImage &image, const QSize &size)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QSize from = image.size();
    if (size.width() > from.width() || size.height() > from.height())
        return false;
    const double spanX = double(from.width()) / size.width(), spanY = double(from.height()) / size.height();
    // A side of fewer old pixels than one new pixel reads is left to Qt.
    return spanX <= largestSpan && spanY <= largestSpan && from.width() >= int(spanX) + 2
        && from.height() >= int(spanY) + 2;
}

QImage reduce(const QImage &image, const QSize &size, bool portable)
{
    const int width = image.width(), height = image.height();
    const Taps across(width, size.width()), down(height, size.height());
    QImage result(size, image.format());
    if (result.isNull())
        return {};
    const int bytes = width * 4;
    std::vector<uchar> row(static_cast<size_t>(bytes));
    std::vector<const uchar *> rows(size_t(down.most));
#if defined(__SSE2__)
    const std::vector<PairWeight> paired = portable ? std::vector<PairWeight>() : pairedWeights(across, size.width());
#else
    Q_UNUSED(portable);
#endif
    for (int y = 0; y < size.height(); ++y) {
        for (int k = 0; k < down.most; ++k)
            rows[size_t(k)] = image.constScanLine(down.first[size_t(y)] + k);
        const quint16 *weights = &down.weights[size_t(y) * size_t(down.most)];
        uchar *out = result.scanLine(y);
#if defined(__SSE2__)
        if (!portable) {
            blendRowsSse2(rows.data(), weights, down.most, bytes, row.data());
            blendColumnsSse2(row.data(), across, paired, size.width(), out);
            continue;
        }
#endif
        blendRowsPortable(rows.data(), weights, down.most, bytes, row.data());
        blendColumnsPortable(row.data(), across, 0, size.width(), out);
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

} // namespace

QImage SmoothScale::scaled(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    if (image.size() == size)
        return image;
    if (isReducible(image, size))
        return reduce(image, size, false);
    QImage result = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QImage SmoothScale::reducedForTesting(const QImage &image, const QSize &size, bool portable)
{
    if (image.isNull() || size.isEmpty() || !isReducible(image, size))
        return {};
    return reduce(image, size, portable);
}
