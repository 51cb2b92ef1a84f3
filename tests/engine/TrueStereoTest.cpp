// Four-channel impulses convolved as true stereo, and impulses of other
// channel counts taken as a user expects.
#include "EngineTestSupport.h"
#include "soundfile/ImpulseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<float> Render(TestEngine& engine, int mode, const std::string& impulse, int quality, uint16_t channels,
                          const std::vector<float>& x) {
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(quality);
    EXPECT_EQ(engine.SetLatencyMode(mode), S_OK);
    const WAVEFORMATEX f = StreamFormat(channels, 44100);
    EXPECT_EQ(engine.StartEngine(&f, &f), S_OK);
    std::vector<float> y = Stream(engine, x, channels, 1000, 3000);
    engine.StopEngine();
    return y;
}

class TrueStereoLengths : public ::testing::TestWithParam<uint32_t> {};

// Out left = in left * LL + in right * RL, out right = in left * LR + in right
// * RR, the four normalised by the largest path's energy, then the width.
// Impulse lengths: the smallest transform (32), one the calling thread convolves
// alone and one it shares with the channel worker.
TEST_P(TrueStereoLengths, EveryModeMatchesTheDirectConvolutionOfTheFourPaths) {
    const uint32_t length = GetParam();
    ScratchFolder scratch;
    const std::vector<Channel> h = {RandomImpulse(length, 1), RandomImpulse(length, 2, 9000.0f),
                                    RandomImpulse(length, 3, 26000.0f), RandomImpulse(length, 4)};
    const std::string path = WriteImpulseChannels(scratch, "ts.wav", h, 44100);
    double norm = 0.0;
    for (const Channel& c : h) {
        norm = std::max(norm, Norm(c));
    }
    const int wet = -60;
    const double scale = LevelGain(wet) / norm;
    const double width = 1.0 - 20 / 50.0;
    const std::vector<float> x = RandomSignal(2 * 6000, 9);
    const std::vector<double> xl = ChannelOf(x, 2, 0), xr = ChannelOf(x, 2, 1);
    std::vector<double> wl = Convolve(xl, h[0], scale), wr = Convolve(xl, h[1], scale);
    const std::vector<double> fromRight[2] = {Convolve(xr, h[2], scale), Convolve(xr, h[3], scale)};
    for (size_t i = 0; i < wl.size(); ++i) {
        wl[i] += fromRight[0][i];
        wr[i] += fromRight[1][i];
    }
    for (int mode : {LatencyBlock, LatencyLow, LatencyZero}) {
        SCOPED_TRACE(mode);
        TestEngine engine;
        engine.SetDryLevel(-800);
        engine.SetWetLevel(wet);
        engine.SetResponseWidth(20);
        const std::vector<float> y = Render(engine, mode, path, 5, 2, x);
        EXPECT_TRUE(engine.Layout().TrueStereo);
        ASSERT_EQ(y.size() / 2, x.size() / 2 + length);  // the drain gives the impulse's length
        double peak = 0.0, worst = 0.0;
        for (size_t i = 0; i < wl.size(); ++i) {
            const double want[2] = {wl[i] + width * wr[i], wr[i] + width * wl[i]};
            for (int c = 0; c < 2; ++c) {
                peak = std::max(peak, std::fabs(want[c]));
                worst = std::max(worst, std::fabs(want[c] - y[2 * i + c]));
            }
        }
        EXPECT_LT(worst, 2e-6 * peak);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrueStereoLengths, ::testing::Values(4u, 700u, 3000u));

// Three or more than four channels: the first two as a stereo impulse. A
// mono stream, or one mixed to mono, hears a true-stereo impulse's left to
// left path, as it hears a stereo impulse's left channel.
TEST(TrueStereo, OtherChannelCountsAndMonoStreamsTakeTheExpectedChannels) {
    ScratchFolder scratch;
    std::vector<Channel> h;
    for (uint32_t k = 0; k < 6; ++k) {
        h.push_back(RandomImpulse(1500, 20 + k));
    }
    const std::string stereo = WriteImpulse(scratch.Path("2.wav"), h[0], h[1], 44100);
    const std::string leftOnly = WriteImpulse(scratch.Path("1.wav"), h[0], {}, 44100);
    const std::string three = WriteImpulseChannels(scratch, "3.wav", {h[0], h[1], h[2]}, 44100);
    const std::string four = WriteImpulseChannels(scratch, "4.wav", {h[0], h[1], h[2], h[3]}, 44100);
    const std::string six = WriteImpulseChannels(scratch, "6.wav", h, 44100);
    const std::vector<float> x2 = RandomSignal(2 * 5000, 3), x1 = RandomSignal(5000, 4);
    for (int mode : {LatencyBlock, LatencyLow}) {
        SCOPED_TRACE(mode);
        TestEngine engine;
        const std::vector<float> pair = Render(engine, mode, stereo, 5, 2, x2);
        EXPECT_TRUE(Render(engine, mode, three, 5, 2, x2) == pair);
        EXPECT_FALSE(engine.Layout().TrueStereo);
        EXPECT_TRUE(Render(engine, mode, six, 5, 2, x2) == pair);
        const std::vector<float> mono = Render(engine, mode, leftOnly, 5, 1, x1);
        EXPECT_TRUE(Render(engine, mode, four, 5, 1, x1) == mono);
        EXPECT_FALSE(engine.Layout().TrueStereo);
        const std::vector<float> mixed = Render(engine, mode, leftOnly, 1, 2, x2);
        EXPECT_TRUE(Render(engine, mode, four, 1, 2, x2) == mixed);
        // The true-stereo result is not the stereo one, and an impulse file
        // packaged from the WAVE file gives the same.
        const std::vector<float> trueStereo = Render(engine, mode, four, 5, 2, x2);
        EXPECT_TRUE(engine.Layout().TrueStereo);
        EXPECT_FALSE(trueStereo == pair);
        const std::string packaged = scratch.Path("4.wvi");
        ASSERT_EQ(PackageImpulse(four.c_str(), packaged.c_str()), 0);
        EXPECT_TRUE(Render(engine, mode, packaged, 5, 2, x2) == trueStereo);
    }
}

}  // namespace
