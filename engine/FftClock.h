// The millisecond clock that paces the FFT's progress callback: time since
// system start, wrapping at 2^32 ms.
#pragma once

#include <cstdint>

uint32_t FftMilliseconds();
