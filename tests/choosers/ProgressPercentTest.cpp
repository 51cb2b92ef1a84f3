/*
 * Checks the rounded percentage against a table of ranges, with thirds, an offset minimum, a wide
 * range and empty ranges among them.
 */
#include "choosers/ProgressPercent.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressPercent, RoundsTheShareOfTheRange) {
    struct Case {
        int minimum, maximum, value, percent;
    };
    // 1 of 3 rounds down to 33, 2 of 3 up to 67.
    const Case cases[] = {
        {0, 100, 50, 50}, {0, 3, 2, 67},          {0, 3, 1, 33},  {0, 3, 0, 0},   {0, 3, 3, 100},
        {10, 20, 15, 50}, {0, 65535, 65535, 100}, {7, 7, 7, 100}, {0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressPercent(c.minimum, c.maximum, c.value), c.percent)
            << c.minimum << ".." << c.maximum << " at " << c.value;
    }
}

}  // namespace
