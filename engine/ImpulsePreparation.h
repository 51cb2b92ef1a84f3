// The computations of an impulse preparation, free of engine state: the
// quality profile, gains, transform size, delay, envelope shaping, the cut
// and fade of a shortened impulse and the impulse norm.
#pragma once

#include "params/ConvoParams.h"

#include <cstdint>

struct QualityProfile {
    uint32_t Decimation;  // d: 1 or 2
    uint32_t Truncation;  // t: 1, 2 or 4
    bool MonoMix;         // mix a stereo stream to one wet channel
};

// Qualities 1..4 as listed; any other value is quality 5.
QualityProfile ProfileForQuality(int32_t quality);

// 10^(level / 200); exactly 0 at kLevelOff and below.
float LevelToGain(int32_t level);

// Frames at the stream rate of n impulse frames at rate ri; n itself when ri
// is 0.
uint64_t FramesAtRate(uint64_t frames, uint32_t fromRate, uint32_t toRate);

// N: the smallest power of two not below 2L - 1, divided by d x t, at least 16.
uint64_t TransformSize(uint64_t impulseFrames, uint32_t decimation, uint32_t truncation);

// The response delay (tenths of a millisecond) in block positions at
// rate / decimation, truncated toward zero; negative delays the dry signal.
int64_t DelayPositions(uint32_t rate, int32_t delay, uint32_t decimation);

// Frames kept by a decay limit in hundredths of a second: rounded, at least 2.
uint64_t DecayLimitFrames(int32_t decayLimit, uint32_t rate);

// Multiplies samples 0..kept-1 of each buffer (right may be null) by the
// envelope: points with Time per mille of total frames and Level in percent,
// linear between points, the last segment reaching the end of the kept part.
// At most 16 points are used; fewer than 2 change nothing.
void ShapeEnvelope(float* left, float* right, uint32_t kept, uint32_t total, const EnvelopePoint* points,
                   int32_t count);

// Zeroes positions B..N-1 of an impulse of N floats and fades the last
// 20 % of the B kept positions linearly from 1 down to 1/m. Returns m.
uint32_t CutAndFade(float* impulse, uint32_t fftSize);

// The larger channel's root of sum of squares over frames positions.
double ImpulseNorm(const float* left, const float* right, uint32_t frames);
