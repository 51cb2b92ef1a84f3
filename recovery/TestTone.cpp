/*
 * Synthesises the measuring tone in memory and, on request, saves it as a file. WriteTestTone
 * checks its arguments, has MakeTestTone build one channel and hands the same samples to the
 * atomic writer as both left and right. Each sweep sample is computed directly from its index, so
 * no rounding error builds up along the sweep.
 */
#include "recovery/TestTone.h"

#include "recovery/AtomicWave.h"

#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Raised-cosine fades keep the sweep's ends from clicking: one cycle of the
// lowest frequency at the start, a few milliseconds at the top.
constexpr double kFadeInSeconds = 1.0 / kTestToneLowHz;
constexpr double kFadeOutSeconds = 0.005;

double Fade(double t) { return 0.5 - 0.5 * std::cos(kPi * t); }

}  // namespace

std::vector<float> MakeTestTone(uint32_t sampleRate, double sweepSeconds) {
    const double rate = sampleRate;
    const uint32_t gap = static_cast<uint32_t>(std::lround(kTestToneSpikeGapSeconds * rate));
    const uint32_t sweep = static_cast<uint32_t>(std::lround(sweepSeconds * rate));
    // The extra sample is the second spike: at 48000 Hz a 10 s sweep gives 2 * 96000 + 480000 + 1
    // = 672001 samples, with the spikes 672000 apart.
    std::vector<float> tone(size_t{2} * gap + sweep + 1, 0.0f);
    tone.front() = kTestToneSpikeLevel;
    tone.back() = kTestToneSpikeLevel;

    // Instantaneous frequency f1 * e^(t / L) rises from f1 to f2 over the sweep.
    const double f1 = kTestToneLowHz;
    const double f2 = kTestToneHighFraction * rate;
    const double span = sweepSeconds / std::log(f2 / f1);
    const uint32_t fadeIn = static_cast<uint32_t>(kFadeInSeconds * rate);
    const uint32_t fadeOut = static_cast<uint32_t>(kFadeOutSeconds * rate);
    for (uint32_t i = 0; i < sweep; ++i) {
        const double t = i / rate;
        double gain = 1.0;
        // A fade that truncates to zero samples never takes its branch, as sweep - i is at least
        // 1, so neither division meets a zero.
        if (i < fadeIn)
            gain = Fade(double(i) / fadeIn);
        else if (sweep - i <= fadeOut)
            gain = Fade(double(sweep - i) / fadeOut);
        // The integral of 2 * pi * f1 * e^(t / span) from 0 to t, hence a phase of 0 at the first
        // sample.
        const double phase = 2.0 * kPi * f1 * span * (std::exp(t / span) - 1.0);
        tone[gap + i] = static_cast<float>(kTestToneSweepLevel * gain * std::sin(phase));
    }
    return tone;
}

int32_t WriteTestTone(const char* path, uint32_t sampleRate, double sweepSeconds, uint32_t channels) {
    // The negated comparison also refuses a NaN length.
    if (sampleRate == 0 || (channels != 1 && channels != 2) || !(sweepSeconds >= kTestToneMinSweepSeconds) ||
        sweepSeconds > kTestToneMaxSweepSeconds)
        return -1;
    try {
        const std::vector<float> tone = MakeTestTone(sampleRate, sweepSeconds);
        return WriteWaveAtomically(path, tone.data(), tone.data(), static_cast<uint32_t>(tone.size()), sampleRate,
                                   channels);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
