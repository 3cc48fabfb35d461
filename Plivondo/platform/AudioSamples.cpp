/*
 * Decodes one audio track into mono 16-bit samples at sampleRate. read pulls frames from the
 * decoder and feeds it more input whenever it asks. Each frame goes through a resampler that Impl
 * rebuilds whenever the frame's format, rate or channel count changes. Samples reach the sink in
 * order, and the resampler's tail is flushed at the end. open must succeed before read does
 * anything.
 */
#include "AudioSamples.h"

#include "LibavInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <vector>

struct AudioSamples::Impl
{
    QString path;
    LibavInput input;
    bool opened = false;

    // The resampler follows the decoded frames' own channel count and rate, which may differ
    // from what the container announced (and may change midway).
    SwrContext *resampler = nullptr;
    int inChannels = 0;
    int inFormat = -1;
    int inRate = 0;
    std::vector<int16_t> out;

    Impl(const QString &p, int deadlineMs) : path(p), input(deadlineMs) {}
    ~Impl() { swr_free(&resampler); }

    // Passing no input makes swr_convert hand out what it still buffers, 4096 samples at a time,
    // until it returns none.
    void drain(const Sink &sink)
    {
        if (!resampler)
            return;
        out.resize(4096);
        for (;;) {
            uint8_t *planes[1] = {reinterpret_cast<uint8_t *>(out.data())};
            const int got = swr_convert(resampler, planes, int(out.size()), nullptr, 0);
            if (got <= 0)
                break;
            sink(out.data(), got);
        }
    }

    // Returns false when the frame cannot be converted, and the frame is then skipped.
    bool follow(const AVFrame *frame, const Sink &sink)
    {
        const int channels = frame->ch_layout.nb_channels;
        if (resampler && inFormat == frame->format && inRate == frame->sample_rate && inChannels == channels)
            return true;
        // The old resampler's buffered samples go to the sink before it is replaced, so they come
        // out ahead of the new format's samples.
        drain(sink);
        swr_free(&resampler);
        inChannels = channels;
        inFormat = frame->format;
        inRate = frame->sample_rate;
        // The new values are kept even on failure, and with no resampler the next frame tries
        // again.
        if (channels <= 0)
            return false;
        // Every channel counts alike, whatever speakers it names: a recorder's isos beside its mix,
        // and the counts that have no standard layout to mix down from (9 to 15, most above 16),
        // give their average like any other.
        AVChannelLayout in{};
        in.order = AV_CHANNEL_ORDER_UNSPEC;
        in.nb_channels = channels;
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        int ret = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, sampleRate, &in, AVSampleFormat(inFormat),
                                      inRate, 0, nullptr);
        av_channel_layout_uninit(&mono);
        if (ret >= 0) {
            // Each input channel weighs 1/channels in the single output, so 4 channels mix at 0.25
            // each into their mean.
            const std::vector<double> average(size_t(channels), 1.0 / channels);
            ret = swr_set_matrix(resampler, average.data(), channels);
        }
        // A resampler that failed to set up is freed, so no half-built one is reused.
        if (ret < 0 || swr_init(resampler) < 0) {
            swr_free(&resampler);
            return false;
        }
        return true;
    }

    void resample(const AVFrame *frame, const Sink &sink)
    {
        if (frame->sample_rate <= 0 || !follow(frame, sink))
            return;
        // The largest output these input samples, plus what is still buffered, can give.
        const int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0)
            return;
        out.resize(size_t(room));
        uint8_t *planes[1] = {reinterpret_cast<uint8_t *>(out.data())};
        const int got = swr_convert(resampler, planes, room, const_cast<const uint8_t **>(frame->extended_data),
                                    frame->nb_samples);
        if (got > 0)
            sink(out.data(), got);
    }
};

AudioSamples::AudioSamples(const QString &path, int deadlineMs)
    : d(std::make_unique<Impl>(path, deadlineMs))
{
}

AudioSamples::~AudioSamples() = default;

bool AudioSamples::open()
{
    // opened stays false unless both the track and its decoder open.
    d->opened = d->input.open(d->path, LibavInput::TrackKind::audio) >= 0 && d->input.openDecoder() >= 0;
    return d->opened;
}

double AudioSamples::durationSeconds() const
{
    return d->input.durationSeconds();
}

bool AudioSamples::read(const Sink &sink)
{
    if (!d->opened)
        return false;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return false;
    d->input.restartDeadline();
    for (;;) {
        const int ret = avcodec_receive_frame(d->input.decoder(), frame);
        if (ret == 0) {
            d->resample(frame, sink);
            av_frame_unref(frame);
            continue;
        }
        // AVERROR(EAGAIN) means the decoder wants another packet. End of stream and any other
        // error leave the loop.
        if (ret != AVERROR(EAGAIN))
            break; // drained, or a decoder failure that ends the track here
        if (d->input.feedDecoder() < 0)
            break;
    }
    av_frame_free(&frame);
    // The resampler's tail is flushed even when decoding stopped on an error, and true is still
    // returned.
    d->drain(sink);
    return true;
}
