/*
 * Chooses the useful stretch of a deconvolved response, then fades and scales it in place.
 * FindImpulseRange only reads the samples and returns one range for all channels, and
 * FinishImpulse applies one gain to them, so the timing and balance between channels survive. The
 * range must lie within the samples.
 */
#include "recovery/ImpulseCleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDirectRatio = 0.1;    // -20 dB of the peak
constexpr double kNoiseMargin = 4.0;    // +6 dB in power
constexpr double kSilentBlock = 1e-10;  // -100 dB of the loudest block's power

}  // namespace

ImpulseRange FindImpulseRange(const float* const* channels, uint32_t channelCount, uint32_t count,
                              uint32_t sampleRate) {
    ImpulseRange range;
    float peak = 0;
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(channels[c][i]));
    if (peak == 0)
        return range;
    uint32_t first = count;
    // Because first shrinks as channels are scanned, a later channel is searched only ahead of the
    // earliest arrival found so far.
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = 0; i < first; ++i)
            if (std::fabs(channels[c][i]) >= peak * kDirectRatio) {
                first = i;
                break;
            }
    const uint32_t lead = static_cast<uint32_t>(kImpulseLeadSeconds * sampleRate);
    // At 48000 Hz the lead is 960 samples; a direct sound at sample 500 starts the range at 0
    // instead of wrapping below zero.
    range.Begin = first > lead ? first - lead : 0;

    const uint32_t block = std::max<uint32_t>(1, sampleRate / 100);
    const uint32_t blocks = (count - range.Begin) / block;
    // With fewer than four blocks, blocks / 4 is 0 and there would be no noise blocks to average,
    // so everything up to the end is kept.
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
    // When the tail is almost silent, four times its noise is next to nothing; the limit relative
    // to the loudest block then keeps tiny residue from counting as response.
    const double floor = std::max(noise * kNoiseMargin, loudest * kSilentBlock);
    uint32_t last = blocks;
    while (last > 1 && energy[last - 1] <= floor)
        --last;
    // One block beyond the last loud one is kept where the samples allow it: last = 10 keeps 11
    // blocks.
    range.End = std::min(count, range.Begin + (last + 1) * block);
    return range;
}

void FinishImpulse(float* const* channels, uint32_t channelCount, ImpulseRange range, uint32_t sampleRate) {
    const uint32_t length = range.End - range.Begin;
    const uint32_t fade = std::min(length, sampleRate / 200);
    float peak = 0;
    for (uint32_t c = 0; c < channelCount; ++c) {
        float* x = channels[c] + range.Begin;
        // The weight is nearly 0 at the last sample and rises towards 1 going backwards. The peak
        // is taken afterwards, so the faded samples are the ones measured.
        for (uint32_t i = 0; i < fade; ++i)
            x[length - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / fade));
        for (uint32_t i = 0; i < length; ++i)
            peak = std::max(peak, std::fabs(x[i]));
    }
    if (peak == 0)
        return;
    const float gain = kImpulsePeakLevel / peak;
    for (uint32_t c = 0; c < channelCount; ++c)
        for (uint32_t i = range.Begin; i < range.End; ++i)
            channels[c][i] *= gain;
}
