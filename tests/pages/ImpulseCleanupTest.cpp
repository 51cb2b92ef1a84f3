// The trimming and the normalisation of a recovered impulse, on responses
// built sample by sample.
#include "pages/ImpulseCleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRate = 8000;  // 10 ms blocks of 80 samples, a 5 ms fade of 40

// A response that starts at sample 200 and stops dead at sample 984, over a
// steady noise 60 dB below it, 3384 samples in all.
std::vector<float> StoppingResponse() {
    std::vector<float> x(3384);
    for (size_t i = 0; i < x.size(); ++i) {
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        x[i] = sign * (i >= 200 && i < 984 ? 1000.0f : i >= 200 ? 1.0f : 0.0f);
    }
    return x;
}

// The range starts at most 20 ms before the response and holds all of it,
// and ends within the two 10 ms blocks after it (the block the response ends
// in, then one more): the closing 5 ms fade falls on noise, never on the
// response.
TEST(ImpulseCleanup, TrimmedRangeHoldsTheWholeResponseAndItsFade) {
    const std::vector<float> x = StoppingResponse();
    const float* channels[1] = {x.data()};
    const ImpulseRange range = FindImpulseRange(channels, 1, static_cast<uint32_t>(x.size()), kRate);
    EXPECT_LE(range.Begin, 200u);
    EXPECT_GE(range.Begin + kRate / 50, 200u);
    const uint32_t fade = kRate / 200;
    EXPECT_GE(range.End, 984u + fade);
    EXPECT_LE(range.End, 984u + 2 * kRate / 100);
}

// Whatever its sign, the largest magnitude ends at the impulse level.
TEST(ImpulseCleanup, TheLargestMagnitudeSetsTheLevelWhateverItsSign) {
    for (float sign : {1.0f, -1.0f}) {
        std::vector<float> x(800, 0.0f);
        x[10] = 100.0f * sign;
        x[11] = -500.0f * sign;
        x[12] = 50.0f * sign;
        float* channels[1] = {x.data()};
        FinishImpulse(channels, 1, ImpulseRange{0, 800}, kRate);
        EXPECT_FLOAT_EQ(x[11], -ImpulsePeakLevel * sign);
        EXPECT_FLOAT_EQ(x[10], ImpulsePeakLevel * sign / 5);
        EXPECT_FLOAT_EQ(x[12], ImpulsePeakLevel * sign / 10);
    }
}

}  // namespace
