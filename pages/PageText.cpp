/*
 * Turns fixed-point integers into text and back; the scale says how many units make one whole, so
 * 205 at scale 100 is 2.05.
 */
#include "pages/PageText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whole and fractional parts of |value| / scale, the sign carried apart so
// that values between -1 and 0 keep it.
void FormatFixed(int32_t value, int32_t scale, const char* pattern, char* out) {
    // Widened first, because the magnitude of INT32_MIN does not fit 32 bits. At scale 10, -5
    // gives the parts 0 and 5 and prints as -0.5.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    std::snprintf(out, kPageTextBytes, pattern, value < 0 ? "-" : "", static_cast<long long>(magnitude / scale),
                  static_cast<long long>(magnitude % scale));
}

}  // namespace

void FormatDecibels(int32_t tenths, int32_t floor, const char* offText, char* out) {
    if (tenths <= floor) {
        std::snprintf(out, kPageTextBytes, "%s", offText);
        return;
    }
    FormatFixed(tenths, 10, "%s%lld.%lld dB", out);
}

void FormatTenths(int32_t tenths, char* out) { FormatFixed(tenths, 10, "%s%lld.%lld", out); }

void FormatHundredths(int32_t hundredths, char* out) { FormatFixed(hundredths, 100, "%s%lld.%02lld", out); }

// On failure *value is left untouched.
bool ParseFixedPoint(const char* text, int32_t scale, int32_t* value) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // Beyond nine digits the filter clamps anyway; stop growing there.
    const int64_t limit = 1000000000;
    int64_t units = 0;
    bool digits = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        digits = true;
        units = units < limit ? units * 10 + (*p - '0') : units;
    }
    units *= scale;
    if (*p == '.') {
        ++p;
        // Digits beyond the scale's precision are dropped, as place has reached 0: 2.057 at scale
        // 100 gives 200 + 0 + 5 + 0 = 205.
        for (int32_t place = scale / 10; std::isdigit(static_cast<unsigned char>(*p)); ++p, place /= 10) {
            digits = true;
            units += (*p - '0') * place;
        }
    }
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    // One digit on either side of the point is enough, so .5 and 5. pass but a lone point does
    // not.
    if (!digits || *p != '\0') {
        return false;
    }
    // Capped before the cast, so the result fits 32 bits with either sign.
    units = units > limit ? limit : units;
    *value = static_cast<int32_t>(negative ? -units : units);
    return true;
}
