// The trimming and the normalisation of a recovered impulse, on responses
// built sample by sample.
#include "recovery/ImpulseCleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;

// A stereo response: slow ringing at -50 dB up to the direct sound (a band
// limit's), the direct sound of the right channel 1 ms before the left's and
// at -6 dB, a tail falling 4.3 dB a thousand samples into noise at -80 dB,
// which it meets some 14000 samples after the direct sound.
std::vector<std::vector<float>> Response(uint32_t direct) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(kRate, 0.0f));
    for (int c = 0; c < 2; ++c) {
        std::vector<float>& x = channels[c];
        const uint32_t at = direct - (c ? kRate / 1000 : 0);
        for (uint32_t i = 0; i < kRate; ++i)
            x[i] = float((i < at ? 3e-3 * std::sin(0.002 * i) : 0.0) + 1e-4 * std::sin(1.3 * i * (c + 1)));
        x[at] = c ? 0.5f : 1.0f;
        for (uint32_t i = at + 1; i < at + kRate / 5; ++i)
            x[i] += float(0.2 * std::exp(-double(i - at) / 2000) * std::sin(0.7 * i));
    }
    return channels;
}

// The range starts 20 ms before the earliest direct sound (whichever channel
// has it), however much weaker ringing precedes it, and ends where the tail
// has sunk into the noise.
TEST(ImpulseRange, StartsTwentyMillisecondsBeforeTheDirectSound) {
    for (uint32_t direct : {5000u, 1500u}) {
        std::vector<std::vector<float>> channels = Response(direct);
        const float* pointers[2] = {channels[0].data(), channels[1].data()};
        const ImpulseRange range = FindImpulseRange(pointers, 2, kRate, kRate);
        const uint32_t earliest = direct - kRate / 1000;
        EXPECT_EQ(range.Begin, earliest - kRate / 50) << direct;
        EXPECT_GT(range.End, earliest + 10000) << direct;
        EXPECT_LT(range.End, earliest + 18000) << direct;
    }
    // Less than 20 ms before: from the first sample.
    std::vector<std::vector<float>> channels = Response(900);
    const float* pointers[2] = {channels[0].data(), channels[1].data()};
    EXPECT_EQ(FindImpulseRange(pointers, 2, kRate, kRate).Begin, 0u);
}

constexpr uint32_t kBlockRate = 8000;  // 10 ms blocks of 80 samples, a 5 ms fade of 40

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
    const ImpulseRange range = FindImpulseRange(channels, 1, static_cast<uint32_t>(x.size()), kBlockRate);
    EXPECT_LE(range.Begin, 200u);
    EXPECT_GE(range.Begin + kBlockRate / 50, 200u);
    const uint32_t fade = kBlockRate / 200;
    EXPECT_GE(range.End, 984u + fade);
    EXPECT_LE(range.End, 984u + 2 * kBlockRate / 100);
}

// Whatever its sign, the largest magnitude ends at the impulse level.
TEST(ImpulseCleanup, TheLargestMagnitudeSetsTheLevelWhateverItsSign) {
    for (float sign : {1.0f, -1.0f}) {
        std::vector<float> x(800, 0.0f);
        x[10] = 100.0f * sign;
        x[11] = -500.0f * sign;
        x[12] = 50.0f * sign;
        float* channels[1] = {x.data()};
        FinishImpulse(channels, 1, ImpulseRange{0, 800}, kBlockRate);
        EXPECT_FLOAT_EQ(x[11], -kImpulsePeakLevel * sign);
        EXPECT_FLOAT_EQ(x[10], kImpulsePeakLevel * sign / 5);
        EXPECT_FLOAT_EQ(x[12], kImpulsePeakLevel * sign / 10);
    }
}

}  // namespace
