#include "MediaInfoLoader.h"

#include "AVAssetReaderThumbnailGenerator.h"
#include "FFmpegThumbnailGenerator.h"
#include "FileName.h"
#include "FrameGrabber.h"
#include "Log.h"
#include "MediaText.h"
#include "MediaAsset.h"
#include "NumberText.h"
#include "QuickLookThumbnailGenerator.h"
#include "StillImage.h"
#include "WaveformImage.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// Video frames are asked for within this box.
constexpr QSize frameBox(320, 180);
// Stills are letterboxed on this canvas, shown at half its pixel size.
constexpr QSize stillCanvas(640, 360);
// Nothing larger is ever kept as a thumbnail.
constexpr QSize storedBox(640, 360);

const QString emDash = QStringLiteral(" \u2014 ");

// Frame times and tolerances are media times in sixtieths of a second.
double mediaTime(double seconds)
{
    return std::round(seconds * 60.0) / 60.0;
}

bool isProFormat(const QString &ext)
{
    static const QStringList proFormats = {QStringLiteral("mxf"), QStringLiteral("braw"), QStringLiteral("r3d"),
                                           QStringLiteral("ari")};
    return proFormats.contains(ext);
}

// What the thumbnail log lines say about one file.
struct LogSubject
{
    QString ext;  // lower case
    QString name; // the file name with its extension
    QString tag() const { return QStringLiteral("[") + ext.toUpper(); }
};

LogSubject subjectOf(const QString &path)
{
    const QString name = FileName::lastComponent(path);
    return {FileName::extension(name).toLower(), name};
}

// Logs how one fallback step went; true when it gave a picture.
bool logStep(const LogSubject &file, const QString &step, const QImage &image, const QString &failure)
{
    if (!image.isNull()) {
        Log::line(file.tag() + QStringLiteral("] ") + step + QStringLiteral(" fallback succeeded") + emDash + file.name);
        return true;
    }
    Log::line(file.tag() + QStringLiteral("] ") + step + QStringLiteral(" fallback failed: ") + failure);
    return false;
}

QImage fallbackThumbnail(const QString &path, const LogSubject &file)
{
    AVAssetReaderThumbnailGenerator::ReaderError readerError;
    QImage image = AVAssetReaderThumbnailGenerator::generateThumbnail(path, &readerError);
    if (logStep(file, QStringLiteral("AVAssetReader"), image, readerError.errorDescription()))
        return image;

    QuickLookThumbnailGenerator::QuickLookError quickLookError;
    image = QuickLookThumbnailGenerator::generateThumbnail(path, &quickLookError);
    if (logStep(file, QStringLiteral("QuickLook"), image, quickLookError.errorDescription()))
        return image;

    FFmpegThumbnailGenerator::FFmpegError ffmpegError;
    image = FFmpegThumbnailGenerator::generateThumbnail(path, &ffmpegError);
    if (logStep(file, QStringLiteral("ffmpeg"), image, ffmpegError.errorDescription()))
        return image;
    return {};
}

QImage loadVideoThumbnail(const QString &path, bool readable)
{
    const LogSubject file = subjectOf(path);
    const bool pro = isProFormat(file.ext);
    Log::line(file.tag() + QStringLiteral("] isReadable: ") + (readable ? QStringLiteral("true") : QStringLiteral("false"))
              + emDash + file.name);
    if (!readable)
        return fallbackThumbnail(path, file);

    // Camera formats often open on a black or slate frame: look a few seconds in, loosely.
    const std::vector<double> times = pro ? std::vector<double>{3.79, 2.0, 5.0, 0.5} : std::vector<double>{0.0};
    const double tolerance = mediaTime(pro ? 2.0 : 0.1);
    {
        // Closed before the fallbacks open the file again: each open holds what its indexes cost.
        FrameGrabber grabber(path);
        for (const double time : times) {
            const FrameGrabber::Result frame = grabber.frameAt(mediaTime(time), tolerance, frameBox);
            if (frame.ok())
                return frame.image;
            Log::line(QStringLiteral("Thumbnail failed at ") + NumberText::shortest(time) + QStringLiteral("s for ")
                      + file.name + QStringLiteral(": ") + frame.error.description());
        }
    }
    Log::line(file.tag() + QStringLiteral("] All AVFoundation timestamps failed, trying fallback chain"));
    return fallbackThumbnail(path, file);
}

// The picture centred on a dark grey canvas, as large as fits, with grey bands on two sides.
QImage letterboxThumbnail(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage canvas(stillCanvas, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    const double w = picture.width();
    const double h = picture.height();
    const double scale = std::min(stillCanvas.width() / w, stillCanvas.height() / h);
    const QRectF target((stillCanvas.width() - w * scale) * 0.5, (stillCanvas.height() - h * scale) * 0.5, w * scale,
                        h * scale);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture, QRectF(picture.rect()));
    }
    canvas.setDevicePixelRatio(2.0);
    return canvas;
}

// Stills are decoded with the longer side at most 640 pixels, the file's orientation applied.
constexpr QSize stillBox(640, 640);

QImage loadImageThumbnail(const QString &path)
{
    return letterboxThumbnail(StillImage::decodeFitting(path, stillBox));
}

// Thumbnails are kept at most 640x360 pixels, whatever a fallback step delivered.
QImage fitForStorage(const QImage &image)
{
    if (image.isNull() || (image.width() <= storedBox.width() && image.height() <= storedBox.height()))
        return image;
    return image.scaled(storedBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

MediaInfoLoader::StillFacts MediaInfoLoader::loadStill(const QString &path, bool thumbnailWanted)
{
    const StillImage::Still still = StillImage::read(path, thumbnailWanted ? stillBox : QSize());
    StillFacts facts;
    if (still.size.isValid())
        facts.resolution = MediaText::resolution(still.size.width(), still.size.height());
    facts.thumbnail = fitForStorage(letterboxThumbnail(still.image));
    return facts;
}

QImage MediaInfoLoader::videoThumbnail(const QString &path, bool readable)
{
    return fitForStorage(loadVideoThumbnail(path, readable));
}

QImage MediaInfoLoader::loadThumbnail(const QString &path, ClipFileType kind)
{
    switch (kind) {
    case ClipFileType::video: {
        const bool readable = MediaAsset(path).isReadable();
        return videoThumbnail(path, readable);
    }
    case ClipFileType::image:
        return fitForStorage(loadImageThumbnail(path));
    case ClipFileType::audio:
        return fitForStorage(makeWaveformImage(path, QSizeF(320, 180)));
    }
    return {};
}
