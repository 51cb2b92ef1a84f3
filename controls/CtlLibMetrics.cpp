#include "controls/CtlLibMetrics.h"

#include <cctype>
#include <cstring>

namespace {

// atol as the Windows runtime has it (32-bit long) over at most `length`
// characters: leading blanks, an optional sign, then digits; it saturates
// instead of overflowing.
int32_t ParseLong(const char* text, size_t length) {
    const char* end = text + length;
    while (text < end && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) {
        negative = *text == '-';
        ++text;
    }
    constexpr int64_t limit = INT64_C(0x80000000);
    int64_t magnitude = 0;
    for (; text < end && std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    if (negative) {
        return static_cast<int32_t>(-magnitude);
    }
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

}  // namespace

int32_t CtlLib_MetricFromText(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue, const char* text) {
    if (key < 100) {
        return 0;
    }
    int32_t value = defaultValue;
    if (text != nullptr && text[0] != '\0') {
        value = ParseLong(text, strnlen(text, kCtlLibMetricTextMax));
    }
    if (value < minimum) {
        return minimum;
    }
    if (value > maximum) {
        return maximum;
    }
    return value;
}
