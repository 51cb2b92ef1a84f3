#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The impulse h[0] = 10000, normalised to a unit delta: the wet signal is
// the input times the wet gain.
const Channel kDelta = {10000.0f, 0.0f, 0.0f, 0.0f};

struct Rig {
    ScratchFolder scratch;
    TestEngine engine;

    void Start(const std::string& impulse, uint16_t channels, uint32_t rate, int quality, int dry, int wet,
               bool pcm16 = false) {
        engine.SetImpulseFile(impulse.c_str());
        engine.SetQuality(quality);
        engine.SetDryLevel(dry);
        engine.SetWetLevel(wet);
        const WAVEFORMATEX f = StreamFormat(channels, rate, pcm16);
        ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);
    }
};

struct AccuracyCase {
    uint16_t streamChannels;
    bool stereoImpulse;
};

class Accuracy : public ::testing::TestWithParam<AccuracyCase> {};

// At quality 5 the wet output is the direct convolution with the impulse
// normalised to unit energy (the louder channel deciding), times the wet gain.
TEST_P(Accuracy, FloatAndPcm16MatchTheDirectConvolution) {
    const AccuracyCase c = GetParam();
    const uint32_t ch = c.streamChannels;
    const Channel hl = RandomImpulse(700, 1);
    const Channel hr = c.stereoImpulse ? RandomImpulse(700, 2, 30000.0f) : Channel{};
    const bool twoImpulses = c.stereoImpulse && ch == 2;
    const double e = twoImpulses ? std::max(Norm(hl), Norm(hr)) : Norm(hl);
    const int wet = -60;
    const double scale = LevelGain(wet) / e;

    for (bool pcm16 : {false, true}) {
        SCOPED_TRACE(pcm16 ? "16-bit" : "float");
        Rig rig;
        const std::string path = WriteImpulse(rig.scratch.Path("h.wav"), hl, hr, 44100);
        rig.Start(path, c.streamChannels, 44100, 5, -800, wet, pcm16);
        ASSERT_EQ(rig.engine.Layout().FftSize, 2048u);

        const std::vector<float> x = RandomSignal(5000 * ch, 7, pcm16 ? 8000.0f : 1.0f, pcm16);
        std::vector<float> y;
        if (pcm16) {
            const std::vector<int16_t> x16(x.begin(), x.end());
            const std::vector<int16_t> y16 = Stream16(rig.engine, x16, ch, 777, 1500);
            y.assign(y16.begin(), y16.end());
        } else {
            y = Stream(rig.engine, x, ch, 777, 1500);
        }
        ASSERT_EQ(y.size(), (5000u + 700u) * ch) << "input plus the impulse's tail";

        for (uint32_t k = 0; k < ch; ++k) {
            const std::vector<double> want = Convolve(ChannelOf(x, ch, k), twoImpulses && k == 1 ? hr : hl, scale);
            const std::vector<double> got = ChannelOf(y, ch, k);
            if (pcm16) {
                double worst = 0.0;
                for (size_t i = 0; i < want.size(); ++i) {
                    worst = std::max(worst, std::abs(got[i] - want[i]));
                }
                EXPECT_LT(worst, 1.001) << "within the truncation of the output";
            } else {
                EXPECT_LT(RelativeErrorDb(got, want), -100.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StreamsAndImpulses, Accuracy,
                         ::testing::Values(AccuracyCase{1, false}, AccuracyCase{1, true}, AccuracyCase{2, false},
                                           AccuracyCase{2, true}));

TEST(BlockConvolution, ResponseDelayInBothDirections) {
    // 8000 Hz, 1000 tenths of a ms: 800 positions.
    const struct {
        int delay;
        int dry;
        int wetShift, dryShift;
    } cases[] = {{1000, -800, 800, 0}, {1000, 0, 800, 0}, {-1000, 0, 0, 800}, {-1000, -800, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        SCOPED_TRACE(c.dry);
        Rig rig;
        rig.engine.SetResponseDelay(c.delay);
        rig.Start(WriteImpulse(rig.scratch.Path("d.wav"), kDelta, {}, 8000), 1, 8000, 5, c.dry, 0);
        EXPECT_EQ(rig.engine.Layout().DelayFrames, 800u);
        EXPECT_EQ(rig.engine.Layout().WetDelayed, c.delay > 0);
        const std::vector<float> x = RandomSignal(3000, 3);
        const std::vector<float> y = Stream(rig.engine, x, 1, 500, 700);
        for (size_t k = 0; k < x.size(); ++k) {
            double want = k >= size_t(c.wetShift) ? x[k - c.wetShift] : 0.0;
            if (c.dry == 0 && k >= size_t(c.dryShift)) {
                want += x[k - c.dryShift];
            }
            ASSERT_NEAR(y[k], want, 1e-5) << k;
        }
    }
}

TEST(BlockConvolution, WidthMixesTheWetChannels) {
    for (int width : {0, 25, 50, 100}) {
        for (int dry : {-800, 0}) {
            SCOPED_TRACE(width);
            SCOPED_TRACE(dry);
            Rig rig;
            rig.engine.SetResponseWidth(width);
            rig.Start(WriteImpulse(rig.scratch.Path("w.wav"), kDelta, {}, 8000), 2, 8000, 5, dry, 0);
            const double c = 1.0 - width / 50.0;
            const std::vector<float> x = RandomSignal(2 * 300, 4);
            const std::vector<float> y = Stream(rig.engine, x, 2);
            for (size_t k = 0; k < 300; ++k) {
                const double l = x[2 * k], r = x[2 * k + 1];
                const double dl = dry == 0 ? l : 0.0, dr = dry == 0 ? r : 0.0;
                ASSERT_NEAR(y[2 * k], l + c * r + dl, 1e-5) << k;
                ASSERT_NEAR(y[2 * k + 1], r + c * l + dr, 1e-5) << k;
            }
        }
    }
}

TEST(BlockConvolution, LevelsAtTheFloorSwitchTheSignalsOff) {
    const struct {
        int dry, wet;
        bool silent;
    } cases[] = {{-800, -800, true}, {0, -800, false}};
    for (const auto& c : cases) {
        Rig rig;
        rig.Start(WriteImpulse(rig.scratch.Path("l.wav"), RandomImpulse(100, 5), {}, 8000), 2, 8000, 5, c.dry, c.wet);
        const std::vector<float> x = RandomSignal(2 * 1000, 6);
        const std::vector<float> y = Stream(rig.engine, x, 2);
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(y[i], c.silent ? 0.0f : x[i]) << i;
        }
    }
}

// Quality 1 mixes a stereo stream to one wet channel at the halved rate,
// held for two frames, while the dry signal keeps both channels at full rate.
TEST(BlockConvolution, MonoMixAtQualityOne) {
    Rig rig;
    rig.Start(WriteImpulse(rig.scratch.Path("m.wav"), kDelta, {}, 8000), 2, 16000, 1, 0, 0);
    ASSERT_TRUE(rig.engine.Layout().MonoMix);
    ASSERT_FALSE(rig.engine.Layout().StereoProcessing);
    const std::vector<float> x = RandomSignal(2 * 400, 8);
    const std::vector<float> y = Stream(rig.engine, x, 2, 77, 50);
    for (size_t f = 0; f < 400; ++f) {
        const size_t pair = f & ~size_t(1);
        const double wet = (x[2 * pair] + x[2 * pair + 1]) * 0.5;
        ASSERT_NEAR(y[2 * f], wet + x[2 * f], 1e-5) << f;
        ASSERT_NEAR(y[2 * f + 1], wet + x[2 * f + 1], 1e-5) << f;
    }
}

// Positions collected while the dry signal was off carry no dry signal when
// it is switched on again before their block is out.
TEST(BlockConvolution, DrySwitchedOnMidBlockStartsSilent) {
    Rig rig;
    rig.Start(WriteImpulse(rig.scratch.Path("s.wav"), kDelta, {}, 8000), 1, 8000, 5, 0, 0);
    ASSERT_EQ(rig.engine.Layout().BlockSize, 8u);
    const std::vector<float> x = RandomSignal(24, 13);
    auto run = [&](size_t from, size_t count) {
        return Stream(rig.engine, std::vector<float>(x.begin() + from, x.begin() + from + count), 1, 64, 64, false);
    };
    std::vector<float> y = run(0, 16);
    rig.engine.SetDryLevel(-800);
    const std::vector<float> off = run(16, 4);
    EXPECT_TRUE(off.empty());
    rig.engine.SetDryLevel(0);
    const std::vector<float> on = run(20, 4);
    y.insert(y.end(), on.begin(), on.end());
    ASSERT_EQ(y.size(), 24u);
    for (size_t k = 0; k < 24; ++k) {
        const double dry = k < 16 || k >= 20 ? x[k] : 0.0;
        ASSERT_NEAR(y[k], x[k] + dry, 1e-5) << k;
    }
}

// At the halved rate the wet path reads every other frame: an odd buffer is
// used up without the dry signal, while with it frames go in pairs and the
// last one waits for the next call, unless it is alone.
TEST(BlockConvolution, OddBuffersAtTheHalvedRate) {
    const struct {
        uint32_t offered;
        int dry;
        uint32_t consumed;
    } rows[] = {{1, -800, 1}, {1, 0, 1}, {3, -800, 3}, {3, 0, 2}};
    for (int quality : {1, 2, 3}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << r.offered << " frames, dry " << r.dry);
            Rig rig;
            rig.Start(WriteImpulse(rig.scratch.Path("a.wav"), kDelta, {}, 8000), 2, 16000, quality, r.dry, 0);
            const float in[6] = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f};
            float out[64];
            uint32_t inFrames = r.offered, outFrames = 32;
            EXPECT_EQ(rig.engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), S_OK);
            EXPECT_EQ(inFrames, r.consumed);
        }
    }
}

// A 1000-frame impulse at quality 5: N = 2048, B = 1024.
TEST(BlockConvolution, AFullOutputBufferKeepsTheBlockPending) {
    const Channel h = RandomImpulse(1000, 9);
    const std::vector<float> x = RandomSignal(5000, 10);
    // Dry and wet at 0 dB: the input plus its convolution with the impulse
    // at unit energy.
    std::vector<double> reference = Convolve(ChannelOf(x, 1, 0), h, 1.0 / Norm(h));
    for (size_t i = 0; i < x.size(); ++i) {
        reference[i] += x[i];
    }

    Rig rig;
    rig.Start(WriteImpulse(rig.scratch.Path("p.wav"), h, {}, 44100), 1, 44100, 5, 0, 0);
    std::vector<float> out(3000);
    std::vector<float> got;
    auto call = [&](size_t from, uint32_t offer, uint32_t room, uint32_t wantIn, uint32_t wantOut) {
        uint32_t inFrames = offer, outFrames = room;
        EXPECT_EQ(rig.engine.ProcessBlock(ProcessContinuous, offer ? x.data() + from : nullptr, &inFrames, out.data(),
                                          &outFrames),
                  S_OK);
        EXPECT_EQ(inFrames, wantIn);
        EXPECT_EQ(outFrames, wantOut);
        got.insert(got.end(), out.begin(), out.begin() + outFrames);
    };
    call(0, 1023, 3000, 1023, 0);        // collecting only
    call(1023, 1, 100, 1, 100);          // completes the block, room for 100
    call(1024, 0, 3000, 0, 924);         // the rest of the pending block first
    call(1024, 3000, 1500, 2048, 1500);  // two blocks, the second one partly out
    call(3072, 1928, 3000, 1928, 548 + 1024);
    ASSERT_EQ(got.size(), 4096u);
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], reference[i], 1e-5) << i;
    }
}

TEST(BlockConvolution, DrainLengths) {
    const struct {
        uint32_t fed;
        uint32_t drained;
    } cases[] = {{1024 + 300, 1300}, {1024, 1000}, {0, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fed);
        Rig rig;
        rig.Start(WriteImpulse(rig.scratch.Path("t.wav"), RandomImpulse(1000, 11), {}, 44100), 1, 44100, 5, -800, 0);
        const std::vector<float> x = RandomSignal(c.fed, 12);
        std::vector<float> out(4096);
        uint32_t inFrames = c.fed, outFrames = 4096;
        if (c.fed > 0) {
            ASSERT_EQ(rig.engine.ProcessBlock(ProcessContinuous, x.data(), &inFrames, out.data(), &outFrames), S_OK);
            EXPECT_EQ(outFrames, 1024u);
        }
        inFrames = 0;
        outFrames = 4096;
        EXPECT_EQ(rig.engine.ProcessBlock(ProcessDrain, nullptr, &inFrames, out.data(), &outFrames), S_OK);
        EXPECT_EQ(outFrames, c.drained);
        outFrames = 4096;
        EXPECT_EQ(rig.engine.ProcessBlock(ProcessDrain, nullptr, nullptr, out.data(), &outFrames), S_FALSE);
        EXPECT_EQ(outFrames, 0u);
    }
}

// The drain runs until the delayed signal is out: the output is the input
// plus the longer of the wet tail after its delay and the dry signal after
// its delay. 8000 Hz, a 0.1 s impulse (800 frames), 1 s of input; 500 ms are
// 4000 frames, 50 ms 400 frames.
TEST(BlockConvolution, DrainCarriesTheDelayedSignalOut) {
    const size_t kIn = 8000, kL = 800;
    const struct {
        int delay;  // tenths of a ms
        int dry, wet, quality;
        size_t frames;  // expected output length
        size_t wetShift, dryShift;
    } cases[] = {
        {5000, -800, 0, 5, kIn + kL + 4000, 4000, 0},  // the wet tail 500 ms late
        {5000, 0, 0, 5, kIn + kL + 4000, 4000, 0},
        {-5000, 0, -800, 5, kIn + 4000, 0, 4000},  // the dry signal 500 ms late, past the tail
        {-5000, 0, 0, 5, kIn + 4000, 0, 4000},
        {-500, 0, 0, 5, kIn + kL, 0, 400},         // the dry signal ends inside the tail
        {-5000, -800, 0, 5, kIn + kL, 0, 0},       // dry off: nothing is delayed
        {-5000, 0, -800, 2, kIn + 4000, 0, 4000},  // halved rate: the dry signal keeps every frame
    };
    const Channel h = RandomImpulse(kL, 31);
    const std::vector<float> x = RandomSignal(kIn, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " dry " << c.dry << " wet " << c.wet << " quality "
                                        << c.quality);
        Rig rig;
        rig.engine.SetResponseDelay(c.delay);
        rig.Start(WriteImpulse(rig.scratch.Path("h.wav"), h, {}, 8000), 1, 8000, c.quality, c.dry, c.wet);
        const std::vector<float> y = Stream(rig.engine, x, 1, 500, 700);
        ASSERT_EQ(y.size(), c.frames);
        std::vector<double> want(c.frames, 0.0);
        if (c.wet == 0) {
            const std::vector<double> wet = Convolve(ChannelOf(x, 1, 0), h, 1.0 / Norm(h));
            for (size_t k = 0; k < wet.size(); ++k)
                want[k + c.wetShift] += wet[k];
        }
        if (c.dry == 0) {
            for (size_t k = 0; k < kIn; ++k)
                want[k + c.dryShift] += x[k];
        }
        EXPECT_LT(RelativeErrorDb(ChannelOf(y, 1, 0), want), -90.0);
    }
}

TEST(BlockConvolution, Pcm16OutputIsTruncatedAndClamped) {
    Rig rig;
    // Dry gain 10^(56/200) = 1.9055.
    rig.Start(WriteImpulse(rig.scratch.Path("c.wav"), kDelta, {}, 8000), 1, 8000, 5, 56, -800, true);
    const struct {
        int16_t in, out;
    } cases[] = {{1, 1}, {-1, -1}, {10, 19}, {-10, -19}, {21000, 32767}, {-21000, -32768}, {0, 0}};
    std::vector<int16_t> x;
    for (const auto& c : cases) {
        x.push_back(c.in);
    }
    const std::vector<int16_t> y = Stream16(rig.engine, x, 1);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(y[i], cases[i].out) << cases[i].in;
    }
}

}  // namespace

namespace {

// A reset mid-stream leaves the engine as a new start would: a block half
// collected, a tail in the overlap, delayed and tone-filtered history, all
// gone, so the next stream comes out sample for sample as from a fresh
// engine, at the halved rate of quality 3 and the full rate of quality 5.
TEST(BlockConvolution, ResetStreamMatchesAFreshStart) {
    for (int quality : {3, 5}) {
        SCOPED_TRACE(quality);
        ScratchFolder scratch;
        const std::string impulse = WriteImpulse(scratch.Path("h.wav"), RandomImpulse(1500, 21), {}, 16000);
        auto start = [&](TestEngine& engine) {
            engine.SetImpulseFile(impulse.c_str());
            engine.SetQuality(quality);
            engine.SetDryLevel(-60);
            engine.SetResponseDelay(125);
            engine.SetLowShelfOn(1);
            engine.SetLowShelfGain(90);
            engine.SetHighShelfOn(1);
            engine.SetHighShelfGain(-60);
            const WAVEFORMATEX f = StreamFormat(2, 16000);
            ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);
        };
        const std::vector<float> before = RandomSignal(2 * 3001, 22);
        const std::vector<float> x = RandomSignal(2 * 5000, 23);

        TestEngine used;
        start(used);
        Stream(used, before, 2, 777, 900, false);
        used.ResetStream();
        TestEngine fresh;
        start(fresh);
        const std::vector<float> want = Stream(fresh, x, 2, 777, 900);
        const std::vector<float> got = Stream(used, x, 2, 777, 900);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "sample " << i;
        }
    }
}

}  // namespace
