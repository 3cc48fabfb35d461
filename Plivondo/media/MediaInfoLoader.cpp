#include "MediaInfoLoader.h"

#include "BWFReader.h"
#include "FFmpegThumbnailGenerator.h"
#include "MediaAsset.h"
#include "MediaText.h"
#include "StillImage.h"

#include <cmath>

namespace {

// The audio format summary: the chunks of a Broadcast Wave file first, else the first audio
// track as the media library reads it.
QString audioFormatSummary(const QString &path)
{
    if (const std::optional<BWFInfo> bwf = readBWFInfo(path); bwf && bwf->sampleRate != 0)
        return MediaText::audioFormat(bwf->sampleRate, bwf->bitDepth, bwf->channels);
    const MediaAsset asset(path);
    const QList<int> audio = asset.tracks(MediaAsset::TrackKind::audio);
    if (audio.isEmpty())
        return {};
    const std::optional<MediaAsset::AudioFormat> format = asset.audioFormat(audio.first());
    if (!format)
        return {};
    return MediaText::audioFormat(format->sampleRate, format->bitsPerChannel, format->channels);
}

// Whole seconds of at least one; a shorter or unknown duration shows nothing.
QString durationText(const MediaAsset &asset)
{
    const std::optional<double> seconds = asset.durationSeconds();
    if (!seconds || !std::isfinite(*seconds) || *seconds < 1)
        return {};
    return MediaText::duration(*seconds);
}

// The size as the picture is shown: the display transform applied, then made positive.
QString videoResolution(const MediaAsset &asset)
{
    const QList<int> video = asset.tracks(MediaAsset::TrackKind::video);
    if (video.isEmpty())
        return {};
    const std::optional<QSize> natural = asset.naturalSize(video.first());
    if (!natural)
        return {};
    const QTransform t = asset.preferredTransform(video.first());
    const double w = natural->width(), h = natural->height();
    const std::optional<qint64> shownWidth = MediaText::wholePart(std::fabs(t.m11() * w + t.m21() * h));
    const std::optional<qint64> shownHeight = MediaText::wholePart(std::fabs(t.m12() * w + t.m22() * h));
    if (shownWidth && shownHeight && *shownWidth > 0 && *shownHeight > 0)
        return MediaText::resolution(*shownWidth, *shownHeight);
    return MediaText::resolution(natural->width(), natural->height());
}

VideoInfo movieInfo(const QString &path)
{
    VideoInfo info;
    QString guessedRate; // what ffprobe would print as the rate of a track without frames
    {
        const MediaAsset asset(path);
        const QList<int> video = asset.tracks(MediaAsset::TrackKind::video);
        if (!video.isEmpty()) {
            info.fps = MediaText::frameRate(asset.nominalFrameRate(video.first()));
            guessedRate = MediaText::frameRate(asset.timeBaseGuess(video.first()));
        }
        info.duration = durationText(asset);
        if (asset.hasTimecodeTrack())
            info.timecode = asset.startTimecode();
    }
    if (!info.fps.isEmpty() && !info.duration.isEmpty())
        return info;

    const VideoInfo probed = FFmpegThumbnailGenerator::probeVideoInfo(path);
    // ffprobe reads with the same library: for a track without frames it prints the same guess.
    if (info.fps.isEmpty() && probed.fps != guessedRate)
        info.fps = probed.fps;
    if (info.duration.isEmpty())
        info.duration = probed.duration;
    if (info.timecode.isEmpty())
        info.timecode = probed.timecode;
    return info;
}

} // namespace

QString MediaInfoLoader::loadResolution(const QString &path, ClipFileType kind)
{
    switch (kind) {
    case ClipFileType::image: {
        const QSize size = StillImage::pixelSize(path);
        return size.isValid() ? MediaText::resolution(size.width(), size.height()) : QString();
    }
    case ClipFileType::audio:
        return audioFormatSummary(path);
    case ClipFileType::video:
        break;
    }
    QString resolution;
    {
        const MediaAsset asset(path);
        resolution = videoResolution(asset);
    }
    return resolution.isEmpty() ? FFmpegThumbnailGenerator::probeResolution(path) : resolution;
}

VideoInfo MediaInfoLoader::loadVideoInfo(const QString &path, ClipFileType kind)
{
    switch (kind) {
    case ClipFileType::image:
        return {};
    case ClipFileType::audio: {
        VideoInfo info;
        {
            const MediaAsset asset(path);
            info.duration = durationText(asset);
        }
        if (const std::optional<BWFInfo> bwf = readBWFInfo(path))
            info.timecode = bwf->timecodeString();
        return info;
    }
    case ClipFileType::video:
        break;
    }
    return movieInfo(path);
}
