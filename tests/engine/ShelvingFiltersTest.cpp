/*
 * Turns shelf settings into filter sections and compares their coefficients and output with closed
 * formulas, tabulated decibel figures and the double-precision shelves of shelfmodel. A test fills
 * a ShelfSettings, has DesignShelves compute the Low and High section pairs for a rate, then reads
 * the sections or filters buffers in place with RunShelves. Design has to come first, and the
 * sections carry their history from one run to the next, so tests that compare against a start
 * from rest design a new ShelvingFilters. Index 0 of each pair serves the left buffer and index 1
 * the right, and a null right buffer runs the left alone.
 */
#include "engine/ShelvingFilters.h"

#include "ShelfModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Gain is in tenths of a decibel, so 60 means 6 dB. The high shelf keeps its default fields, and
// tests that expect ShelfOff for it depend on those defaults.
ShelfSettings LowShelf(int freq, int gain) {
    ShelfSettings s;
    s.LowShelfOn = 1;
    s.LowShelfFreq = freq;
    s.LowShelfGain = gain;
    return s;
}

ShelfSettings HighShelf(int freq, int gain) {
    ShelfSettings s;
    s.HighShelfOn = 1;
    s.HighShelfFreq = freq;
    s.HighShelfGain = gain;
    return s;
}

// The tuning frequency f' and pole radius a section was designed with, read
// back from A2 = r^2 with r = exp(-pi f' / Q).
double PoleRadius(const ShelfSection& s) { return std::sqrt(s.A2); }
// Solves A2 = exp(-2 pi f' / Q) for f', so q must be the quality the section was designed with, or
// the result is scaled by the wrong factor. With A2 = 0.9865225 and q = 0.7 the logarithm is
// -0.013569, which gives 0.0015117.
double TuningOf(const ShelfSection& s, double q) { return -q * std::log(s.A2) / (2.0 * kPi); }

std::vector<float> Noise(int count, uint32_t seed) {
    std::vector<float> v(count);
    for (float& x : v) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same sequence on every run,
        // which the tests that compare two runs need. The signed division leaves whole numbers
        // from -32768 to 32767; seed 7 starts with 15648.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<int32_t>(seed) / 65536);
    }
    return v;
}

// Steady-state gain in dB of the designed filters for a sine at `hz`: one
// second of settling, then the RMS ratio over one second (a whole number of
// periods for any whole frequency).
double MeasureGainDb(const ShelfSettings& settings, int rate, int hz) {
    ShelvingFilters shelves;
    DesignShelves(shelves, settings, rate);
    std::vector<float> x(2 * rate);
    for (int i = 0; i < 2 * rate; ++i)
        x[i] = static_cast<float>(1000.0 * std::sin(2.0 * kPi * hz * i / rate));
    std::vector<float> y = x;
    // Runs in blocks of 1024, with the sections carrying their state between them. At 44100 Hz the
    // 88200 samples make 86 full blocks and a last one of 136.
    for (int pos = 0; pos < 2 * rate; pos += 1024)
        RunShelves(shelves, y.data() + pos, nullptr, std::min(1024, 2 * rate - pos));
    // Both sums cover only the second half, after the start-up transient has died down. As they
    // are sums of squares, 10 log10 of their ratio equals 20 log10 of the RMS ratio. A probe of 0
    // Hz would leave both at zero and give no number.
    double in = 0.0, out = 0.0;
    for (int i = rate; i < 2 * rate; ++i) {
        in += double(x[i]) * x[i];
        out += double(y[i]) * y[i];
    }
    return 10.0 * std::log10(out / in);
}

TEST(ShelvingFilters, LowBoostCoefficients) {
    ShelvingFilters shelves;
    DesignShelves(shelves, LowShelf(100, 60), 44100);
    const ShelfSection& s = shelves.Low[0];
    EXPECT_EQ(s.Kind, ShelfBoost);
    // A boost tunes at two thirds of the set frequency: 100 x 2 / 3 / 44100 = 0.0015117.
    EXPECT_NEAR(TuningOf(s, 0.7), 0.0015117, 0.5e-7);
    EXPECT_NEAR(PoleRadius(s), 0.9932384, 0.5e-7);
    EXPECT_NEAR(s.A1, 1.9863872, 0.5e-7);
    EXPECT_NEAR(s.A2, 0.9865225, 0.5e-7);
    EXPECT_NEAR(s.B0, 0.0001353, 0.5e-7);
    // A1 is stored as +2 r cos(2 pi f'), so the denominator at z = 1 is 1 - A1 + A2. Using that
    // value as B0 gives the low-pass unity gain at 0 Hz.
    EXPECT_DOUBLE_EQ(s.B0, 1.0 - s.A1 + s.A2);
    EXPECT_DOUBLE_EQ(s.GainDirect, 1.0);
    // The low shelf divides the decibels by 40, not 20: 10^(6/40) - 1 = 0.4125375, so a setting of
    // 6 dB lifts the lowest frequencies by about 3 dB.
    EXPECT_NEAR(s.GainFiltered, 0.4125375, 0.5e-7);
    EXPECT_EQ(shelves.High[0].Kind, ShelfOff);
}

TEST(ShelvingFilters, KindFollowsSwitchAndGainSign) {
    struct Case {
        ShelfSettings settings;
        int low, high;
    };
    // Switches on with the default gains of zero, against gains set with the switches off: either
    // condition alone must leave a shelf off.
    ShelfSettings bothOnZero;
    bothOnZero.LowShelfOn = bothOnZero.HighShelfOn = 1;
    ShelfSettings bothOffGain;
    bothOffGain.LowShelfGain = 60;
    bothOffGain.HighShelfGain = -60;
    // One tenth of a decibel either way is the smallest setting that is not zero, and it must
    // already select a cut or a boost.
    ShelfSettings mixed = LowShelf(300, -1);
    mixed.HighShelfOn = 1;
    mixed.HighShelfGain = 1;
    const Case cases[] = {
        {bothOnZero, ShelfOff, ShelfOff},
        {bothOffGain, ShelfOff, ShelfOff},
        {mixed, ShelfCut, ShelfBoost},
        {LowShelf(300, 150), ShelfBoost, ShelfOff},
        {HighShelf(3000, -150), ShelfOff, ShelfCut},
    };
    for (const Case& c : cases) {
        ShelvingFilters shelves;
        DesignShelves(shelves, c.settings, 44100);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(shelves.Low[ch].Kind, c.low);
            EXPECT_EQ(shelves.High[ch].Kind, c.high);
        }
    }
}

TEST(ShelvingFilters, ShelvesOffOrAtZeroLeaveTheSignalAlone) {
    ShelfSettings settings;
    settings.LowShelfOn = settings.HighShelfOn = 1;
    ShelvingFilters shelves;
    DesignShelves(shelves, settings, 44100);
    const std::vector<float> x = Noise(512, 7);
    std::vector<float> left = x, right = Noise(512, 8);
    const std::vector<float> rightIn = right;
    RunShelves(shelves, left.data(), right.data(), 512);
    // Compared without a tolerance: a shelf that is off must hand the samples through unchanged,
    // not merely close to the input.
    EXPECT_EQ(left, x);
    EXPECT_EQ(right, rightIn);
}

TEST(ShelvingFilters, FullCutsTakeTheWholeFilteredBranch) {
    ShelfSettings settings = LowShelf(200, -150);
    settings.HighShelfOn = 1;
    settings.HighShelfFreq = 5000;
    settings.HighShelfGain = -150;
    ShelvingFilters shelves;
    DesignShelves(shelves, settings, 44100);
    // At -15 dB the gain becomes exactly 0 instead of 10^(-15/40) = 0.42. The low cut weights its
    // two parts by G and 1 - G, giving 0 and 1, while the high shelf keeps the input whole and
    // weights its branch by G - 1 = -1.
    EXPECT_EQ(shelves.Low[0].GainDirect, 0.0);
    EXPECT_EQ(shelves.Low[0].GainFiltered, 1.0);
    EXPECT_EQ(shelves.High[0].GainDirect, 1.0);
    EXPECT_EQ(shelves.High[0].GainFiltered, -1.0);

    // Just short of the floor the cut is still a blend.
    DesignShelves(shelves, LowShelf(200, -149), 44100);
    // At -14.9 dB the formula applies again: G = 10^(-14.9/40), about 0.424 direct and 0.576
    // filtered, so the last tenth of a decibel is a jump and not a smooth end.
    EXPECT_NEAR(shelves.Low[0].GainDirect, std::pow(10.0, -14.9 / 40.0), 1e-15);
    EXPECT_NEAR(shelves.Low[0].GainFiltered, 1.0 - std::pow(10.0, -14.9 / 40.0), 1e-15);
}

TEST(ShelvingFilters, TuningFrequencyLimits) {
    struct Case {
        const char* what;
        ShelfSettings settings;
        int rate;
        bool low;
        double q;
        double tuning;
    };
    // The floor of 0.0003 is 13.23 Hz at 44100 Hz. A low boost at 20 Hz tunes at 13.33 Hz and just
    // clears it, while a low cut tunes at 9.09 Hz and is raised. At the 500 Hz break the cut's
    // tuning drops from about 227 Hz to 151.5 Hz. The high cut at 20000 Hz is first held at 0.49
    // and then multiplied by 0.984, giving 0.482.
    const Case cases[] = {
        {"low boost at 20 Hz stays just above the floor", LowShelf(20, 30), 44100, true, 0.7, 20.0 * 2 / 3 / 44100},
        {"low cut at 20 Hz is raised to the floor", LowShelf(20, -30), 44100, true, 0.1, 0.0003},
        {"low cut below 500 Hz tunes at 5/11", LowShelf(400, -30), 44100, true, 0.1, 400.0 * 5 / 11 / 44100},
        {"low cut from 500 Hz tunes at 10/33", LowShelf(500, -30), 44100, true, 0.1, 500.0 * 10 / 33 / 44100},
        {"high boost above the rate's half is held at 0.49", HighShelf(20000, 60), 22050, false, 0.7, 0.49},
        {"high cut above the rate's half tunes near 0.482", HighShelf(20000, -60), 22050, false, 0.3,
         0.49 * (0.4 + 1.6 * (0.49 - 0.125))},
        {"high cut below an eighth of the rate tunes at 0.4 f", HighShelf(2000, -60), 44100, false, 0.3,
         0.4 * 2000 / 44100},
        {"high cut at 20 Hz is raised to the floor", HighShelf(20, -60), 44100, false, 0.3, 0.0003},
        {"a negative frequency from a preset is held at the floor", HighShelf(-100, 60), 44100, false, 0.7, 0.0003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShelvingFilters shelves;
        DesignShelves(shelves, c.settings, c.rate);
        const ShelfSection& s = c.low ? shelves.Low[0] : shelves.High[0];
        EXPECT_NEAR(TuningOf(s, c.q), c.tuning, 1e-9);
        // Checked apart from the tuning, which is worked out from A2 alone and so says nothing
        // about the other coefficients.
        EXPECT_TRUE(std::isfinite(s.A1) && std::isfinite(s.A2) && std::isfinite(s.B0) && std::isfinite(s.K));
    }
}

// A low boost tuned far above half the processing rate (15 kHz at 11025 Hz:
// 2/3 of the frequency is 0.907 of the rate) is the section tuned at 0.49:
// the two-pole low-pass with its poles at radius e^(-pi f / Q) and angle
// 2 pi f, normalised to unity gain at zero frequency, computed here from
// that definition.
TEST(ShelvingFilters, LowBoostAboveTheRatesHalfIsTheSectionAt049) {
    const double f = 0.49, q = 0.7;
    // Unlimited, a tuning of 0.907 would put the conjugate poles at the angles of 0.093, because
    // angles wrap after a full turn, and the shelf would act at a far lower frequency. At 0.49 the
    // radius is about 0.111 and a1 is negative, near -0.221, so B0 comes to about 1.234.
    const double r = std::exp(-kPi * f / q);
    const double a1 = 2 * r * std::cos(2 * kPi * f), a2 = r * r;
    ShelvingFilters shelves;
    DesignShelves(shelves, LowShelf(15000, 60), 11025);
    const ShelfSection& s = shelves.Low[0];
    EXPECT_EQ(s.Kind, ShelfBoost);
    EXPECT_NEAR(s.A1, a1, 1e-9);
    EXPECT_NEAR(s.A2, a2, 1e-9);
    EXPECT_NEAR(s.B0, 1 - a1 + a2, 1e-9);
    EXPECT_NEAR(s.GainFiltered, std::pow(10.0, 6.0 / 40) - 1, 1e-12);
}

TEST(ShelvingFilters, HighShelfCorrectionInterpolatesInDb) {
    // One table step, 1 kHz at 44100 Hz, in cycles per sample.
    const double s = 1000.0 / 44100.0;
    struct Case {
        double f, db;
    };
    // Multiplying a frequency by 44.1 gives its position in table steps. The ceiling of 0.49 lies
    // at 21.609, which is 7.609 steps past the point at 14, and at -1 dB a step that makes -19.609
    // dB. An input of 0.9 is held at the same ceiling, and 0.0 is raised to 0.0003, or -0.013 dB.
    const Case cases[] = {
        {0.5 * s, -0.5},
        {5.0 * s, -5.0},
        {5.5 * s, -5.0},    // flat segment
        {13.5 * s, -12.0},  // flat segment
        {14.5 * s, -12.5},
        {0.49, -12.0 - (0.49 - 14.0 * s) * 44.1},  // last segment extended, about -19.6 dB
        {0.9, -12.0 - (0.49 - 14.0 * s) * 44.1},
        {0.0, -0.0003 * 44.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        // The interpolation is linear in decibels, not in amplitude. Half a step must give -0.5
        // dB; averaging the amplitudes 1 and 0.891 would give -0.486 dB and fail.
        EXPECT_NEAR(20.0 * std::log10(HighShelfCorrectionGain(c.f)), c.db, 1e-9);
    }
    EXPECT_NEAR(20.0 * std::log10(HighShelfCorrectionGain(0.49)), -19.609, 1e-3);

    // The design takes K at its tuning frequency: 5000 Hz boosted tunes at
    // five table steps (-5 dB), 2000 Hz cut at 0.4 x 2000 Hz (-0.8 dB).
    ShelvingFilters shelves;
    DesignShelves(shelves, HighShelf(5000, 60), 44100);
    EXPECT_NEAR(shelves.High[0].K, std::pow(10.0, -5.0 / 20), 1e-12);
    DesignShelves(shelves, HighShelf(2000, -60), 44100);
    EXPECT_NEAR(shelves.High[0].K, std::pow(10.0, -0.8 / 20), 1e-12);
}

TEST(ShelvingFilters, SineResponseOfEachTuning) {
    struct Case {
        const char* what;
        ShelfSettings settings;
        int hz;
        double db;
    };
    // The low shelf reaches about half its set decibels at 20 Hz, the high boost nearly all of
    // them at 20 kHz. Both cuts rise slightly above 0 dB beyond their band, as in the 0.250 dB at
    // 1000 Hz, so a small positive figure for a cut is expected.
    const Case cases[] = {
        {"low +6 dB at 100 Hz lifts the low band by 3 dB", LowShelf(100, 60), 20, 2.969},
        {"low +6 dB at 100 Hz", LowShelf(100, 60), 100, -0.440},
        {"low +6 dB at 100 Hz", LowShelf(100, 60), 5000, -0.001},
        {"low -6 dB at 200 Hz lowers the low band by 3 dB", LowShelf(200, -60), 20, -2.977},
        {"low -6 dB at 200 Hz", LowShelf(200, -60), 1000, 0.250},
        {"low -6 dB at 200 Hz", LowShelf(200, -60), 10000, 0.000},
        {"low -15 dB removes the low-passed part", LowShelf(200, -150), 20, -21.758},
        {"low -15 dB at 200 Hz", LowShelf(200, -150), 100, -8.077},
        {"low -15 dB at 200 Hz", LowShelf(200, -150), 10000, 0.002},
        {"high +6 dB at 5 kHz", HighShelf(5000, 60), 100, -0.002},
        {"high +6 dB at 5 kHz", HighShelf(5000, 60), 10000, 5.457},
        {"high +6 dB at 5 kHz lifts the top by 6 dB", HighShelf(5000, 60), 20000, 5.954},
        {"high -6 dB at 5 kHz", HighShelf(5000, -60), 100, 0.004},
        {"high -6 dB at 5 kHz", HighShelf(5000, -60), 20000, -8.174},
        {"high -15 dB at 5 kHz", HighShelf(5000, -150), 1000, 0.614},
        {"high -15 dB at 5 kHz", HighShelf(5000, -150), 20000, -12.290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", probe " << c.hz << " Hz");
        EXPECT_NEAR(MeasureGainDb(c.settings, 44100, c.hz), c.db, 0.01);
    }
}

TEST(ShelvingFilters, LowShelfFeedsHighShelf) {
    ShelfSettings both = LowShelf(100, 60);
    both.HighShelfOn = 1;
    both.HighShelfFreq = 5000;
    both.HighShelfGain = 60;
    // In series the decibels add. At 20 Hz and 20 kHz one shelf is practically flat, so the
    // other's own figure must return; at 100 Hz the sum is -0.442 dB.
    EXPECT_NEAR(MeasureGainDb(both, 44100, 20), 2.969, 0.01);
    EXPECT_NEAR(MeasureGainDb(both, 44100, 20000), 5.954, 0.01);
    EXPECT_NEAR(MeasureGainDb(both, 44100, 100), -0.440 - 0.002, 0.01);
}

TEST(ShelvingFilters, OutputStaysFiniteAtEveryFrequency) {
    struct Shelf {
        int freq, gain;
    };
    const Shelf lows[] = {{20, 150}, {20, -150}, {15000, 150}, {15000, -150}};
    const Shelf highs[] = {{20, 150}, {20, -150}, {20000, 150}, {20000, -150}};
    for (int rate : {8000, 22050, 44100}) {
        for (const Shelf& lo : lows) {
            for (const Shelf& hi : highs) {
                // The fields are filled by position: switch, frequency and gain of the low shelf,
                // then the same for the high. Reordering the struct would change what is tested.
                ShelfSettings settings{1, lo.freq, lo.gain, 1, hi.freq, hi.gain};
                ShelvingFilters shelves;
                DesignShelves(shelves, settings, rate);
                // Probes 25 frequencies from 0.01 to 0.49 cycles per sample; the bound of 0.4901
                // absorbs the rounding of the repeated addition. The design stays outside the
                // loop, so each probe starts from the state the last one left, and growth would
                // build up.
                for (double f = 0.01; f <= 0.4901; f += 0.02) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz, shelves " << lo.freq << "/" << lo.gain << " "
                                                    << hi.freq << "/" << hi.gain << ", sine at " << f);
                    std::vector<float> x(4096);
                    for (int i = 0; i < 4096; ++i)
                        x[i] = static_cast<float>(32767.0 * std::sin(2.0 * kPi * f * i));
                    RunShelves(shelves, x.data(), nullptr, 4096);
                    float peak = 0.0f;
                    for (float v : x) {
                        ASSERT_TRUE(std::isfinite(v));
                        peak = std::max(peak, std::fabs(v));
                    }
                    // A bound of 40 dB over full scale catches runaway output, start-up transients
                    // included. It does not test accuracy.
                    EXPECT_LT(peak, 32767.0f * 100.0f);
                }
            }
        }
    }
}

// Every tuning of both shelves, at the frequency limits and on both sides of
// each break, against the shelves rebuilt from their textbook form.
TEST(ShelvingFilters, EveryTuningMatchesTheTextbookShelf) {
    struct Case {
        const char* what;
        int rate;
        shelfmodel::Shelf low, high;
    };
    // An empty brace leaves that shelf off. The pairs 499 and 500 Hz, and 3000 and 9000 Hz (0.068
    // and 0.204 of the rate), fall on either side of a tuning break. The high cut at 10 Hz is
    // raised to 0.0004, scaled by 0.4 to 0.00016, then raised again to 0.0003.
    const Case cases[] = {
        {"low boost", 44100, {1, 100, 60}, {}},
        {"low boost at 20 Hz, just above the lower limit", 44100, {1, 20, 150}, {}},
        {"low boost above half the rate, at the upper limit", 8000, {1, 15000, 90}, {}},
        {"low cut below the break, 5/11", 44100, {1, 200, -60}, {}},
        {"low cut just below the break", 44100, {1, 499, -60}, {}},
        {"low cut at the break", 44100, {1, 500, -60}, {}},
        {"low cut above the break, 10/33", 44100, {1, 2000, -60}, {}},
        {"low cut of -15 dB raised to the lower limit", 44100, {1, 20, -150}, {}},
        {"high boost", 44100, {}, {1, 5000, 60}},
        {"high boost at its upper limit", 22050, {}, {1, 20000, 150}},
        {"high cut below 0.125", 44100, {}, {1, 3000, -60}},
        {"high cut above 0.125", 44100, {}, {1, 9000, -90}},
        {"high cut of -15 dB at its upper limit", 22050, {}, {1, 20000, -150}},
        {"high cut at its lower limit", 44100, {}, {1, 10, -30}},
        {"both, the low feeding the high", 8000, {1, 400, 120}, {1, 2000, -90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShelvingFilters shelves;
        DesignShelves(shelves, {c.low.on, c.low.freq, c.low.gain, c.high.on, c.high.freq, c.high.gain}, c.rate);
        std::vector<float> x = Noise(4096, 7);
        // The copy has to be taken before RunShelves overwrites x in place.
        std::vector<double> want(x.begin(), x.end());
        RunShelves(shelves, x.data(), nullptr, 4096);
        shelfmodel::Filter(want, c.low, c.high, c.rate);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            // Adding 1 to the divisor makes the error absolute near zero and relative for large
            // samples: at 9999 the limit of 1e-5 allows a difference of 0.1.
            worst = std::max(worst, std::fabs(x[i] - want[i]) / (1.0 + std::fabs(want[i])));
        }
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(ShelvingFilters, NoProcessingRateMeansNoFiltering) {
    ShelfSettings settings = LowShelf(100, 60);
    settings.HighShelfOn = 1;
    settings.HighShelfGain = -60;
    ShelvingFilters shelves;
    // Both shelves are switched on with gains other than zero, so only the rate can turn them off.
    // Frequencies are taken relative to the rate, which has no meaning at zero.
    DesignShelves(shelves, settings, 0);
    EXPECT_EQ(shelves.Low[0].Kind, ShelfOff);
    EXPECT_EQ(shelves.High[0].Kind, ShelfOff);
}

TEST(ShelvingFilters, StateRunsOnAcrossBlocks) {
    ShelfSettings settings = LowShelf(300, -90);
    settings.HighShelfOn = 1;
    settings.HighShelfFreq = 4000;
    settings.HighShelfGain = 120;
    const std::vector<float> x = Noise(5000, 3);

    ShelvingFilters whole;
    DesignShelves(whole, settings, 48000);
    std::vector<float> once = x;
    RunShelves(whole, once.data(), nullptr, 5000);

    ShelvingFilters pieces;
    DesignShelves(pieces, settings, 48000);
    std::vector<float> blocks = x;
    int pos = 0;
    // The blocks hold 1, 4, 13, 40, 121, 364, 1093 and 3280 samples, then the remaining 84. State
    // lost or altered at a block's edge would break the exact match with the single run.
    for (int size = 1; pos < 5000; size = size * 3 + 1) {
        const int count = std::min(size, 5000 - pos);
        RunShelves(pieces, blocks.data() + pos, nullptr, count);
        pos += count;
    }
    EXPECT_EQ(blocks, once);
}

TEST(ShelvingFilters, ChannelsRunOnTheirOwnSections) {
    ShelfSettings settings = LowShelf(150, 100);
    settings.HighShelfOn = 1;
    settings.HighShelfGain = -100;
    const std::vector<float> a = Noise(3000, 11), b = Noise(3000, 12);

    ShelvingFilters stereo;
    DesignShelves(stereo, settings, 44100);
    std::vector<float> left = a, right = b;
    RunShelves(stereo, left.data(), right.data(), 3000);

    // Each channel is run again alone, through the left sections of a new design. Exact equality
    // shows that the stereo run mixes nothing between channels and that its right sections filter
    // just as the left ones do.
    for (const std::vector<float>* in : {&a, &b}) {
        ShelvingFilters mono;
        DesignShelves(mono, settings, 44100);
        std::vector<float> y = *in;
        RunShelves(mono, y.data(), nullptr, 3000);
        EXPECT_EQ(y, in == &a ? left : right);
        EXPECT_EQ(mono.Low[1].Y1, 0.0);  // no right buffer, right sections untouched
        EXPECT_EQ(mono.High[1].Y1, 0.0);
    }
}

TEST(ShelvingFilters, RedesignCopiesLeftToRightAndRestartsState) {
    ShelfSettings settings = LowShelf(120, 80);
    settings.HighShelfOn = 1;
    settings.HighShelfGain = 80;
    ShelvingFilters shelves;
    DesignShelves(shelves, settings, 44100);
    std::vector<float> left = Noise(1000, 5), right = Noise(1000, 6);
    RunShelves(shelves, left.data(), right.data(), 1000);
    // Without history left by the run, the zero checks after the redesign would prove nothing.
    ASSERT_NE(shelves.Low[0].Y1, 0.0);
    ASSERT_NE(shelves.High[1].Y2, 0.0);

    // Going from +8 dB to -4 dB changes the high shelf's kind, so the final check can tell the new
    // design from the old one.
    settings.HighShelfGain = -40;
    DesignShelves(shelves, settings, 44100);
    for (const ShelfSection* s : {&shelves.Low[0], &shelves.Low[1], &shelves.High[0], &shelves.High[1]}) {
        EXPECT_EQ(s->Y1, 0.0);
        EXPECT_EQ(s->Y2, 0.0);
    }
    // Each array decays to a pointer to its left section, so pair[1] is the right one.
    for (const ShelfSection* pair : {shelves.Low, shelves.High}) {
        EXPECT_EQ(pair[1].Kind, pair[0].Kind);
        EXPECT_EQ(pair[1].A1, pair[0].A1);
        EXPECT_EQ(pair[1].A2, pair[0].A2);
        EXPECT_EQ(pair[1].B0, pair[0].B0);
        EXPECT_EQ(pair[1].K, pair[0].K);
        EXPECT_EQ(pair[1].GainDirect, pair[0].GainDirect);
        EXPECT_EQ(pair[1].GainFiltered, pair[0].GainFiltered);
    }
    EXPECT_EQ(shelves.High[0].Kind, ShelfCut);
}

}  // namespace
