// The plug-in in a lilv host against the engine itself: the same signal
// and settings through both, the plug-in's output behind by the latency it
// reports, at block sizes from 1 to 8192 frames. The reference is the
// engine's block mode, as kvrender renders; the plug-in runs the 64-frame
// low-latency mode, whose output frames are the same.
#include "engine/ImpulsePreparation.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/lv2/Lv2TestHost.h"

#include <gtest/gtest.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kStereo = "urn:korventa:halvora:stereo";
constexpr const char* kMono = "urn:korventa:halvora:mono";
constexpr const char* kImpulseProperty = "urn:korventa:halvora#impulse";

// The values index the impulses array in the render test, so both must keep the same order.
enum ImpulseKind { MonoImpulse, StereoImpulse, TrueStereoImpulse };

struct RenderCase {
    const char* Name;
    const char* Uri;
    uint32_t Rate;
    uint32_t Block;
    ImpulseKind Impulse;
    int Quality;
    float Dry, Wet, Delay, Width;  // dB, dB, ms, percent
    bool Envelope;
    float DecayLimit;  // s
    bool LowShelf, HighShelf;
};

// Rows are filled by position, so a field added to RenderCase shifts whatever follows it. Values
// are in the ports' units; RecordOf turns them into the record's.
const RenderCase kCases[] = {
    {"best, wet only, blocks of 64", kStereo, 48000, 64, StereoImpulse, 5, -80, 0, 0, 50, false, 1.4f, false, false},
    {"balanced, dry and wet, wet delayed, width, shelves, blocks of 1", kStereo, 48000, 1, StereoImpulse, 3, -6, -3,
     12.3f, 30, false, 1.4f, true, true},
    {"fastest (one wet channel), dry delayed, 44.1 kHz, blocks of 8192", kStereo, 44100, 8192, StereoImpulse, 1, 0, -10,
     -20, 50, false, 1.4f, false, false},
    {"fast, envelope with a decay limit, odd blocks of 37", kStereo, 48000, 37, StereoImpulse, 2, -12, 0, 5.5f, 80,
     true, 0.1f, false, true},
    {"mono, fine, dry and delayed wet, blocks of 1024", kMono, 48000, 1024, StereoImpulse, 4, -3, -1, 7, 50, false,
     1.4f, true, false},
    {"mono impulse on stereo, 96 kHz, blocks of 333", kStereo, 96000, 333, MonoImpulse, 5, -20, 0, -3, 0, false, 1.4f,
     false, false},
    {"true stereo, dry and wet, width, shelves, blocks of 64", kStereo, 48000, 64, TrueStereoImpulse, 5, -10, 0, 4, 70,
     false, 1.4f, true, true},
    {"true stereo, balanced, envelope, odd blocks of 37", kStereo, 44100, 37, TrueStereoImpulse, 3, -80, -2, -6, 50,
     true, 0.2f, false, false},
    {"true stereo impulse on mono, blocks of 256", kMono, 48000, 256, TrueStereoImpulse, 5, -6, 0, 0, 50, false, 1.4f,
     false, false},
};

// Starts from the first built-in preset so that fields not set here hold valid values. Rounding
// instead of truncating keeps a product that falls just under a step on that step: 12.3 ms becomes
// 123 and 1.4 s becomes 140.
ConvoParams RecordOf(const RenderCase& c, const std::string& impulse) {
    ConvoParams p = kBuiltInPresets[0].Params;
    p.Quality = c.Quality;
    p.DryLevel = static_cast<int32_t>(std::lround(c.Dry * 10));
    p.WetLevel = static_cast<int32_t>(std::lround(c.Wet * 10));
    p.ResponseDelay = static_cast<int32_t>(std::lround(c.Delay * 10));
    p.ResponseWidth = static_cast<int32_t>(c.Width);
    p.ApplyEnvelope = c.Envelope;
    p.DecayLimit = static_cast<int32_t>(std::lround(c.DecayLimit * 100));
    p.LowShelfOn = c.LowShelf;
    // Shelf settings are the same in every case, 4 dB at 120 Hz and -3 dB at 6000 Hz; a case only
    // switches the shelves on or off.
    p.LowShelfFreq = 120;
    p.LowShelfGain = 40;
    p.HighShelfOn = c.HighShelf;
    p.HighShelfFreq = 6000;
    p.HighShelfGain = -30;
    std::snprintf(p.ImpulseFile, sizeof p.ImpulseFile, "%s", impulse.c_str());
    return p;
}

// Takes the record back to port units, so plug-in and engine get their settings from one source:
// 123 tenths become 12.3 ms. The checks catch a symbol the plug-in doesn't have. The impulse path
// is no port and goes in as a patch message.
void SetControls(Lv2Instance& plugin, const ConvoParams& p) {
    EXPECT_TRUE(plugin.SetControl("quality", float(p.Quality)));
    EXPECT_TRUE(plugin.SetControl("dry_level", p.DryLevel / 10.0f));
    EXPECT_TRUE(plugin.SetControl("wet_level", p.WetLevel / 10.0f));
    EXPECT_TRUE(plugin.SetControl("delay", p.ResponseDelay / 10.0f));
    EXPECT_TRUE(plugin.SetControl("width", float(p.ResponseWidth)));
    EXPECT_TRUE(plugin.SetControl("envelope", float(p.ApplyEnvelope)));
    EXPECT_TRUE(plugin.SetControl("decay_limit", p.DecayLimit / 100.0f));
    EXPECT_TRUE(plugin.SetControl("low_shelf", float(p.LowShelfOn)));
    EXPECT_TRUE(plugin.SetControl("low_shelf_freq", float(p.LowShelfFreq)));
    EXPECT_TRUE(plugin.SetControl("low_shelf_gain", p.LowShelfGain / 10.0f));
    EXPECT_TRUE(plugin.SetControl("high_shelf", float(p.HighShelfOn)));
    EXPECT_TRUE(plugin.SetControl("high_shelf_freq", float(p.HighShelfFreq)));
    EXPECT_TRUE(plugin.SetControl("high_shelf_gain", p.HighShelfGain / 10.0f));
}

TEST(Lv2PluginRender, EqualsTheEngineBehindTheReportedLatency) {
    ScratchFolder scratch;
    const std::string stereoImpulse =
        WriteImpulse(scratch.Path("stereo.wav"), RandomImpulse(9600, 1), RandomImpulse(9600, 2), 48000);
    const std::string monoImpulse = WriteImpulse(scratch.Path("mono.wav"), RandomImpulse(7000, 3), {}, 48000);
    // LL, LR, RL, RR: each path its own, so a crossed pair is heard.
    const wavefixtures::ScratchDir fourChannels;
    const std::string trueStereoImpulse = WriteImpulseChannels(
        fourChannels, "true-stereo.wav",
        {RandomImpulse(8000, 11), RandomImpulse(8000, 12), RandomImpulse(8000, 13), RandomImpulse(8000, 14)}, 48000);
    const std::string impulses[] = {monoImpulse, stereoImpulse, trueStereoImpulse};
    Lv2World world;
    for (const RenderCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const ConvoParams p = RecordOf(c, impulses[c.Impulse]);
        // A new instance for each case, so no tail or setting carries over from the one before.
        Lv2Instance plugin(world, c.Uri, c.Rate);
        ASSERT_TRUE(plugin.Valid());
        const uint32_t ch = plugin.Channels();
        SetControls(plugin, p);
        plugin.Activate();
        plugin.SetPathProperty(kImpulseProperty, p.ImpulseFile);
        plugin.Run(nullptr, nullptr, 0);  // delivers the path; the worker answers after it
        // The path is expected among this run's messages, after the worker's answer was handed
        // over. Run clears the list each time, so another run before the check would lose it.
        plugin.Run(nullptr, nullptr, 0);
        ASSERT_EQ(plugin.AnnouncedPaths(), std::vector<std::string>{p.ImpulseFile});

        // One second of signal, the same for both sides.
        const std::vector<float> input = RandomSignal(size_t(c.Rate) * ch, 7, 0.5f);
        const std::vector<float> got = plugin.Process(input, c.Block);

        TestEngine engine;
        engine.SetParams(&p);
        const WAVEFORMATEX format = StreamFormat(static_cast<uint16_t>(ch), c.Rate);
        ASSERT_EQ(engine.StartEngine(&format, &format), S_OK);
        int32_t status = StatusIdle;
        engine.GetStatus(&status);
        ASSERT_EQ(status, StatusProcessing);
        // Four-path processing is expected only on two channels; the mono plug-in takes a true
        // stereo impulse without it.
        ASSERT_EQ(engine.Layout().TrueStereo, c.Impulse == TrueStereoImpulse && ch == 2);
        const std::vector<float> want = Stream(engine, input, ch);
        // One partition of the low-latency mode, at every quality and rate.
        const uint32_t latency = 64;
        ASSERT_EQ(plugin.Latency(), float(latency));

        float peak = 0.0f;
        for (float v : want)
            peak = std::max(peak, std::fabs(v));
        // A silent reference would prove nothing and would bring the tolerance below down to zero.
        ASSERT_GT(peak, 0.01f);
        // The plug-in's output is as long as its input, so the reference's last 64 frames have no
        // counterpart. In stereo that is 128 samples: of 96000, 95872 are compared.
        const size_t compared = input.size() - size_t(latency) * ch;
        for (size_t i = 0; i < size_t(latency) * ch; ++i)
            ASSERT_EQ(got[i], 0.0f) << "before the latency, at " << i;
        size_t worst = 0;
        float worstError = 0.0f;
        for (size_t i = 0; i < compared; ++i) {
            // Sample i of the engine must appear 64 frames later in the plug-in, at i + 128 in
            // stereo.
            const float error = std::fabs(got[i + size_t(latency) * ch] - want[i]);
            if (error > worstError) {
                worstError = error;
                worst = i;
            }
        }
        // The tolerance scales with the signal: a peak of 0.5 allows an error of 0.000001.
        // Checking the worst sample once avoids a failure message for every sample.
        EXPECT_LE(worstError, 2e-6f * peak) << "at sample " << worst << " of " << compared;
    }
}

// A level change glides: from 0 dB to -20 dB over 20 ms, no step on the way,
// exactly at the new level after it.
TEST(Lv2PluginRender, LevelChangesGlideWithinTheBlock) {
    Lv2World world;
    Lv2Instance plugin(world, kStereo, 48000);
    ASSERT_TRUE(plugin.Valid());
    plugin.SetControl("dry_level", 0.0f);
    plugin.SetControl("wet_level", -80.0f);
    plugin.Activate();
    const uint32_t latency = static_cast<uint32_t>(plugin.Latency());
    const std::vector<float> steady(size_t(latency + 512) * 2, 0.5f);
    const std::vector<float> before = plugin.Process(steady, 256);
    // The glide has to start from a settled 0 dB, where the constant input comes out unchanged.
    ASSERT_EQ(before.back(), 0.5f);

#if defined(__SSE__)
    // Processing may switch the floating-point mode for its own use. The whole register is
    // compared, which includes the sticky exception flags.
    const unsigned int csr = _mm_getcsr();
#endif
    plugin.SetControl("dry_level", -20.0f);
    // One block of 4096 frames holds the entire glide. With a constant input, any delay of the dry
    // signal is invisible and the output shows the gain alone.
    const std::vector<float> after = plugin.Process(std::vector<float>(4096 * 2, 0.5f), 4096);
#if defined(__SSE__)
    EXPECT_EQ(_mm_getcsr(), csr) << "the host's floating-point mode is restored";
#endif
    // LevelToGain takes tenths of a dB, so -200 is -20 dB, a gain of 0.1, and the output should
    // settle near 0.05.
    const float low = 0.5f * LevelToGain(-200);
    // 20 ms is a fiftieth of a second: 960 frames at 48000 Hz.
    const uint32_t ramp = 48000 / 50;
    float previous = 0.5f;
    for (uint32_t i = 0; i < ramp; ++i) {
        const float v = after[2 * i];
        // An even glide falls by 0.45 / 960, about 0.00047, per frame; one percent is allowed for
        // rounding. As previous starts at 0.5, the seam to the block before is checked too.
        ASSERT_LE(previous - v, (0.5f - low) / ramp * 1.01f) << "a step at frame " << i;
        ASSERT_LE(v, previous) << "frame " << i;
        previous = v;
    }
    // Exact equality: the gain must land on its target, not merely approach it. Only the left
    // channel is read.
    for (uint32_t i = ramp; i < 4096; ++i)
        ASSERT_EQ(after[2 * i], low) << "frame " << i;
}

// A host without a worker still gets the impulse, built in place: a click
// comes back as the impulse, 64 frames late.
TEST(Lv2PluginRender, HostWithoutWorkerLoadsTheImpulse) {
    ScratchFolder scratch;
    const std::string impulse = WriteImpulse(scratch.Path("ir.wav"), RandomImpulse(20000, 4), {}, 48000);
    Lv2World world;
    // The last argument leaves the schedule feature out of the list the plug-in is given.
    Lv2Instance plugin(world, kMono, 48000, false);
    ASSERT_TRUE(plugin.Valid());
    plugin.SetControl("quality", 5.0f);
    plugin.SetControl("dry_level", -80.0f);
    plugin.SetControl("wet_level", 0.0f);
    plugin.Activate();
    plugin.Run(nullptr, nullptr, 0);
    std::vector<float> click(4096, 0.0f);
    click[0] = 1.0f;
    // Without an impulse and with the dry level at its minimum, the click must not come through.
    const std::vector<float> without = plugin.Process(click, 64);
    EXPECT_EQ(*std::max_element(without.begin(), without.end()), 0.0f);
    plugin.SetPathProperty(kImpulseProperty, impulse);
    // One run is enough here, as there is no worker's answer to wait for.
    plugin.Run(nullptr, nullptr, 0);
    EXPECT_EQ(plugin.Latency(), 64.0f);
    const std::vector<float> with = plugin.Process(click, 64);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(with[i], 0.0f) << "before the latency, at " << i;
    // Random noise has positive samples among its first 64 frames, so one must show right after
    // the latency. The 4096-frame signal holds only the first 4032 of the impulse's 20000 frames.
    EXPECT_GT(*std::max_element(with.begin() + 64, with.begin() + 128), 0.0f);
}

}  // namespace
