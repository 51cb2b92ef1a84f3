// The numbers the pages show and read back, as text. Portable: no window is
// needed to format or parse them.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any text below.
constexpr size_t kPageTextBytes = 32;

// A level in tenths of a dB: "-Inf. dB" (the `offText`) at or below `floor`,
// otherwise "-12.5 dB", "0.0 dB", "3.0 dB".
void FormatDecibels(int32_t tenths, int32_t floor, const char* offText, char* out);
// Tenths as a number with one decimal, a minus sign kept below one: -125 reads
// "-12.5", -5 reads "-0.5".
void FormatTenths(int32_t tenths, char* out);
// Hundredths with two decimals: 140 reads "1.40".
void FormatHundredths(int32_t hundredths, char* out);

// Reads "25.5", "-0.5", " 12 " as a count of 1/scale units (scale 1, 10 or 100);
// further decimals are dropped. False, *value untouched, for text that is not
// a number.
bool ParseFixedPoint(const char* text, int32_t scale, int32_t* value);
