#include "BWFInfo.h"

#include "MediaText.h"

#include <cmath>

namespace {
// No timecode runs anywhere near this; a higher "rate" is a damaged field, not a frame rate.
constexpr double highestFrameRate = 1000.0;
}

QString BWFInfo::timecodeString() const
{
    if (!timeReference || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return {};
    const double seconds = double(*timeReference) / sampleRate;

    // A rate that rounds to zero frames, is not a number, or is absurd cannot label frames;
    // neither can a frame count beyond 64 bits. Those fall back to the form without frames.
    if (timecodeRate && std::isfinite(*timecodeRate) && *timecodeRate >= 0.5 && *timecodeRate <= highestFrameRate) {
        const qint64 fps = qint64(std::round(*timecodeRate));
        if (const std::optional<qint64> totalFrames = MediaText::wholePart(seconds * *timecodeRate);
            totalFrames && *totalFrames >= 0) {
            const qint64 wholeSeconds = *totalFrames / fps;
            return MediaText::timecode((wholeSeconds / 3600) % 24, (wholeSeconds % 3600) / 60,
                                       wholeSeconds % 60, *totalFrames % fps);
        }
    }
    const std::optional<qint64> s = MediaText::wholePart(seconds);
    if (!s || *s < 0)
        return {};
    return MediaText::clockTime((*s / 3600) % 24, (*s % 3600) / 60, *s % 60);
}
