#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The first audio track of a file decoded to mono, 16-bit signed samples at 8000 Hz (libavcodec
// and libswresample), in blocks, from its start to its end. Mono is the average of all its
// channels, whatever their count and whatever speakers they name. One reader belongs to one thread.
class AudioSamples
{
public:
    static constexpr int sampleRate = 8000;
    static constexpr int defaultDeadlineMs = 60000;

    explicit AudioSamples(const QString &path, int deadlineMs = defaultDeadlineMs);
    ~AudioSamples();
    AudioSamples(const AudioSamples &) = delete;
    AudioSamples &operator=(const AudioSamples &) = delete;

    // Opens the file and the decoder of its first audio track; false when there is none or it
    // cannot be decoded.
    bool open();
    // The track's duration in seconds as the file states it; NaN when it does not say.
    double durationSeconds() const;

    using Sink = std::function<void(const int16_t *samples, int count)>;
    // Decodes the whole track, resampler flushed at the end, handing each block to the sink.
    // Returns false when reading could not start (not opened); a damaged tail just ends it.
    bool read(const Sink &sink);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
