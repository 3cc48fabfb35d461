/*
 * Opens one audio or video track of a local file through libavformat and feeds its packets to a
 * libavcodec decoder, all under a deadline. open picks the track and discards the others,
 * openDecoder must follow before any feeding or seeking, and close (also run by open and the
 * destructor) resets everything. The deadline is set by restartDeadline, extended by openLocalFile
 * by an allowance for the boxes the file declares, and polled by interrupted during every blocking
 * libavformat call. A memory reservation sized by the declared samples is held from opening until
 * close.
 */
#include "LibavInput.h"

#include "DeclaredSamples.h"
#include "HeapPolicy.h"
#include "RegularFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <mutex>
#include <limits>

LibavInput::LibavInput(int deadlineMs)
    : m_deadlineMs(deadlineMs)
{
    restartDeadline();
}

LibavInput::~LibavInput()
{
    close();
}

// Can be called any number of times: the libav free calls accept null and leave their pointers
// null, and emptying m_held gives back the demuxer's reservation.
void LibavInput::close()
{
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_format);
    m_held = {};
    m_stream = -1;
    m_flushed = false;
}

// open calls this first, so each file starts with the full m_deadlineMs; a caller can call it
// again before more feeding.
void LibavInput::restartDeadline()
{
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_deadlineMs);
}

// Polled by libavformat during blocking work; a nonzero answer makes the call fail with
// AVERROR_EXIT.
int LibavInput::interrupted(void *opaque)
{
    const auto *self = static_cast<const LibavInput *>(opaque);
    return std::chrono::steady_clock::now() > self->m_deadline ? 1 : 0;
}

QString LibavInput::errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

AVStream *LibavInput::stream() const
{
    return m_format && m_stream >= 0 ? m_format->streams[m_stream] : nullptr;
}

// Cover art and timed thumbnails are video streams too, but hold pictures rather than the movie,
// so they are skipped.
static int firstTrack(const AVFormatContext *format, LibavInput::TrackKind kind)
{
    const AVMediaType wanted = kind == LibavInput::TrackKind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *s = format->streams[i];
        if (s->codecpar->codec_type != wanted)
            continue;
        if (s->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS))
            continue;
        return int(i);
    }
    return -1;
}

// Decides whether the container's own header is enough or a probe is needed.
static bool parametersComplete(const AVCodecParameters *p)
{
    if (p->codec_id == AV_CODEC_ID_NONE)
        return false;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO)
        return p->width > 0 && p->height > 0;
    return p->sample_rate > 0 && p->ch_layout.nb_channels > 0;
}

int LibavInput::open(const QString &path, TrackKind kind)
{
    close();
    restartDeadline();
    // A FIFO or device with a media name would block the open itself, beyond any deadline.
    if (!RegularFile::isRegular(path))
        return AVERROR(EINVAL);
    m_format = avformat_alloc_context();
    if (!m_format)
        return AVERROR(ENOMEM);
    // Set before the open so that the open itself can be cut off by the deadline.
    m_format->interrupt_callback.callback = &LibavInput::interrupted;
    m_format->interrupt_callback.opaque = this;
    int ret = openLocalFile(&m_format, path, &m_deadline, &m_held);
    if (ret < 0)
        return ret; // avformat_open_input frees the context on failure

    m_stream = firstTrack(m_format, kind);
    // Probing decodes a little of every track; most containers say enough without it.
    const bool headerless = (m_format->ctx_flags & AVFMTCTX_NOHEADER) != 0;
    if (headerless || m_stream < 0 || !parametersComplete(m_format->streams[m_stream]->codecpar)) {
        ret = avformat_find_stream_info(m_format, nullptr);
        if (ret < 0)
            return ret;
        // Probing may fill in codec types, so the track is chosen again.
        m_stream = firstTrack(m_format, kind);
    }
    if (m_stream < 0)
        return AVERROR_STREAM_NOT_FOUND;
    // Packets of the other tracks are read and dropped without being parsed.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    return 0;
}

// Needs a successful open; one decoding thread per input.
int LibavInput::openDecoder()
{
    HeapPolicy::keepLargeBuffers();
    AVStream *s = stream();
    if (!s)
        return AVERROR_STREAM_NOT_FOUND;
    const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    m_decoder = avcodec_alloc_context3(codec);
    if (!m_decoder)
        return AVERROR(ENOMEM);
    int ret = avcodec_parameters_to_context(m_decoder, s->codecpar);
    if (ret < 0)
        return ret;
    m_decoder->pkt_timebase = s->time_base;
    m_decoder->thread_count = 1;
    ret = avcodec_open2(m_decoder, codec, nullptr);
    m_flushed = false;
    return ret;
}

// In the stream's own time base; the container's start is given in AV_TIME_BASE units and is
// rescaled.
long long LibavInput::streamStart() const
{
    const AVStream *s = stream();
    if (!s)
        return 0;
    if (s->start_time != AV_NOPTS_VALUE)
        return s->start_time;
    if (m_format->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(m_format->start_time, AV_TIME_BASE_Q, s->time_base);
    return 0;
}

// NaN when neither the stream nor the container declares a positive duration.
double LibavInput::durationSeconds() const
{
    const AVStream *s = stream();
    if (!s)
        return std::numeric_limits<double>::quiet_NaN();
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        return double(s->duration) * av_q2d(s->time_base);
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return double(m_format->duration) / AV_TIME_BASE;
    return std::numeric_limits<double>::quiet_NaN();
}

// The flush drops frames queued in the decoder, and clearing m_flushed lets feeding resume even
// after the end was reached; the seek lands on a key frame at or before stamp.
bool LibavInput::seekBackTo(long long stamp)
{
    if (!m_format || !m_decoder)
        return false;
    avcodec_flush_buffers(m_decoder);
    m_flushed = false;
    return av_seek_frame(m_format, m_stream, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

int LibavInput::feedDecoder()
{
    bool alone = false;
    return feed(false, &alone);
}

int LibavInput::feedOpeningKeyFrame(bool *alone)
{
    return feed(true, alone);
}

// Each call sends at most one packet of the chosen track, or the end-of-stream flush, then
// returns; after the flush every call answers AVERROR_EOF.
int LibavInput::feed(bool opening, bool *alone)
{
    *alone = false;
    if (m_flushed)
        return AVERROR_EOF;
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return AVERROR(ENOMEM);
    int result = 0;
    for (;;) {
        const int read = av_read_frame(m_format, packet);
        // m_flushed stays false, so feeding can go on after restartDeadline.
        if (read == AVERROR_EXIT) { // the deadline passed
            result = read;
            break;
        }
        if (read < 0) {
            // The end, or a damaged tail: either way, what the decoder holds is all there is.
            m_flushed = true;
            result = avcodec_send_packet(m_decoder, nullptr);
            break;
        }
        if (packet->stream_index != m_stream) {
            av_packet_unref(packet);
            continue;
        }
        *alone = opening && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE
                 && packet->pts == streamStart();
        const int sent = avcodec_send_packet(m_decoder, packet);
        av_packet_unref(packet);
        if (sent == AVERROR_INVALIDDATA) {
            opening = false; // what decodes after a damaged packet is no longer the opening frame
            continue; // one damaged packet; the next key frame may still decode
        }
        result = sent;
        if (result >= 0 && *alone) {
            m_flushed = true;
            result = avcodec_send_packet(m_decoder, nullptr);
        }
        break;
    }
    av_packet_free(&packet);
    return result;
}

// Example: 3,000,000 boxes give 3000 × 20 = 60,000 ms; from 6,000,000 boxes on, the two-minute cap
// holds. Under 1000 boxes the integer division gives nothing extra.
std::chrono::milliseconds LibavInput::openingAllowance(quint64 boxes)
{
    // The demuxer takes about 2 us a box here (13 us for each fragment of seven boxes): ten
    // times that leaves room for a slower or busier machine.
    constexpr quint64 microsecondsPerBox = 20;
    constexpr std::chrono::milliseconds most = std::chrono::minutes(2);
    const quint64 ms = boxes / 1000 * microsecondsPerBox;
    return ms >= quint64(most.count()) ? most : std::chrono::milliseconds(ms);
}

int LibavInput::openLocalFile(AVFormatContext **format, const QString &path,
                              std::chrono::steady_clock::time_point *deadline, MemoryBudget::Reservation *held)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // The demuxer indexes every sample and fragment a movie declares before it reads any: a
    // file that claims more than it can hold, or than is worth indexing, is refused before it
    // costs gigabytes.
    DeclaredSamples::Count counted;
    if (!DeclaredSamples::fitFile(path, &counted)) {
        // avformat_open_input never runs here, so the context is freed by hand, matching what it
        // does on its own failure.
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR_INVALIDDATA;
    }
    // Time spent counting the declared samples is added back to the deadline so that it does not
    // eat the allowance.
    const auto asked = std::chrono::steady_clock::now();
    *held = MemoryBudget::reserve(qint64(counted.demuxerBytes()));
    if (deadline)
        *deadline += openingAllowance(counted.boxes) + (std::chrono::steady_clock::now() - asked);
    AVDictionary *options = nullptr;
    // Only the file protocol may be opened, so that references inside the file cannot make the
    // demuxer open anything other than local files.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int ret = avformat_open_input(format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    // A failed open keeps nothing reserved.
    if (ret < 0)
        *held = {};
    return ret;
}
