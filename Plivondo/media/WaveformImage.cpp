/*
 * Draws the loudness of a file's audio as a bar picture. makeWaveformImage rejects unusable sizes
 * and opens the audio. readPeaks then reads the whole track once into one normalised peak per bar,
 * and draw paints those peaks.
 */
#include "WaveformImage.h"

#include "AudioSamples.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double pixelRatio = 2.0;

// Beyond any real recording (about 35 years at 8000 Hz), and well inside 64 bits.
constexpr double mostSamples = 9.0e12;

// Splits the expected sample count evenly over the bars. For example, 10 s at 8000 Hz is 80000
// samples, and over 200 bars that gives 400 per bar. With no usable duration the total is bars, so
// perBar is 1 and the bars cover only the first samples.
std::vector<double> readPeaks(AudioSamples &audio, int bars, qint64 *read)
{
    const double seconds = audio.durationSeconds();
    qint64 total = bars;
    if (std::isfinite(seconds) && seconds > 0)
        total = qint64(std::min(seconds * AudioSamples::sampleRate, mostSamples));
    const qint64 perBar = std::max<qint64>(1, total / bars);

    std::vector<double> peaks(size_t(bars), 0.0);
    qint64 n = 0;
    audio.read([&](const int16_t *samples, int count) {
        for (int i = 0; i < count; ++i, ++n) {
            // Samples past the expected total, from a short stated duration, all land in the last
            // bar rather than past the end.
            const size_t bar = size_t(std::min<qint64>(n / perBar, bars - 1));
            // Going through int lets -32768 become 32768, a peak of exactly 1.0.
            const double value = std::abs(int(samples[i])) / 32768.0;
            if (value > peaks[bar])
                peaks[bar] = value;
        }
    });
    *read = n;
    // bars is at least 1 here, so the vector is never empty. Silence stays all zero instead of
    // dividing by zero.
    const double loudest = *std::max_element(peaks.begin(), peaks.end());
    if (loudest > 0)
        for (double &p : peaks)
            p /= loudest;
    return peaks;
}

QImage draw(const std::vector<double> &peaks, QSizeF size)
{
    QImage image(QSize(int(std::ceil(size.width() * pixelRatio)), int(std::ceil(size.height() * pixelRatio))),
                 QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    const QRectF r(QPointF(0, 0), size);
    painter.fillRect(r, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    painter.fillRect(QRectF(0, r.center().y() - 0.5, r.width(), 1), QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    const QColor bar = QColor::fromRgbF(0.17f, 0.48f, 0.17f);
    for (size_t i = 0; i < peaks.size(); ++i) {
        const double h = std::max(r.height() * peaks[i] * 0.8, 1.0);
        // Bars sit 2 points apart and 1.5 wide, centred on the middle line, and never shorter than
        // 1 point.
        painter.fillRect(QRectF(2.0 * double(i), r.center().y() - h / 2, 1.5, h), bar);
    }
    return image;
}

} // namespace

QImage makeWaveformImage(const QString &path, QSizeF size)
{
    // Below two points wide there is no room for a single bar.
    if (!(size.width() >= 2) || !(size.height() > 0) || !std::isfinite(size.width())
        || !std::isfinite(size.height()))
        return {};
    // Two points per bar, so a width of 300 gives 150 bars.
    const int bars = int(std::min(size.width() * 0.5, 1.0e6));
    AudioSamples audio(path);
    if (!audio.open())
        return {};
    qint64 read = 0;
    const std::vector<double> peaks = readPeaks(audio, bars, &read);
    // An opened track that yields no sample gives no picture.
    if (read == 0)
        return {};
    return draw(peaks, size);
}
