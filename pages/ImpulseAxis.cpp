/*
 * Converts between frames, hundredths of a second and the editor's per mille axis, using 64-bit or
 * floating-point steps so that products do not overflow before the result is narrowed.
 */
#include "pages/ImpulseAxis.h"

#include "soundfile/ImpulseFile.h"

#include <algorithm>

uint32_t ImpulseFrames(const ImpulseInfo& info) {
    if (info.BytesPerSample == 0 || info.Channels == 0) {
        return 0;
    }
    return info.DataBytes / info.BytesPerSample / info.Channels;
}

int32_t MulDivRounded(int32_t a, int32_t b, int32_t c) {
    if (c == 0) {
        return -1;
    }
    // Half the divisor is added to the magnitude and the sign put back last: 7 * 1 / 2 gives (7 +
    // 1) / 2 = 4, and -7 gives -4.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (product < 0 ? -product : product) + half;
    const int64_t quotient = magnitude / (c < 0 ? -static_cast<int64_t>(c) : c);
    const int64_t result = negative ? -quotient : quotient;
    return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<int32_t>(result);
}

int32_t LengthHundredths(uint32_t frames, uint32_t rate) {
    // Larger counts would turn negative in the cast.
    const uint32_t clampedFrames = std::min<uint32_t>(frames, INT32_MAX);
    const uint32_t clampedRate = std::min<uint32_t>(rate, INT32_MAX);
    return MulDivRounded(static_cast<int32_t>(clampedFrames), 100, static_cast<int32_t>(clampedRate));
}

// A rate of 0 yields -1, which the clamp lifts to 1.
int32_t DecayLimitMax(uint32_t frames, uint32_t rate) { return std::clamp(LengthHundredths(frames, rate), 1, 1200); }

int32_t LimitLineTime(int32_t decayLimit, int32_t lengthHundredths) {
    return std::clamp(MulDivRounded(1000, decayLimit, lengthHundredths), 0, 1000);
}

int32_t EditorTimeHundredths(int32_t time, uint32_t frames, uint32_t rate) {
    // Time 500 of 88,200 frames at 44,100 Hz is 1 second, so 100.
    double seconds = time * 0.001 * frames;
    if (rate != 0) {
        seconds /= rate;
    }
    return static_cast<int32_t>(std::min(seconds * 100, 2147483647.0));
}

int32_t DecayLimitFromLine(int32_t time, uint32_t frames, uint32_t rate) {
    return std::min(EditorTimeHundredths(time, frames, rate), 1200);
}
