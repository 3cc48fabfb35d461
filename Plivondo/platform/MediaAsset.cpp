#include "MediaAsset.h"

#include "LibavInput.h"
#include "RegularFile.h"

#include <QFile>
#include <QRegularExpression>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <chrono>

namespace {

bool isCoverArt(const AVStream *s)
{
    return s->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS);
}

bool isTimecodeStream(const AVStream *s)
{
    return s->codecpar->codec_type == AVMEDIA_TYPE_DATA && s->codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd');
}

bool isPCM(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Every fact this asset answers, or a reason to ask the streams more closely.
bool headerTellsEnough(const AVFormatContext *format)
{
    if (format->ctx_flags & AVFMTCTX_NOHEADER)
        return false;
    if (format->duration == AV_NOPTS_VALUE || format->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *s = format->streams[i];
        const AVCodecParameters *p = s->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !isCoverArt(s)) {
            if (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0)
                return false;
            if (s->avg_frame_rate.num <= 0 || s->avg_frame_rate.den <= 0)
                return false;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (p->codec_id == AV_CODEC_ID_NONE || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)
                return false;
        }
    }
    return true;
}

bool isKnownRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

// When libav finds no frame of a track to time, it takes the track's clock for its rate: 600
// for a MOV time scale, 90000 for a transport stream. A track that has samples, a size and a
// duration keeps such a rate: MXF's clock is its edit rate, the real frame rate.
bool rateGuessedFromTimeBase(const AVStream *s)
{
    if (!isKnownRate(s->r_frame_rate) || av_cmp_q(s->r_frame_rate, av_inv_q(s->time_base)) != 0)
        return false;
    const bool noSamples = s->nb_frames <= 0 && avformat_index_get_entries_count(s) == 0;
    const bool noExtent = s->codecpar->width <= 0 || s->duration == AV_NOPTS_VALUE || s->duration <= 0;
    return noSamples && noExtent;
}

// libav writes a timecode as "hh:mm:ss:ff", with ";" or "." before the frames for drop frame.
QString normalizedTimecode(const char *value)
{
    if (!value)
        return {};
    QString text = QString::fromUtf8(value).trimmed();
    text.replace(QLatin1Char(';'), QLatin1Char(':')).replace(QLatin1Char('.'), QLatin1Char(':'));
    static const QRegularExpression shape(QStringLiteral("^\\d{2,}:\\d{2}:\\d{2}:\\d{2,}$"));
    return shape.match(text).hasMatch() ? text : QString();
}

QString timecodeTag(const AVDictionary *metadata)
{
    const AVDictionaryEntry *entry = av_dict_get(metadata, "timecode", nullptr, 0);
    return normalizedTimecode(entry ? entry->value : nullptr);
}

} // namespace

MediaAsset::MediaAsset(const QString &path, int deadlineMs)
{
    // A FIFO or device with a media name would block the open itself, beyond any deadline.
    if (!RegularFile::isRegular(path))
        return;
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    format->interrupt_callback.callback = &MediaAsset::interrupted;
    format->interrupt_callback.opaque = this;
    if (LibavInput::openLocalFile(&format, path, &m_deadline, &m_held) < 0)
        return; // the context is freed on failure
    // Probing decodes a little of every track; most containers say everything in their header.
    // The demuxer answers with what it read before the deadline passed: a fragmented movie's
    // first part, its duration that part's. No facts are better than those.
    if ((!headerTellsEnough(format) && avformat_find_stream_info(format, nullptr) < 0) || m_cutShort) {
        avformat_close_input(&format);
        m_held = {};
        return;
    }
    m_format = format;
}

MediaAsset::~MediaAsset()
{
    avformat_close_input(&m_format);
}

int MediaAsset::interrupted(void *opaque)
{
    auto *self = static_cast<MediaAsset *>(opaque);
    if (std::chrono::steady_clock::now() <= self->m_deadline)
        return 0;
    self->m_cutShort = true;
    return 1;
}

bool MediaAsset::isReadable() const
{
    if (!m_format)
        return false;
    for (int kind : {int(TrackKind::video), int(TrackKind::audio)})
        for (int index : tracks(TrackKind(kind)))
            if (avcodec_find_decoder(m_format->streams[index]->codecpar->codec_id))
                return true;
    return false;
}

QList<int> MediaAsset::tracks(TrackKind kind) const
{
    QList<int> found;
    if (!m_format)
        return found;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *s = m_format->streams[i];
        const AVMediaType type = s->codecpar->codec_type;
        const bool wanted = (kind == TrackKind::video && type == AVMEDIA_TYPE_VIDEO && !isCoverArt(s))
            || (kind == TrackKind::audio && type == AVMEDIA_TYPE_AUDIO)
            || (kind == TrackKind::timecode && isTimecodeStream(s));
        if (wanted)
            found << int(i);
    }
    return found;
}

std::optional<double> MediaAsset::durationSeconds() const
{
    if (!m_format)
        return std::nullopt;
    if (m_format->duration != AV_NOPTS_VALUE)
        return double(m_format->duration) / AV_TIME_BASE;
    std::optional<double> longest;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *s = m_format->streams[i];
        if (s->duration != AV_NOPTS_VALUE) {
            const double seconds = double(s->duration) * av_q2d(s->time_base);
            if (!longest || seconds > *longest)
                longest = seconds;
        }
    }
    return longest;
}

std::optional<QSize> MediaAsset::naturalSize(int track) const
{
    if (!m_format || track < 0 || unsigned(track) >= m_format->nb_streams)
        return std::nullopt;
    const AVCodecParameters *p = m_format->streams[track]->codecpar;
    if (p->width <= 0 || p->height <= 0)
        return std::nullopt;
    return QSize(p->width, p->height);
}

QTransform MediaAsset::preferredTransform(int track) const
{
    if (!m_format || track < 0 || unsigned(track) >= m_format->nb_streams)
        return {};
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(m_format->streams[track], AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {};
    int32_t m[9];
    memcpy(m, data, sizeof m);
    // The first two columns are 16.16 fixed point: the affine part of the matrix.
    auto fixed = [](int32_t v) { return double(v) / 65536.0; };
    return QTransform(fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7]));
}

float MediaAsset::nominalFrameRate(int track) const
{
    if (!m_format || track < 0 || unsigned(track) >= m_format->nb_streams)
        return 0;
    const AVStream *s = m_format->streams[track];
    if (isKnownRate(s->avg_frame_rate))
        return float(av_q2d(s->avg_frame_rate));
    if (isKnownRate(s->r_frame_rate) && !rateGuessedFromTimeBase(s))
        return float(av_q2d(s->r_frame_rate));
    return 0;
}

float MediaAsset::timeBaseGuess(int track) const
{
    if (!m_format || track < 0 || unsigned(track) >= m_format->nb_streams)
        return 0;
    const AVStream *s = m_format->streams[track];
    return !isKnownRate(s->avg_frame_rate) && rateGuessedFromTimeBase(s) ? float(av_q2d(s->r_frame_rate)) : 0;
}

std::optional<MediaAsset::AudioFormat> MediaAsset::audioFormat(int track) const
{
    if (!m_format || track < 0 || unsigned(track) >= m_format->nb_streams)
        return std::nullopt;
    const AVCodecParameters *p = m_format->streams[track]->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_AUDIO || p->sample_rate <= 0)
        return std::nullopt;
    AudioFormat format;
    format.sampleRate = p->sample_rate;
    format.channels = qMax(0, p->ch_layout.nb_channels);
    if (isPCM(p->codec_id)) {
        format.bitsPerChannel = av_get_bits_per_sample(p->codec_id);
        if (format.bitsPerChannel <= 0)
            format.bitsPerChannel = qMax(0, p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample);
    }
    return format;
}

bool MediaAsset::hasTimecodeTrack() const
{
    if (!m_format)
        return false;
    if (!tracks(TrackKind::timecode).isEmpty() || !timecodeTag(m_format->metadata).isEmpty())
        return true;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (!timecodeTag(m_format->streams[i]->metadata).isEmpty())
            return true;
    return false;
}

QString MediaAsset::startTimecode() const
{
    if (!m_format)
        return {};
    // The demuxer decodes a timecode track's first sample (a frame count) at the track's
    // rate into its "timecode" tag; a track without samples has none.
    for (int index : tracks(TrackKind::timecode))
        if (const QString tc = timecodeTag(m_format->streams[index]->metadata); !tc.isEmpty())
            return tc;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (const QString tc = timecodeTag(m_format->streams[i]->metadata); !tc.isEmpty())
            return tc;
    return timecodeTag(m_format->metadata);
}
