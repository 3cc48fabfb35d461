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
QString audioFormatSummary(const std::optional<BWFInfo> &bwf, const MediaAsset &asset)
{
    if (bwf && bwf->sampleRate != 0)
        return MediaText::audioFormat(bwf->sampleRate, bwf->bitDepth, bwf->channels);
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

// What the container of a movie or a sound tells (and its chunks, for a sound). The tools fill
// its gaps afterwards.
struct ContainerFacts
{
    QString resolution;
    VideoInfo video;
    QString guessedRate; // what ffprobe would print as the rate of a video track without frames
    bool readable = false;
};

// The container is open only while it is read: an open file holds what its indexes cost of the
// memory budget, and the tools and the thumbnail that read it again after this cost as much again.
ContainerFacts containerFacts(const QString &path, ClipFileType kind, const std::optional<BWFInfo> &bwf)
{
    const MediaAsset asset(path);
    ContainerFacts facts;
    facts.readable = asset.isReadable();
    facts.video.duration = durationText(asset);
    if (kind == ClipFileType::audio) {
        facts.resolution = audioFormatSummary(bwf, asset);
        if (bwf)
            facts.video.timecode = bwf->timecodeString();
        return facts;
    }
    facts.resolution = videoResolution(asset);
    const QList<int> video = asset.tracks(MediaAsset::TrackKind::video);
    if (!video.isEmpty()) {
        facts.video.fps = MediaText::frameRate(asset.nominalFrameRate(video.first()));
        facts.guessedRate = MediaText::frameRate(asset.timeBaseGuess(video.first()));
    }
    if (asset.hasTimecodeTrack())
        facts.video.timecode = asset.startTimecode();
    return facts;
}

QString mediaResolution(const QString &path, ClipFileType kind, const ContainerFacts &container)
{
    if (kind == ClipFileType::video && container.resolution.isEmpty())
        return FFmpegThumbnailGenerator::probeResolution(path);
    return container.resolution;
}

VideoInfo mediaVideoInfo(const QString &path, ClipFileType kind, const ContainerFacts &container)
{
    VideoInfo info = container.video;
    if (kind != ClipFileType::video || (!info.fps.isEmpty() && !info.duration.isEmpty()))
        return info;
    const VideoInfo probed = FFmpegThumbnailGenerator::probeVideoInfo(path);
    // ffprobe reads with the same library: for a track without frames it prints the same guess.
    if (info.fps.isEmpty() && probed.fps != container.guessedRate)
        info.fps = probed.fps;
    if (info.duration.isEmpty())
        info.duration = probed.duration;
    if (info.timecode.isEmpty())
        info.timecode = probed.timecode;
    return info;
}

// A sound's chunks are read only for a sound.
std::optional<BWFInfo> chunksOf(const QString &path, ClipFileType kind)
{
    return kind == ClipFileType::audio ? readBWFInfo(path) : std::nullopt;
}

} // namespace

QString MediaInfoLoader::loadResolution(const QString &path, ClipFileType kind)
{
    if (kind == ClipFileType::image) {
        const QSize size = StillImage::pixelSize(path);
        return size.isValid() ? MediaText::resolution(size.width(), size.height()) : QString();
    }
    return mediaResolution(path, kind, containerFacts(path, kind, chunksOf(path, kind)));
}

VideoInfo MediaInfoLoader::loadVideoInfo(const QString &path, ClipFileType kind)
{
    if (kind == ClipFileType::image)
        return {};
    return mediaVideoInfo(path, kind, containerFacts(path, kind, chunksOf(path, kind)));
}

MediaInfoLoader::MediaFacts MediaInfoLoader::loadMedia(const QString &path, ClipFileType kind, bool thumbnailWanted)
{
    MediaFacts facts;
    if (kind == ClipFileType::image)
        return facts;
    facts.bwf = chunksOf(path, kind);
    const ContainerFacts container = containerFacts(path, kind, facts.bwf);
    facts.resolution = mediaResolution(path, kind, container);
    facts.video = mediaVideoInfo(path, kind, container);
    if (thumbnailWanted && kind == ClipFileType::video)
        facts.thumbnail = videoThumbnail(path, container.readable);
    if (thumbnailWanted && kind == ClipFileType::audio)
        facts.thumbnail = loadThumbnail(path, kind);
    return facts;
}
