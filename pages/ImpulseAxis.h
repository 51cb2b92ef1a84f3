// How the pages relate an impulse's length to their controls: the decay
// limit's range, the envelope editor's time axis (per mille of the impulse)
// and the lengths they show. Portable arithmetic.
#pragma once

#include <cstdint>

struct ImpulseInfo;

// Frames of an impulse description, 0 when it names no samples.
uint32_t ImpulseFrames(const ImpulseInfo& info);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0 (the platform's MulDiv).
int32_t MulDivRounded(int32_t a, int32_t b, int32_t c);

// Length of `frames` at `rate` in hundredths of a second, rounded.
int32_t LengthHundredths(uint32_t frames, uint32_t rate);

// The decay limit's upper end: the length in hundredths, 1..1200.
int32_t DecayLimitMax(uint32_t frames, uint32_t rate);

// The limit line's time (0..1000) for a decay limit in hundredths.
int32_t LimitLineTime(int32_t decayLimit, int32_t lengthHundredths);

// The time in hundredths of a second of an editor time (per mille of the
// impulse), truncated; no division when the rate is 0.
int32_t EditorTimeHundredths(int32_t time, uint32_t frames, uint32_t rate);

// The decay limit a dragged limit line stands for: the line's time in
// hundredths, at most 1200.
int32_t DecayLimitFromLine(int32_t time, uint32_t frames, uint32_t rate);
