// What turns a deconvolved recording into an impulse file's samples: removing
// very low frequencies, finding where the response starts and where it sinks
// into the noise, and normalising.
#pragma once

#include <cstdint>

constexpr double LowCutHz = 30.0;
constexpr float ImpulsePeakLevel = 29205.0f;  // -1 dB of full scale on the 16-bit scale

// A fourth-order Butterworth high-pass at LowCutHz, in place; causal, so it
// puts nothing before the response's start.
void RemoveVeryLowFrequencies(float* x, uint32_t count, uint32_t sampleRate);

struct ImpulseRange {
    uint32_t Begin = 0;
    uint32_t End = 0;
};

// The stretch of the channels (count samples each) worth keeping: from a few
// samples before the first one within 60 dB of the peak to the last 10 ms
// block that stands 6 dB over the noise of the last quarter (or 100 dB under
// the peak's block). Empty when everything is silent.
ImpulseRange FindImpulseRange(const float* const* channels, uint32_t channelCount, uint32_t count,
                              uint32_t sampleRate);

// Fades the last 5 ms of the range out and scales every channel so that the
// largest magnitude is ImpulsePeakLevel.
void FinishImpulse(float* const* channels, uint32_t channelCount, ImpulseRange range, uint32_t sampleRate);
