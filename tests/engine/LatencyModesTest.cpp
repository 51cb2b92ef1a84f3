// The low- and zero-latency modes against block mode: the same output
// frames at every quality, rate, channel layout, delay and tone, whatever
// the buffer sizes, and output that never trails the input by more than the
// latency the engine reports.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct ModeCase {
    int quality;
    uint32_t rate;
    uint16_t channels;
    bool stereoImpulse;
    int dry, delay;  // dry level, response delay in tenths of a millisecond
    bool envelope;
    bool shelves;
    uint32_t impulseFrames = 9000;
    bool trueStereo = false;
};

struct ModeRig {
    ScratchFolder scratch;
    TestEngine engine;
    std::string impulse;

    explicit ModeRig(const ModeCase& c) {
        const Channel hl = RandomImpulse(c.impulseFrames, 3);
        const Channel hr = c.stereoImpulse ? RandomImpulse(c.impulseFrames, 4, 25000.0f) : Channel{};
        if (c.trueStereo) {
            impulse = WriteImpulseChannels(
                scratch, "h.wav",
                {hl, RandomImpulse(c.impulseFrames, 5, 9000.0f), RandomImpulse(c.impulseFrames, 6, 12000.0f), hr},
                44100);
        } else {
            impulse = WriteImpulse(scratch.Path("h.wav"), hl, hr, 44100);
        }
        engine.SetImpulseFile(impulse.c_str());
        engine.SetQuality(c.quality);
        engine.SetDryLevel(c.dry);
        engine.SetWetLevel(-40);
        engine.SetResponseDelay(c.delay);
        engine.SetResponseWidth(c.stereoImpulse ? 30 : 50);
        if (c.envelope) {
            const EnvelopePoint points[3] = {{0, 100}, {400, 60}, {1000, 0}};
            engine.SetEnvelopePoints(points, 3);
            engine.SetDecayLimit(15);
            engine.SetApplyEnvelope(1);
        }
        if (c.shelves) {
            engine.SetLowShelfOn(1);
            engine.SetLowShelfGain(60);
            engine.SetHighShelfOn(1);
            engine.SetHighShelfGain(-90);
        }
    }

    std::vector<float> Render(int mode, const std::vector<float>& x, uint16_t channels, uint32_t rate, uint32_t chunk,
                              uint32_t room) {
        EXPECT_EQ(engine.SetLatencyMode(mode), S_OK);
        const WAVEFORMATEX f = StreamFormat(channels, rate);
        EXPECT_EQ(engine.StartEngine(&f, &f), S_OK);
        EXPECT_EQ(engine.Layout().Latency, mode);
        std::vector<float> y = Stream(engine, x, channels, chunk, room);
        engine.StopEngine();
        return y;
    }
};

double Peak(const std::vector<float>& y) {
    double peak = 0.0;
    for (float v : y) {
        peak = std::max(peak, double(std::fabs(v)));
    }
    return peak;
}

void ExpectSameOutput(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    const double peak = Peak(want);
    ASSERT_GT(peak, 0.0);
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const double e = std::fabs(double(got[i]) - want[i]);
        if (e > worst) {
            worst = e;
            at = i;
        }
    }
    EXPECT_LE(worst, 1e-6 * peak) << what << ": sample " << at << " of " << want.size();
}

class ModesMatchBlockMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModesMatchBlockMode, EveryOutputFrame) {
    const ModeCase c = GetParam();
    ModeRig rig(c);
    const std::vector<float> x = RandomSignal(size_t(c.rate / 2) * c.channels, 11);
    // Even chunks: with the dry signal off at the halved rate, a chunk's odd
    // last frame ends a pair in every mode, so where the chunks end decides
    // which frames the wet signal sees.
    const std::vector<float> block = rig.Render(LatencyBlock, x, c.channels, c.rate, 778, 4096);
    ExpectSameOutput(rig.Render(LatencyLow, x, c.channels, c.rate, 778, 4096), block, "low");
    ExpectSameOutput(rig.Render(LatencyZero, x, c.channels, c.rate, 778, 333), block, "zero");
    // Back to block mode after the others: the very same samples.
    const std::vector<float> again = rig.Render(LatencyBlock, x, c.channels, c.rate, 778, 4096);
    EXPECT_TRUE(again == block);
}

INSTANTIATE_TEST_SUITE_P(Table, ModesMatchBlockMode,
                         ::testing::Values(ModeCase{5, 44100, 2, true, -800, 0, false, false},
                                           ModeCase{5, 48000, 1, false, 0, 0, false, false},
                                           ModeCase{5, 44100, 2, false, -100, 250, false, true},
                                           ModeCase{5, 96000, 2, true, 0, -120, true, false},
                                           ModeCase{4, 44100, 2, true, -200, 0, false, true},
                                           ModeCase{3, 48000, 2, true, -800, 100, false, false},
                                           ModeCase{2, 44100, 1, false, -300, -50, true, false},
                                           ModeCase{1, 44100, 2, true, 0, 0, false, true},
                                           ModeCase{5, 22050, 2, true, -800, 0, false, false, 300},
                                           ModeCase{5, 44100, 1, false, -800, 0, false, false, 40},
                                           ModeCase{5, 44100, 2, true, -800, 0, false, false, 9000, true},
                                           ModeCase{5, 48000, 2, true, -100, 300, true, true, 9000, true},
                                           ModeCase{3, 44100, 2, true, 0, -60, false, false, 9000, true},
                                           ModeCase{1, 44100, 2, true, -800, 0, false, false, 9000, true},
                                           ModeCase{4, 48000, 1, true, -200, 0, false, false, 9000, true}));

// A click through buffers of many sizes: the output frames are block mode's,
// and after every call the frames written trail those read by at most the
// latency reported, a host that delays its output by that much never runs
// dry. Buffers of one frame at the halved rate are left out: a lone frame is
// dropped there in every mode.
TEST(LatencyModes, ClickThroughBuffersOfEverySizeNeverTrailsTheReportedLatency) {
    for (int quality : {5, 3}) {
        const ModeCase c{quality, 48000, 2, true, -100, 0, false, false};
        ModeRig rig(c);
        std::vector<float> x(2 * 20000, 0.0f);
        x[2 * 300] = 1.0f;
        x[2 * 301 + 1] = -0.5f;
        const std::vector<float> block = rig.Render(LatencyBlock, x, 2, 48000, 4096, 8192);
        const uint32_t d = quality == 3 ? 2 : 1;
        const uint32_t expected[3] = {rig.engine.Layout().BlockSize * d, 64, d - 1};
        for (int mode : {LatencyBlock, LatencyLow, LatencyZero}) {
            for (uint32_t buffer : {1u, 63u, 64u, 65u, 511u, 4096u}) {
                if (buffer == 1 && d == 2) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "quality " << quality << " mode " << mode << " buffer " << buffer);
                ASSERT_EQ(rig.engine.SetLatencyMode(mode), S_OK);
                const WAVEFORMATEX f = StreamFormat(2, 48000);
                ASSERT_EQ(rig.engine.StartEngine(&f, &f), S_OK);
                const uint32_t latency = rig.engine.LatencyFrames();
                EXPECT_EQ(latency, expected[mode]);
                std::vector<float> y;
                std::vector<float> room(2 * size_t(buffer + latency + 64));
                size_t read = 0;
                uint64_t worstLag = 0;
                while (read < x.size() / 2) {
                    uint32_t in = static_cast<uint32_t>(std::min<size_t>(buffer, x.size() / 2 - read));
                    uint32_t out = static_cast<uint32_t>(room.size() / 2);
                    ASSERT_EQ(rig.engine.ProcessBlock(ProcessContinuous, x.data() + 2 * read, &in, room.data(), &out),
                              S_OK);
                    read += in;
                    y.insert(y.end(), room.begin(), room.begin() + 2 * size_t(out));
                    worstLag = std::max<uint64_t>(worstLag, read - y.size() / 2);
                }
                EXPECT_LE(worstLag, latency);
                // One-frame buffers reach the latency less a frame: the
                // report is not larger than it must be.
                if (buffer == 1) {
                    EXPECT_EQ(worstLag + (mode == LatencyZero ? 0 : 1), latency);
                }
                for (;;) {
                    uint32_t out = static_cast<uint32_t>(room.size() / 2);
                    const HRESULT hr = rig.engine.ProcessBlock(ProcessDrain, nullptr, nullptr, room.data(), &out);
                    y.insert(y.end(), room.begin(), room.begin() + 2 * size_t(out));
                    if (hr != S_OK) {
                        break;
                    }
                }
                rig.engine.StopEngine();
                ExpectSameOutput(y, block, "click");
            }
        }
    }
}

// A flush between streams in the low-latency mode leaves no history: the
// stream after it is the first one's again.
TEST(LatencyModes, ResetStreamForgetsTheTail) {
    const ModeCase c{5, 44100, 2, true, -100, 40, false, true};
    ModeRig rig(c);
    const std::vector<float> x = RandomSignal(2 * 10000, 5);
    for (int mode : {LatencyLow, LatencyZero}) {
        ASSERT_EQ(rig.engine.SetLatencyMode(mode), S_OK);
        const WAVEFORMATEX f = StreamFormat(2, 44100);
        ASSERT_EQ(rig.engine.StartEngine(&f, &f), S_OK);
        const std::vector<float> first = Stream(rig.engine, x, 2, 500, 700, false);
        rig.engine.ResetStream();
        const std::vector<float> second = Stream(rig.engine, x, 2, 500, 700, false);
        EXPECT_TRUE(first == second) << "mode " << mode;
        rig.engine.StopEngine();
    }
}

TEST(LatencyModes, UnknownModeIsRefusedAndTheRequestKept) {
    TestEngine engine;
    EXPECT_EQ(engine.SetLatencyMode(LatencyLow), S_OK);
    EXPECT_EQ(engine.SetLatencyMode(3), E_INVALIDARG);
    EXPECT_EQ(engine.SetLatencyMode(-1), E_INVALIDARG);
    EXPECT_EQ(engine.RequestedLatencyMode(), LatencyLow);
    EXPECT_EQ(engine.LatencyFrames(), 64u);
}

}  // namespace
