/*
 * Checks an in-place resampler of one or two channels against a slow reference that evaluates the
 * interpolation formula directly. A typical test fills a buffer with Noise, copies it, lets
 * ResampleImpulse overwrite it, then compares output l with Interpolate on the copy at
 * OutputPosition. The copy is essential because results land in the input's own buffer, which must
 * therefore hold the longer of the two lengths. Recorder logs the progress calls and can cancel a
 * run; the remaining tests cover the tail, the optional arguments and the refused ones.
 */
#include "soundfile/ImpulseResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The interpolator written out directly: sinc times the four-term
// Blackman-Harris window spanning +-5 input samples.
double WindowedSinc(double a) {
    a = std::fabs(a);
    if (a >= 5.0)
        return 0.0;
    // The formula below would be 0/0 here. The limit of the sinc is 1, and the window also peaks
    // at 0.35875 + 0.48829 + 0.14128 + 0.01168 = 1, so a position exactly on a sample returns that
    // sample unchanged.
    if (a == 0.0)
        return 1.0;
    // The phase runs from pi at the centre to 2 pi at a = 5, which covers the falling half of the
    // window; there it has dropped to 0.00006.
    const double theta = kPi + kPi * a / 5.0;
    const double w =
        0.35875 - 0.48829 * std::cos(theta) + 0.14128 * std::cos(2 * theta) - 0.01168 * std::cos(3 * theta);
    return std::sin(kPi * a) / (kPi * a) * w;
}

// The input interpolated at `pos` from 9 taps, samples outside 0..count-1
// counting as 0. The taps span 4 samples either side of the sample at or
// before pos when shrinking (the interpolator reads ahead), at or after pos
// when growing (it reads backwards).
double Interpolate(const std::vector<float>& x, int count, double pos, bool shrinking) {
    // The choice matters for fractional positions: at pos 2.5 shrinking uses taps -2..6 and
    // growing uses -1..7. The tap left out, 4.5 samples away, still has a small nonzero weight, so
    // the wrong centre gives a slightly different sum.
    const int centre = static_cast<int>(shrinking ? std::floor(pos) : std::ceil(pos));
    double y = 0.0;
    for (int k = centre - 4; k <= centre + 4; ++k)
        if (k >= 0 && k < count)
            y += x[k] * WindowedSinc(pos - k);
    return y;
}

// Where output l of a resampling from count to n samples lies on the input.
double OutputPosition(int count, int n, int l) {
    const double d = static_cast<double>(count) / n;
    // Shrinking pins output 0 to input 0, while growing pins the last output to the last input.
    // For 4 to 8, d is 0.5, so output 7 lies at 3 and output 0 at -0.5, before the first sample.
    return n < count ? d * l : d * (l + 1) - 1;
}

// Repeatable pseudo-random input: the first `count` entries are filled and the rest up to `size`
// stay 0, leaving room to grow in place. `size` must not be less than `count`.
std::vector<float> Noise(int count, int size, uint32_t seed) {
    std::vector<float> v(size, 0.0f);
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Integer division leaves whole numbers in -32768..32767, the scale behind the 32768 *
        // 1e-5 tolerance used below.
        v[i] = static_cast<float>(static_cast<int32_t>(seed) / 65536);
    }
    return v;
}

struct Recorder : ResampleProgress {
    std::vector<int> percents;
    int cancelAt = -1;  // call index that cancels

    bool Step(int percent) override {
        percents.push_back(percent);
        // False asks for cancellation. The index of the current call starts at 0, so the default
        // cancelAt of -1 never matches.
        return static_cast<int>(percents.size()) - 1 != cancelAt;
    }
};

TEST(ImpulseResampler, SameLengthChangesNothing) {
    std::vector<float> left = Noise(300, 300, 1), right = Noise(300, 300, 2);
    const std::vector<float> l0 = left, r0 = right;
    Recorder progress;
    EXPECT_EQ(ResampleImpulse(&progress, left.data(), right.data(), 300, 300), ResampleDone);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
    EXPECT_TRUE(progress.percents.empty());
}

TEST(ImpulseResampler, UnitImpulseShrunkToHalf) {
    std::vector<float> x(1000, 0.0f);
    x[0] = 1.0f;
    ASSERT_EQ(ResampleImpulse(nullptr, x.data(), nullptr, 1000, 500), ResampleDone);
    // Output l reads position 2 * l, a whole number of samples from the impulse, where the sinc is
    // zero except at l = 0.
    EXPECT_NEAR(x[0], 1.0f, 1e-6f);
    for (int i = 1; i < 500; ++i)
        EXPECT_NEAR(x[i], 0.0f, 1e-6f) << i;
    // Entries past the new length must be cleared, not left holding old input.
    for (int i = 500; i < 1000; ++i)
        EXPECT_EQ(x[i], 0.0f) << i;
}

TEST(ImpulseResampler, GrowingFourToEightEndsOnTheLastSample) {
    std::vector<float> x = {3.0f, -1.0f, 2.0f, 5.0f, 0, 0, 0, 0};
    const std::vector<float> in = x;
    ASSERT_EQ(ResampleImpulse(nullptr, x.data(), nullptr, 4, 8), ResampleDone);
    // Odd outputs fall on input samples; output 0 lies half-way between the
    // missing x[-1] (0) and x[0].
    EXPECT_NEAR(x[7], in[3], 1e-6f);
    EXPECT_NEAR(x[5], in[2], 1e-6f);
    EXPECT_NEAR(x[3], in[1], 1e-6f);
    EXPECT_NEAR(x[1], in[0], 1e-6f);
    EXPECT_NEAR(x[0], Interpolate(in, 4, -0.5, false), 1e-5);
}

TEST(ImpulseResampler, MatchesWindowedSincInterpolationBothWays) {
    struct Case {
        int count, n;
    };
    // Besides ordinary ratios these include inputs shorter than the 9 taps and zero lengths, which
    // are valid: 0 to 6 must give silence and 6 to 0 must clear the buffer.
    const Case cases[] = {{1000, 2177}, {2177, 1000}, {4, 8}, {9, 4}, {5, 1},       {1, 3},
                          {300, 301},   {301, 300},   {0, 6}, {6, 0}, {2000, 1000}, {1000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " -> " << c.n);
        const int size = std::max(c.count, c.n);
        std::vector<float> left = Noise(c.count, size, 21), right = Noise(c.count, size, 22);
        const std::vector<float> l0 = left, r0 = right;
        ASSERT_EQ(ResampleImpulse(nullptr, left.data(), right.data(), c.count, c.n), ResampleDone);
        for (int l = 0; l < c.n; ++l) {
            const double pos = OutputPosition(c.count, c.n, l);
            ASSERT_NEAR(left[l], Interpolate(l0, c.count, pos, c.n < c.count), 32768 * 1e-5) << l;
            ASSERT_NEAR(right[l], Interpolate(r0, c.count, pos, c.n < c.count), 32768 * 1e-5) << l;
        }
        for (int i = c.n; i < c.count; ++i) {
            ASSERT_EQ(left[i], 0.0f) << i;
            ASSERT_EQ(right[i], 0.0f) << i;
        }
    }
}

TEST(ImpulseResampler, ConstantStaysConstantAwayFromTheEnds) {
    struct Case {
        int count, n;
    };
    const Case cases[] = {{1000, 2000}, {1000, 2177}, {2177, 1000}, {1500, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " -> " << c.n);
        std::vector<float> x(std::max(c.count, c.n), 0.0f);
        std::fill(x.begin(), x.begin() + c.count, 1.0f);
        ASSERT_EQ(ResampleImpulse(nullptr, x.data(), nullptr, c.count, c.n), ResampleDone);
        for (int l = 0; l < c.n; ++l) {
            const double pos = OutputPosition(c.count, c.n, l);
            // Within these bounds all 9 taps fall inside the input: at pos 5 the lowest is 1, and
            // at count - 6 the highest is count - 2. Nearer the ends some may count as 0 and pull
            // the sum below the constant.
            if (pos >= 5 && pos <= c.count - 6) {
                // The truncated, windowed taps do not sum to exactly 1 at fractional positions,
                // hence the wider tolerance.
                ASSERT_NEAR(x[l], 1.0f, 0.0003f) << l;
            }
        }
    }
}

TEST(ImpulseResampler, WithoutRightOnlyLeftIsProcessed) {
    for (const int n : {700, 1300}) {
        SCOPED_TRACE(n);
        std::vector<float> mono = Noise(1000, 1300, 31);
        std::vector<float> left = mono, right = Noise(1000, 1300, 32);
        ASSERT_EQ(ResampleImpulse(nullptr, mono.data(), nullptr, 1000, n), ResampleDone);
        ASSERT_EQ(ResampleImpulse(nullptr, left.data(), right.data(), 1000, n), ResampleDone);
        // Exact equality over the whole buffer, so the left result may not depend on whether a
        // right channel is present, in either direction.
        EXPECT_EQ(mono, left);
    }
}

TEST(ImpulseResampler, ReportsProgressEvery2001Outputs) {
    struct Case {
        int count, n;
        std::vector<int> percents;
    };
    // Reports come at outputs 0, 2001, 4002 and so on, as whole percentages of n rounded down: for
    // n = 5000, 2001 gives 40 and 4002 gives 80.
    const Case cases[] = {
        {10000, 5000, {0, 40, 80}},
        {8002, 4002, {0, 50}},
        {4001, 8002, {0, 25, 50, 75}},
        {3, 2, {100}},  // the first look-ahead passes the end of a tiny input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " -> " << c.n);
        const int size = std::max(c.count, c.n);
        std::vector<float> quiet = Noise(c.count, size, 41);
        std::vector<float> watched = quiet;
        Recorder progress;
        ASSERT_EQ(ResampleImpulse(nullptr, quiet.data(), nullptr, c.count, c.n), ResampleDone);
        ASSERT_EQ(ResampleImpulse(&progress, watched.data(), nullptr, c.count, c.n), ResampleDone);
        EXPECT_EQ(progress.percents, c.percents);
        // Watching progress must not alter the samples.
        EXPECT_EQ(watched, quiet);
    }
}

TEST(ImpulseResampler, CancelStopsAtTheNextStep) {
    for (const int n : {5000, 20000}) {
        SCOPED_TRACE(n);
        std::vector<float> left = Noise(10000, 20000, 51), right = Noise(10000, 20000, 52);
        Recorder progress;
        // The first report passes and the second returns false; a third entry in percents would
        // mean work went on after the cancel.
        progress.cancelAt = 1;
        EXPECT_EQ(ResampleImpulse(&progress, left.data(), right.data(), 10000, n), ResampleCancelled);
        EXPECT_EQ(progress.percents.size(), 2u);
    }
}

TEST(ImpulseResampler, RefusesBadArguments) {
    std::vector<float> x = Noise(10, 10, 61);
    const std::vector<float> x0 = x;
    EXPECT_EQ(ResampleImpulse(nullptr, nullptr, nullptr, 10, 5), ResampleFailed);
    EXPECT_EQ(ResampleImpulse(nullptr, x.data(), nullptr, -1, 5), ResampleFailed);
    EXPECT_EQ(ResampleImpulse(nullptr, x.data(), nullptr, 10, -5), ResampleFailed);
    // A refused call must leave the buffer as it was.
    EXPECT_EQ(x, x0);
}

}  // namespace
