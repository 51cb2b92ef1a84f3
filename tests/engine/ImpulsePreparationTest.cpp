/*
 * Checks how the convolution engine turns an impulse file and its settings into a prepared
 * impulse, and what a stream then sounds like. Helper functions are tested directly with small
 * arrays; the other tests write a WAV file into a scratch folder, start an engine on it and
 * compare its layout, status reports or output with values worked out by hand. Settings are
 * applied before the engine starts, because starting it already runs the preparation. The later
 * tests change settings in mid-stream, where the next processing call has to pick the change up.
 */
#include "EngineTestSupport.h"
#include "ShelfModel.h"

#include "engine/ImpulsePreparation.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Records every status the engine reports.
class StatusEngine : public TestEngine {
public:
    // Passes the value on after recording it, so that GetStatus still answers as in the base
    // engine.
    HRESULT STDMETHODCALLTYPE SetStatus(int32_t value) override {
        seen.push_back(value);
        return TestEngine::SetStatus(value);
    }
    std::vector<int32_t> seen;
};

// The defaults leave only the wet signal: dry -800 is a gain of exactly 0 and wet 0 is a gain of
// 1. Quality 5 neither decimates nor cuts. Some tables below fill this by position, so {5, 1, 1}
// means quality, envelope and decay limit; reordering the fields would change those cases
// silently.
struct Settings {
    int quality = 5;
    int applyEnvelope = 0;
    int decayLimit = 140;
    int delay = 0;
    int dry = -800;
    int wet = 0;
};

// Input and output share one format. The result is returned unchecked, so each caller asserts it
// before reading the layout.
HRESULT Start(ConvoEngine& engine, const std::string& impulse, const Settings& s, uint16_t channels, uint32_t rate) {
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(s.quality);
    engine.SetApplyEnvelope(s.applyEnvelope);
    engine.SetDecayLimit(s.decayLimit);
    engine.SetResponseDelay(s.delay);
    engine.SetDryLevel(s.dry);
    engine.SetWetLevel(s.wet);
    const WAVEFORMATEX f = StreamFormat(channels, rate);
    return engine.StartEngine(&f, &f);
}

// The wet response of a mono stream to a unit impulse, at the stream rate.
std::vector<float> UnitResponse(ConvoEngine& engine, size_t frames) {
    std::vector<float> x(frames, 0.0f);
    x[0] = 1.0f;
    // The result can be longer than the input: a single input frame still yields the whole
    // response, since by default Stream also collects the tail.
    return Stream(engine, x, 1);
}

TEST(ImpulsePreparation, ProfilesAndGains) {
    // Qualities 1 and 2 differ only in the mono mix. The out-of-range values 0 and 9 get the same
    // profile as quality 5.
    const struct {
        int quality;
        uint32_t d, t;
        bool mono;
    } profiles[] = {{1, 2, 4, true},  {2, 2, 4, false}, {3, 2, 2, false}, {4, 1, 2, false},
                    {5, 1, 1, false}, {0, 1, 1, false}, {9, 1, 1, false}};
    for (const auto& p : profiles) {
        const QualityProfile q = ProfileForQuality(p.quality);
        EXPECT_EQ(q.Decimation, p.d) << p.quality;
        EXPECT_EQ(q.Truncation, p.t) << p.quality;
        EXPECT_EQ(q.MonoMix, p.mono) << p.quality;
    }
    // Levels are tenths of a decibel: 200 is 20 dB, a factor of 10. The scale does not run on to
    // its lower end: -799 still gives about 0.0001, while -800 is exactly 0.
    EXPECT_EQ(LevelToGain(0), 1.0f);
    EXPECT_FLOAT_EQ(LevelToGain(200), 10.0f);
    EXPECT_NEAR(LevelToGain(-799), 0.000101, 1e-6);
    EXPECT_EQ(LevelToGain(-800), 0.0f);
    // The size is the power of two that holds twice the impulse, so 1000 frames need 2000 and get
    // 2048. An empty impulse still gets the minimum of 16.
    EXPECT_EQ(TransformSize(0, 1, 1), 16u);
    EXPECT_EQ(TransformSize(1000, 1, 1), 2048u);
    // Delays count in tenths of a millisecond and keep their sign. For the second case, -5000 is
    // half a second, 24000 frames at 48000 Hz, and decimation by 2 leaves -12000.
    EXPECT_EQ(DelayPositions(44100, 1000, 1), 4410);
    EXPECT_EQ(DelayPositions(48000, -5000, 2), -12000);
    EXPECT_EQ(DelayPositions(44100, -1, 1), -4) << "truncated toward zero";
}

TEST(ImpulsePreparation, EnvelopeShapesOnTheWholeImpulsesTimeAxis) {
    // Point times are thousandths of the total length and gains are percentages. In the first case
    // the point at 250 falls on frame 250 * 20 / 1000 = 5. The last segment ends at the end of the
    // kept part whatever its point's time, so the gain drops from 0.5 at frame 5 towards 0 at
    // frame 10, not frame 20. Frames before the first point keep their value, and a single point
    // forms no segment, so even a gain of 0 changes nothing.
    const struct {
        const char* name;
        uint32_t kept, total;
        std::vector<EnvelopePoint> points;
        std::vector<float> gains;
    } cases[] = {
        {"segments",
         10,
         20,
         {{0, 100}, {250, 50}, {1000, 0}},
         {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}},
        {"late first point", 8, 8, {{500, 100}, {1000, 0}}, {1, 1, 1, 1, 1.0f, 0.75f, 0.5f, 0.25f}},
        {"one point", 4, 4, {{0, 0}}, {1, 1, 1, 1}},
        {"last point before the end: its segment runs to the end",
         8,
         8,
         {{0, 100}, {500, 0}},
         {1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f}},
        {"first point beyond the kept part", 4, 100, {{500, 0}, {1000, 0}}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The channels differ by a factor of 2, which shows that both get the same gains and
        // neither is written over the other.
        std::vector<float> left(c.kept, 1.0f), right(c.kept, 2.0f);
        ShapeEnvelope(left.data(), right.data(), c.kept, c.total, c.points.data(), int32_t(c.points.size()));
        for (uint32_t i = 0; i < c.kept; ++i) {
            EXPECT_NEAR(left[i], c.gains[i], 1e-6) << i;
            EXPECT_NEAR(right[i], 2 * c.gains[i], 1e-6) << i;
        }
    }
}

TEST(ImpulsePreparation, CutAndFadeKeepsBPositions) {
    std::vector<float> h(32, 1.0f);
    EXPECT_EQ(CutAndFade(h.data(), 32), 3u);  // 20 % of 16
    for (uint32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(h[i], 1.0f);
    }
    // The fade factor is (16 - k) / 3: the first faded position still has full gain and the last
    // keeps a third, because zero would only be reached at position 16. The upper half is then
    // cleared, which leaves the room a linear convolution needs.
    EXPECT_FLOAT_EQ(h[13], 1.0f);
    EXPECT_FLOAT_EQ(h[14], 2.0f / 3);
    EXPECT_FLOAT_EQ(h[15], 1.0f / 3);
    for (uint32_t i = 16; i < 32; ++i) {
        EXPECT_EQ(h[i], 0.0f);
    }
}

// Two seconds at 44100 Hz on a stereo 44100 Hz stream.
TEST(ImpulsePreparation, TwoSecondImpulseAtEveryQuality) {
    ScratchFolder scratch;
    const std::string path =
        WriteImpulse(scratch.Path("hall.wav"), RandomImpulse(88200, 1), RandomImpulse(88200, 2), 44100);
    // The size is worked out at the processing rate and then divided by the truncation. Quality 3
    // has 44100 frames, doubled to 88200, rounded up to 131072 and halved to 65536. Its fade is 20
    // % of the block of 32768, rounded down to 6553. Quality 5 cuts nothing and so has no fade.
    const struct {
        int quality;
        uint32_t n, fade, processingFrames;
        bool mono;
    } cases[] = {{5, 262144, 0, 88200, false},
                 {4, 131072, 13107, 88200, false},
                 {3, 65536, 6553, 44100, false},
                 {2, 32768, 3276, 44100, false},
                 {1, 32768, 3276, 44100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        StatusEngine engine;
        Settings s;
        s.quality = c.quality;
        ASSERT_EQ(Start(engine, path, s, 2, 44100), S_OK);
        const EngineLayout& l = engine.Layout();
        EXPECT_EQ(l.FftSize, c.n);
        EXPECT_EQ(l.BlockSize, c.n / 2);
        EXPECT_EQ(l.FadeLength, c.fade);
        // ImpulseFrames counts at the stream rate and stays the same at every quality; only the
        // quotient with the decimation is the processing length.
        EXPECT_EQ(l.ImpulseFrames, 88200u);
        EXPECT_EQ(l.ImpulseFrames / l.Decimation, c.processingFrames);
        EXPECT_EQ(l.MonoMix, c.mono);
        EXPECT_EQ(l.StereoImpulse, !c.mono);
        // The preparing status appears only when the file's rate differs from the processing rate.
        // Here both are 44100 Hz at qualities 4 and 5, while qualities 1 to 3 process at 22050 Hz.
        const bool resampled =
            std::find(engine.seen.begin(), engine.seen.end(), StatusPreparingImpulse) != engine.seen.end();
        EXPECT_EQ(resampled, c.processingFrames != 88200u);
        EXPECT_EQ(engine.seen.back(), StatusProcessing);
    }

    // The decay limit: 1.40 s keeps 61740 frames; 3 s keeps them all.
    for (int limit : {140, 300}) {
        TestEngine engine;
        Settings s;
        // The limit acts only together with the envelope: the runs above had the default limit of
        // 140 with the envelope off and kept all 88200 frames.
        s.applyEnvelope = 1;
        s.decayLimit = limit;
        ASSERT_EQ(Start(engine, path, s, 2, 44100), S_OK);
        EXPECT_EQ(engine.Layout().ImpulseKept, limit == 140 ? 61740u : 88200u);
        EXPECT_EQ(engine.Layout().ImpulseTruncated, limit == 140);
        EXPECT_EQ(engine.Layout().FftSize, limit == 140 ? 131072u : 262144u);
    }
}

TEST(ImpulsePreparation, StatusSequences) {
    ScratchFolder scratch;
    // Half the stream rate, so this impulse has to be resampled. That adds the 3 to its sequence,
    // which is absent when the rates match, as in the mid-stream test below.
    const std::string half = WriteImpulse(scratch.Path("half.wav"), RandomImpulse(100, 3), {}, 22050);
    const struct {
        std::string path;
        std::vector<int32_t> seen;
    } cases[] = {
        {half, {1, 5, 0, 1, 2, 1, 3, 1, 4}},
        {scratch.Path("missing.wav"), {1, 5, 0, 1, 6}},
    };
    for (const auto& c : cases) {
        StatusEngine engine;
        // A missing file is no error for the caller: the start succeeds and only the last status
        // tells of it.
        ASSERT_EQ(Start(engine, c.path, Settings{}, 1, 44100), S_OK);
        EXPECT_EQ(engine.seen, c.seen);
        // Cleared so that only the statuses reported by the stop itself are compared.
        engine.seen.clear();
        EXPECT_EQ(engine.StopEngine(), S_OK);
        EXPECT_EQ(engine.seen, (std::vector<int32_t>{5, 0}));
        EXPECT_EQ(engine.BufferBytes(), 0u);
    }
}

// 256 silent frames at the processing rate: L = 256 d at the stream rate.
TEST(ImpulsePreparation, MissingImpulseGivesTheSilentSubstitute) {
    const struct {
        int quality;
        uint32_t n;
    } rows[] = {{5, 512}, {3, 1024 / 4}, {1, 1024 / 8}};
    // The 256 frames are doubled to 512 and divided by the truncation: 512 at quality 5, 256 at
    // quality 3 and 128 at quality 1.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.quality);
        ScratchFolder scratch;
        StatusEngine engine;
        Settings s;
        s.quality = r.quality;
        s.dry = 0;
        ASSERT_EQ(Start(engine, scratch.Path("nowhere.wvi"), s, 2, 44100), S_OK);
        EXPECT_FALSE(engine.Layout().ImpulseLoaded);
        EXPECT_EQ(engine.Layout().FftSize, r.n);
        EXPECT_EQ(std::count(engine.seen.begin(), engine.seen.end(), StatusPreparingImpulse), 0) << "not resampled";
        int32_t status = 0;
        engine.GetStatus(&status);
        EXPECT_EQ(status, StatusImpulseNotFound);
        const std::vector<float> x = RandomSignal(2 * 2000, 4);
        const std::vector<float> y = Stream(engine, x, 2);
        for (size_t i = 0; i < x.size(); ++i) {
            // Exact equality holds only if the dry gain is exactly 1 and the silent impulse adds
            // exact zeros.
            ASSERT_EQ(y[i], x[i]) << "the dry signal only, at " << i;
        }
    }
}

TEST(ImpulsePreparation, SizesOfShortLongAndResampledImpulses) {
    ScratchFolder scratch;
    // The expected numbers follow the frames through each step. In the last case 1000 * 48000 /
    // 22050 = 2176.9 rounds to 2177 frames, and decimation leaves 1088. The transform is 4096 / 4
    // = 1024, so the spectrum buffer has to be larger than the transform to hold all 1088 frames
    // before the cut. In the second case the file is capped at 524287 frames, and the limit of
    // 0.01 s then keeps 80.
    const struct {
        const char* name;
        size_t frames;
        uint32_t impulseRate, streamRate;
        Settings settings;
        uint32_t total, kept, l, n, spectrum;
    } cases[] = {
        {"4 frames", 4, 44100, 44100, {}, 4, 4, 4, 16, 16},
        {"cap", 600000, 8000, 8000, {5, 1, 1}, 524287, 80, 80, 256, 256},
        {"decay limit rounded to nearest", 1000, 11025, 11025, {5, 1, 3}, 1000, 331, 331, 1024, 1024},
        {"22050 on 44100", 1000, 22050, 44100, {}, 1000, 1000, 2000, 4096, 4096},
        {"22050 on 48000, quality 1", 1000, 22050, 48000, {1}, 1000, 1000, 2177, 1024, 1088},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass overwrites the same file, so the last case's impulse is the one left for the
        // delayed engine below.
        const std::string path = WriteImpulse(scratch.Path("s.wav"), RandomImpulse(c.frames, 5), {}, c.impulseRate);
        TestEngine engine;
        ASSERT_EQ(Start(engine, path, c.settings, 1, c.streamRate), S_OK);
        const EngineLayout& l = engine.Layout();
        EXPECT_EQ(l.ImpulseTotal, c.total);
        EXPECT_EQ(l.ImpulseKept, c.kept);
        EXPECT_EQ(l.ImpulseFrames, c.l);
        EXPECT_EQ(l.FftSize, c.n);
        EXPECT_EQ(l.BlockSize, c.n / 2);
        EXPECT_EQ(l.SpectrumFloats, c.spectrum);
    }

    TestEngine delayed;
    Settings s;
    s.quality = 3;
    s.delay = -5000;
    ASSERT_EQ(Start(delayed, scratch.Path("s.wav"), s, 2, 48000), S_OK);
    // Quality 3 processes at 24000 Hz, where half a second is 12000 positions. The length is
    // stored without its sign, which goes into WetDelayed instead.
    EXPECT_EQ(delayed.Layout().DelayFrames, 12000u);
    EXPECT_FALSE(delayed.Layout().WetDelayed);
}

// The impulse resampler's nine-tap windowed sinc evaluated at its exact
// arguments: output l lies at input position d l when shrinking and
// d (l + 1) - 1 when growing (d = count / n), over the nine input samples
// around it; samples outside the input count as 0.
std::vector<double> Interpolated(const Channel& x, size_t n) {
    const double pi = 3.14159265356;
    auto kernel = [pi](double a) {
        // At 0 the sinc quotient would be 0 / 0. Its limit is 1, and the window's four terms also
        // sum to 1 there.
        if (a == 0) {
            return 1.0;
        }
        // A four-term Blackman-Harris window, centred at a = 0 and falling to nearly zero at a =
        // 5. The nine taps stay inside that range, since the furthest lies less than 5 from the
        // output position.
        const double th = pi + pi * a / 5;
        const double window =
            0.35875 - 0.48829 * std::cos(th) + 0.14128 * std::cos(2 * th) - 0.01168 * std::cos(3 * th);
        return std::sin(pi * a) / (pi * a) * window;
    };
    const bool growing = n > x.size();
    const double d = double(x.size()) / n;
    std::vector<double> y(n);
    for (size_t l = 0; l < n; ++l) {
        // When growing from 1000 to 2000, d is 0.5: output 0 lies at -0.5, before the first
        // sample, and output 1999 exactly on sample 999.
        const double at = growing ? d * (l + 1) - 1 : d * l;
        // The centre tap is rounded up when growing and down when shrinking. The index is signed
        // because the first taps may lie before the input.
        const int64_t first = int64_t(growing ? std::ceil(at) : std::floor(at)) - 4;
        for (int64_t k = first; k < first + 9; ++k) {
            if (k >= 0 && k < int64_t(x.size())) {
                y[l] += x[k] * kernel(std::abs(at - k));
            }
        }
    }
    return y;
}

// The divisor that brings an impulse to unit energy.
double NormOf(const std::vector<double>& h) {
    double sum = 0.0;
    for (double v : h) {
        sum += v * v;
    }
    return std::sqrt(sum);
}

// The response to a unit impulse is the prepared impulse scaled to unit
// energy: it shows the envelope, the resampling and the cut and fade.
TEST(ImpulsePreparation, PreparedImpulseIsWhatTheStreamHears) {
    ScratchFolder scratch;

    // Decay limit 0.05 s at 8000 Hz: 400 of 1000 frames, faded out linearly.
    Channel flat(1000, 10000.0f);
    TestEngine shaped;
    Settings s;
    s.applyEnvelope = 1;
    s.decayLimit = 5;
    ASSERT_EQ(Start(shaped, WriteImpulse(scratch.Path("e.wav"), flat, {}, 8000), s, 1, 8000), S_OK);
    Channel want(400);
    for (size_t k = 0; k < 400; ++k) {
        want[k] = 10000.0f * (1.0f - k / 400.0f);
    }
    std::vector<float> got = UnitResponse(shaped, 1);
    ASSERT_GE(got.size(), 400u);
    // The norm is taken of the shaped impulse, so the scaling follows the envelope. It also
    // follows the resampling, but comes before the cut and fade, as the quality 4 case below
    // shows.
    const double e = Norm(want);
    for (size_t k = 0; k < 400; ++k) {
        ASSERT_NEAR(got[k], want[k] / e, 1e-6) << k;
    }

    // A decay limit of 0.5 s lies beyond the end: the impulse stays unshaped.
    TestEngine whole;
    // The envelope is still switched on, yet it has no effect because the limit of 4000 frames
    // cuts nothing off the 1000.
    s.decayLimit = 50;
    ASSERT_EQ(Start(whole, WriteImpulse(scratch.Path("u.wav"), flat, {}, 8000), s, 1, 8000), S_OK);
    got = UnitResponse(whole, 1);
    ASSERT_GE(got.size(), 1000u);
    for (size_t k = 0; k < 1000; ++k) {
        ASSERT_NEAR(got[k], 1.0 / std::sqrt(1000.0), 1e-6) << k;
    }

    // 22050 Hz on a 44100 Hz stream at quality 5: resampled to 2000 frames.
    const Channel h = RandomImpulse(1000, 6);
    TestEngine resampled;
    ASSERT_EQ(Start(resampled, WriteImpulse(scratch.Path("r.wav"), h, {}, 22050), Settings{}, 1, 44100), S_OK);
    const std::vector<double> stretched = Interpolated(h, 2000);
    got = UnitResponse(resampled, 1);
    const double er = NormOf(stretched);
    for (size_t k = 0; k < 2000; ++k) {
        ASSERT_NEAR(got[k], stretched[k] / er, 1e-6) << k;
    }

    // Quality 4: 100 frames, N = 128, cut to 64 positions and the last 12 faded.
    TestEngine cut;
    Settings q4;
    q4.quality = 4;
    const Channel g = RandomImpulse(100, 7);
    ASSERT_EQ(Start(cut, WriteImpulse(scratch.Path("q.wav"), g, {}, 8000), q4, 1, 8000), S_OK);
    ASSERT_EQ(cut.Layout().BlockSize, 64u);
    // The cut response ends after 64 positions, so silent input runs on to give output for all 100
    // compared frames.
    got = UnitResponse(cut, 200);
    const double eg = Norm(g);  // the norm is taken before the cut
    for (size_t k = 0; k < 100; ++k) {
        // The fade is 20 % of 64, rounded down to 12: position 52 still has full gain, position 63
        // has 1/12, and everything from 64 on is zero.
        const double fade = k < 52 ? 1.0 : (k < 64 ? double(64 - k) / 12 : 0.0);
        ASSERT_NEAR(got[k], g[k] * fade / eg, 1e-6) << k;
    }
}

// A wet-level change makes a quick update: the impulse is not read again,
// the block position carries on and the delay line restarts empty. A new
// impulse makes a full preparation.
TEST(ImpulsePreparation, QuickUpdateAndFullPreparationMidStream) {
    ScratchFolder scratch;
    const std::string delta = WriteImpulse(scratch.Path("delta.wav"), {10000.0f, 0, 0, 0}, {}, 8000);
    StatusEngine engine;
    Settings s;
    s.delay = 10;  // 8 positions at 8000 Hz
    ASSERT_EQ(Start(engine, delta, s, 1, 8000), S_OK);
    ASSERT_EQ(engine.Layout().BlockSize, 8u);

    const std::vector<float> x = RandomSignal(64, 8);
    // The last argument keeps the stream open instead of collecting its tail. Of 36 frames, four
    // blocks of 8 come out and 4 frames stay in the input buffer for the next call.
    std::vector<float> y = Stream(engine, std::vector<float>(x.begin(), x.begin() + 36), 1, 36, 64, false);
    ASSERT_EQ(y.size(), 32u);
    EXPECT_EQ(engine.Stream().InCount, 4u);

    // With the file gone, an update that read it again would report a missing impulse instead of
    // carrying on.
    std::remove(delta.c_str());
    engine.SetWetLevel(-60);
    engine.seen.clear();
    const std::vector<float> rest = Stream(engine, std::vector<float>(x.begin() + 36, x.end()), 1, 28, 64, false);
    EXPECT_EQ(engine.seen, (std::vector<int32_t>{StatusProcessing})) << "no reload";
    y.insert(y.end(), rest.begin(), rest.end());
    ASSERT_EQ(y.size(), 64u);
    const double g = LevelGain(-60);
    for (size_t k = 0; k < 64; ++k) {
        double want = 0.0;
        // The one-tap impulse has unit gain, so the output is the input 8 positions later. The new
        // level applies from the block starting at 32, including its 4 frames that were buffered
        // before the change. Positions 32 to 39 are silent because the delay line restarts empty,
        // so x[24] to x[31] are never heard.
        if (k >= 8 && k < 32) {
            want = x[k - 8];
        } else if (k >= 40) {
            want = g * x[k - 8];
        }
        ASSERT_NEAR(y[k], want, 1e-5) << k;
    }

    const std::string longer = WriteImpulse(scratch.Path("long.wav"), RandomImpulse(1000, 9), {}, 8000);
    engine.SetImpulseFile(longer.c_str());
    engine.seen.clear();
    float in[3] = {1, 2, 3}, out[8];
    uint32_t inFrames = 3, outFrames = 8;
    // The processing call itself carries out the full preparation; the engine is not started
    // again.
    ASSERT_EQ(engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), S_OK);
    EXPECT_EQ(engine.seen, (std::vector<int32_t>{5, 0, 1, 2, 1, 4}));
    EXPECT_EQ(engine.Layout().FftSize, 2048u);
    EXPECT_EQ(engine.Stream().InCount, 3u) << "the stream starts again";
    EXPECT_EQ(engine.ExchangeImpulseRebuild(), 0);
}

// A shorter delay set mid-stream starts empty at its own length, wherever
// the longer one had got to.
TEST(ImpulsePreparation, ShorterDelayMidStreamStartsEmpty) {
    ScratchFolder scratch;
    TestEngine engine;
    Settings s;
    s.delay = 20;  // 16 positions at 8000 Hz
    ASSERT_EQ(Start(engine, WriteImpulse(scratch.Path("d.wav"), {10000.0f, 0, 0, 0}, {}, 8000), s, 1, 8000), S_OK);
    ASSERT_EQ(engine.Layout().BlockSize, 8u);
    const std::vector<float> x = RandomSignal(64, 15);
    // Five whole blocks, so no input is held back at the change. A ring of 16 positions would
    // stand at 40 mod 16 = 8 here, beyond the new length of 4, so an index carried over would be
    // out of range.
    std::vector<float> y = Stream(engine, std::vector<float>(x.begin(), x.begin() + 40), 1, 40, 64, false);
    ASSERT_EQ(y.size(), 40u);
    engine.SetResponseDelay(5);  // 4 positions
    const std::vector<float> rest = Stream(engine, std::vector<float>(x.begin() + 40, x.end()), 1, 24, 64, false);
    ASSERT_EQ(rest.size(), 24u);
    for (size_t k = 0; k < 24; ++k) {
        ASSERT_NEAR(rest[k], k >= 4 ? x[40 + k - 4] : 0.0, 1e-6) << k;
    }
}

// With a one-tap impulse nothing carries over between blocks, so after a
// quick update at a block boundary the shelving filters start again from
// rest on the new wet signal.
TEST(ImpulsePreparation, QuickUpdateRestartsTheShelves) {
    ScratchFolder scratch;
    const std::string delta = WriteImpulse(scratch.Path("delta.wav"), {10000.0f, 0, 0, 0}, {}, 8000);
    const shelfmodel::Shelf low{1, 400, 120}, high{1, 2000, -90};
    const std::vector<float> x = RandomSignal(64, 14);
    TestEngine engine;
    engine.SetLowShelfOn(low.on);
    engine.SetLowShelfFreq(low.freq);
    engine.SetLowShelfGain(low.gain);
    engine.SetHighShelfOn(high.on);
    engine.SetHighShelfFreq(high.freq);
    engine.SetHighShelfGain(high.gain);
    ASSERT_EQ(Start(engine, delta, Settings{}, 1, 8000), S_OK);
    // The output is dropped: this run only leaves the filters with a state that the update has to
    // clear. It ends on a block boundary, so no old input is waiting.
    Stream(engine, std::vector<float>(x.begin(), x.begin() + 32), 1, 32, 64, false);
    engine.SetWetLevel(-60);
    const std::vector<float> after = Stream(engine, std::vector<float>(x.begin() + 32, x.end()), 1, 32, 64, false);

    std::vector<double> want;
    for (size_t k = 32; k < 64; ++k) {
        want.push_back(LevelGain(-60) * x[k]);
    }
    // The model filters the new samples alone, starting from rest. State left over from the first
    // 32 frames would show up as a difference in the first compared samples.
    shelfmodel::Filter(want, low, high, 8000);
    ASSERT_EQ(after.size(), 32u);
    for (size_t k = 0; k < 32; ++k) {
        ASSERT_NEAR(after[k], want[k], 1e-6) << k;
    }
}

// A delay beyond memory fails the preparation; the engine stays unprepared
// and the next call prepares in full again.
TEST(ImpulsePreparation, FailedPreparationReleasesEverythingAndIsRetried) {
    TestEngine engine;
    float in[2] = {0.25f, -0.25f}, out[2];
    uint32_t inFrames = 1, outFrames = 1;
    EXPECT_EQ(engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), E_UNEXPECTED) << "not started";

    ScratchFolder scratch;
    Settings s;
    s.delay = 5000;
    // At this rate the half-second delay needs two thousand million positions for each channel.
    const WAVEFORMATEX huge = StreamFormat(2, 4000000000u);
    engine.SetResponseDelay(s.delay);
    EXPECT_EQ(engine.StartEngine(&huge, &huge), E_OUTOFMEMORY);
    int32_t status = -1;
    engine.GetStatus(&status);
    EXPECT_EQ(status, StatusIdle);
    EXPECT_FALSE(engine.Layout().Prepared);
    EXPECT_EQ(engine.BufferBytes(), 0u);
    // The failed start is not remembered as final: this call tries the preparation again, meets
    // the same error and reports that it wrote no output.
    EXPECT_EQ(engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), E_OUTOFMEMORY);
    EXPECT_EQ(outFrames, 0u);

    engine.SetResponseDelay(0);
    // The call writes its results into the counts, so both are set again before the next try.
    inFrames = 1;
    outFrames = 1;
    EXPECT_EQ(engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), S_OK);
    EXPECT_TRUE(engine.Layout().Prepared);
    engine.GetStatus(&status);
    EXPECT_EQ(status, StatusImpulseNotFound);
}

TEST(ImpulsePreparation, PackagedImpulseLivesInTheModuleFolder) {
    ScratchFolder scratch;
    TestEngine engine;
    const std::string folder = std::filesystem::path(scratch.Path("")).parent_path().string();
    engine.SetModuleFolder(folder);
    // The module folder has to be set first, because the packaged path is built from it.
    const std::filesystem::path packaged = engine.PackagedImpulse().Ensure();
    EXPECT_EQ(packaged.parent_path(), std::filesystem::path(folder));
    WriteImpulse(packaged.string(), RandomImpulse(300, 10), {}, 44100);
    engine.SetImpulsePackaged(1);
    // A bare name without a folder. The 300 frames found below show that the engine read the file
    // at the packaged path.
    engine.SetImpulseFile("~WVI.TMP");
    const WAVEFORMATEX f = StreamFormat(1, 44100);
    ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);
    EXPECT_TRUE(engine.Layout().ImpulseLoaded);
    EXPECT_EQ(engine.Layout().ImpulseTotal, 300u);
}

}  // namespace
