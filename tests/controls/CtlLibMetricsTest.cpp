/*
 * Checks how looked-up text becomes a metric value, passing the text directly so that no INI file
 * is involved. One table drives a single test, and the case name identifies a failing row.
 */
#include "controls/CtlLibMetrics.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct MetricCase {
    const char* name;
    int32_t key;
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    // Null stands for a key that is absent.
    const char* text;
    int32_t expected;
};

// Parsing comes before clamping: "  -5" reads as -5 and is then raised to the minimum -1. Of the
// long digit string, 19 characters leave 17 zeros and "12". The overflow rows would catch
// wrapping, since the low 32 bits of 99999999999999 are 276447231, which lies inside the range.
const MetricCase kCases[] = {
    {"absent gives the default", 6001, 512, 3000000, 1256, nullptr, 1256},
    {"empty counts as absent", 6001, 512, 3000000, 1256, "", 1256},
    {"value replaces the default", 6001, 512, 3000000, 1256, "20000", 20000},
    {"small value clamped up", 6001, 512, 3000000, 1256, "100", 512},
    {"large value clamped down", 6001, 512, 3000000, 1256, "5000000", 3000000},
    {"default clamped too", 6001, 512, 3000000, 100, nullptr, 512},
    {"key 99 never looked up", 99, 512, 3000000, 1256, "2000", 0},
    {"key 100 is read", 100, 0, 1000, 5, "7", 7},
    {"atol stops at garbage", 1141, -1, 0x7FFFFFFF, -1, "12abc", 12},
    {"garbage reads as 0", 1141, -1, 0x7FFFFFFF, -1, "abc", 0},
    {"leading blanks and sign", 1141, -1, 0x7FFFFFFF, -1, "  -5", -1},
    {"hex text is not hex", 1141, -1, 0x7FFFFFFF, -1, "0x04000005", 0},
    {"only 19 characters taken", 6001, 0, 0x7FFFFFFF, 0, "0000000000000000012345", 12},
    {"overflow saturates", 1141, -1, 0x7FFFFFFF, -1, "99999999999999", 0x7FFFFFFF},
    {"negative overflow saturates", 6001, INT32_MIN, 0, 0, "-99999999999999", INT32_MIN},
};

TEST(CtlLibMetrics, ValueFromLookedUpText) {
    for (const MetricCase& c : kCases) {
        EXPECT_EQ(CtlLib_MetricFromText(c.key, c.minimum, c.maximum, c.defaultValue, c.text), c.expected) << c.name;
    }
}

}  // namespace
