// What turns a deconvolved recording into an impulse file's samples: finding
// where the response starts and where it sinks into the noise, and
// normalising.
#pragma once

#include <cstdint>

// "Remove very low frequencies": the recovery's inverse filter takes the
// magnitude of a fourth-order Butterworth high-pass at this frequency.
constexpr double kLowCutHz = 30.0;
// The impulse starts this long before its direct sound: the zero-phase band
// limits of the measurement (the sweep's 20 Hz, the low cut) ring slowly on
// both sides of every arrival, and cutting that ringing short spoils the
// low end.
constexpr double kImpulseLeadSeconds = 0.02;
constexpr float kImpulsePeakLevel = 29205.0f;  // -1 dB of full scale on the 16-bit scale

struct ImpulseRange {
    uint32_t Begin = 0;
    uint32_t End = 0;
};

// The stretch of the channels (count samples each) worth keeping: from
// ImpulseLeadSeconds before the direct sound (the first sample within 20 dB
// of the peak) to the last 10 ms block that stands 6 dB over the noise of
// the last quarter (or 100 dB under the peak's block). Empty when
// everything is silent.
ImpulseRange FindImpulseRange(const float* const* channels, uint32_t channelCount, uint32_t count, uint32_t sampleRate);

// Fades the last 5 ms of the range out and scales every channel so that the
// largest magnitude is ImpulsePeakLevel.
void FinishImpulse(float* const* channels, uint32_t channelCount, ImpulseRange range, uint32_t sampleRate);
