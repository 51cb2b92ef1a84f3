// The value range shared by the fader, the trackbar and the spinner: the
// taper, clamping, and the mapping between values and a pixel travel.
#pragma once

#include <cstdint>

// Taper table: a magnitude 0..1000 mapped so that small values take most of
// the travel; the sign is kept, magnitudes above 1000 map to themselves.
int32_t CtlTaper_Map(int32_t value);
int32_t CtlTaper_Inverse(int32_t value);

struct CtlRange {
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t position = 50;
    bool tapered = false;
    // Derived from the range by CtlRange_Update; a span of 0 means untapered.
    int32_t taperOffset = 0;
    int32_t taperSpan = 0;
};

// Recomputes the taper constants and clamps the position into the range.
void CtlRange_Update(CtlRange& range);

// Below the minimum gives the minimum, else above the maximum the maximum.
int32_t CtlRange_Clamp(const CtlRange& range, int64_t value);

// Distance of `value` from the minimum's end of a travel of `travel` pixels
// (0 for an empty range).
int32_t CtlRange_ToTravel(const CtlRange& range, int32_t value, int32_t travel);
// The value at distance `distance` (0..travel) from the minimum's end; the
// minimum for a travel below 2.
int32_t CtlRange_FromTravel(const CtlRange& range, int64_t distance, int32_t travel);

// The double-click value: 0 inside a range across zero, the minimum of a
// range ending at 0, else the midpoint.
int32_t CtlRange_DoubleClickValue(const CtlRange& range);
// The value of a digit key: minimum + range * digit / 10.
int32_t CtlRange_DigitValue(const CtlRange& range, int digit);
// Fine drag: half a unit per pixel moved, at least one, away from zero.
int32_t CtlRange_FineStep(int32_t pixels);
