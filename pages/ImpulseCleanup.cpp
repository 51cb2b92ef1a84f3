/*
 * Filters, trims and normalises recorded samples held as floats, one array per channel.
 * RemoveVeryLowFrequencies works on one channel at a time, while the other two functions look at
 * the channels together so that they share one range and one gain. FinishImpulse takes the range
 * FindImpulseRange returns and changes samples only inside it.
 */
#include "pages/ImpulseCleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kPreRoll = 16;
constexpr double kStartRatio = 1e-3;    // -60 dB of the peak
constexpr double kNoiseMargin = 4.0;    // +6 dB in power
constexpr double kSilentBlock = 1e-10;  // -100 dB of the loudest block's power

// One high-pass section (bilinear transform of s^2 / (s^2 + s / q + 1)).
void HighPassSection(float* x, uint32_t count, double cutoff, double sampleRate, double q)
{
    const double w = 2 * kPi * cutoff / sampleRate;
    const double alpha = std::sin(w) / (2 * q);
    const double cosw = std::cos(w);
    const double a0 = 1 + alpha;
    // b0 + b1 + b2 is 0, so a constant offset is removed entirely.
    const double b0 = (1 + cosw) / 2 / a0, b1 = -(1 + cosw) / a0, b2 = b0;
    const double a1 = -2 * cosw / a0, a2 = (1 - alpha) / a0;
    // The history is kept in double; feeding back the rounded float samples would add error at
    // such a low cutoff.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const double in = x[i];
        const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        x[i] = static_cast<float>(out);
    }
}

}  // namespace

void RemoveVeryLowFrequencies(float* x, uint32_t count, uint32_t sampleRate)
{
    // The two sections' q of a fourth-order Butterworth response.
    HighPassSection(x, count, LowCutHz, sampleRate, 0.54119610);
    HighPassSection(x, count, LowCutHz, sampleRate, 1.30656296);
}

ImpulseRange FindImpulseRange(const float* const* channels, uint32_t channelCount, uint32_t count,
                              uint32_t sampleRate)
{
    ImpulseRange range;
    float peak = 0;
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(channels[c][i]));
    // Silence returns Begin and End both 0.
    if (peak == 0)
        return range;
    uint32_t first = count;
    // Each channel is searched only up to the earliest hit so far, so first ends as the minimum
    // over the channels.
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = 0; i < first; ++i)
            if (std::fabs(channels[c][i]) >= peak * kStartRatio) {
                first = i;
                break;
            }
    // The test keeps the unsigned subtraction from wrapping: 100 gives 84, 10 gives 0.
    range.Begin = first > kPreRoll ? first - kPreRoll : 0;

    const uint32_t block = std::max<uint32_t>(1, sampleRate / 100);
    const uint32_t blocks = (count - range.Begin) / block;
    // With fewer than four blocks, blocks / 4 would be 0 and the noise average would divide by it.
    if (blocks < 4) {
        range.End = count;
        return range;
    }
    std::vector<double> energy(blocks, 0.0);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t c = 0; c < channelCount; ++c)
            for (uint32_t i = range.Begin + b * block; i < range.Begin + (b + 1) * block; ++i)
                energy[b] += double(channels[c][i]) * channels[c][i];
    double noise = 0;
    for (uint32_t b = blocks - blocks / 4; b < blocks; ++b)
        noise += energy[b];
    noise /= blocks / 4;
    const double loudest = *std::max_element(energy.begin(), energy.end());
    // The second term matters when the tail is digital silence and the noise is 0.
    const double floor = std::max(noise * kNoiseMargin, loudest * kSilentBlock);
    uint32_t last = blocks;
    while (last > 1 && energy[last - 1] <= floor)
        --last;
    // One block beyond the last loud one is kept, cut off at the end of the samples.
    range.End = std::min(count, range.Begin + (last + 1) * block);
    return range;
}

void FinishImpulse(float* const* channels, uint32_t channelCount, ImpulseRange range, uint32_t sampleRate)
{
    const uint32_t length = range.End - range.Begin;
    // 220 samples at 44,100 Hz, fewer if the range is shorter.
    const uint32_t fade = std::min(length, sampleRate / 200);
    float peak = 0;
    for (uint32_t c = 0; c < channelCount; ++c) {
        float* x = channels[c] + range.Begin;
        for (uint32_t i = 0; i < fade; ++i)
            x[length - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / fade));
        // The peak is measured after the fade, so that the loudest remaining sample reaches the
        // target level.
        for (uint32_t i = 0; i < length; ++i)
            peak = std::max(peak, std::fabs(x[i]));
    }
    if (peak == 0)
        return;
    // One gain for the channels together preserves their balance.
    const float gain = ImpulsePeakLevel / peak;
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = range.Begin; i < range.End; ++i)
            channels[c][i] *= gain;
}
