// The plug-in's state through lilv's state API: every setting and the
// impulse saved, restored into a new instance that then sounds the same,
// and the impulse found again after the saved folder has moved.
#include "tests/engine/EngineTestSupport.h"
#include "tests/lv2/Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kStereo = "urn:korventa:halvora:stereo";
constexpr const char* kImpulseProperty = "urn:korventa:halvora#impulse";

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SetNonDefaults(Lv2Instance& plugin) {
    plugin.SetControl("quality", 4);
    plugin.SetControl("dry_level", -12);
    plugin.SetControl("wet_level", -5);
    plugin.SetControl("delay", 30);
    plugin.SetControl("width", 70);
    plugin.SetControl("envelope", 1);
    plugin.SetControl("decay_limit", 0.15f);
    plugin.SetControl("low_shelf", 1);
    plugin.SetControl("low_shelf_freq", 200);
    plugin.SetControl("low_shelf_gain", 6);
    plugin.SetControl("high_shelf", 1);
    plugin.SetControl("high_shelf_freq", 3000);
    plugin.SetControl("high_shelf_gain", -4.5f);
}

TEST(Lv2PluginState, RestoredInstanceSoundsTheSameAfterTheFolderMoved) {
    ScratchFolder scratch;
    const std::string impulse =
        WriteImpulse(scratch.Path("room.wav"), RandomImpulse(12000, 5), RandomImpulse(12000, 6), 48000);
    const std::vector<float> input = RandomSignal(48000 * 2, 9, 0.5f);
    const std::string saved = scratch.Path("saved");
    const std::string moved = scratch.Path("moved");
    Lv2World world;

    std::vector<float> original;
    float latency = 0.0f;
    {
        Lv2Instance a(world, kStereo, 48000);
        ASSERT_TRUE(a.Valid());
        SetNonDefaults(a);
        a.Activate();
        a.SetPathProperty(kImpulseProperty, impulse);
        a.Run(nullptr, nullptr, 0);
        a.Run(nullptr, nullptr, 0);
        latency = a.Latency();
        ASSERT_TRUE(a.SaveState(saved));
        a.Deactivate();
        a.Activate();
        original = a.Process(input, 256);
    }
    const std::string state = ReadText(saved + "/state.ttl");
    EXPECT_NE(state.find(kImpulseProperty), std::string::npos) << state;
    EXPECT_EQ(state.find(impulse), std::string::npos) << "the impulse is kept by a path inside the folder\n" << state;
    // The host keeps the impulse in the folder (lilv as a link): the path
    // the plug-in gets back is the moved folder's.
    std::filesystem::rename(saved, moved);

    Lv2Instance b(world, kStereo, 48000);
    ASSERT_TRUE(b.Valid());
    ASSERT_TRUE(b.RestoreState(moved));
    b.Activate();
    const std::vector<float> restored = b.Process(input, 256);
    EXPECT_EQ(b.Latency(), latency);
    ASSERT_EQ(restored.size(), original.size());
    size_t differing = 0;
    for (size_t i = 0; i < original.size(); ++i)
        differing += restored[i] != original[i];
    EXPECT_EQ(differing, 0u) << "of " << original.size() << " samples";

    // The settings were restored, not the defaults kept: those sound otherwise.
    Lv2Instance c(world, kStereo, 48000);
    c.Activate();
    c.SetPathProperty(kImpulseProperty, impulse);
    c.Run(nullptr, nullptr, 0);
    c.Run(nullptr, nullptr, 0);
    EXPECT_NE(c.Process(input, 256), original);
}

// The loudest sample of the wet signal a click gives.
float WetPeakOfClick(Lv2Instance& plugin) {
    std::vector<float> click(2 * 4096, 0.0f);
    click[0] = click[1] = 1.0f;
    float peak = 0.0f;
    for (float v : plugin.Process(click, 256))
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// A state without an impulse clears the one the instance had.
TEST(Lv2PluginState, StateWithoutImpulseClearsIt) {
    ScratchFolder scratch;
    const std::string impulse = WriteImpulse(scratch.Path("room.wav"), RandomImpulse(30000, 8), {}, 48000);
    Lv2World world;
    Lv2Instance empty(world, kStereo, 48000);
    empty.SetControl("dry_level", -80.0f);
    empty.Activate();
    empty.Run(nullptr, nullptr, 0);
    ASSERT_EQ(WetPeakOfClick(empty), 0.0f);
    ASSERT_TRUE(empty.SaveState(scratch.Path("empty")));

    Lv2Instance b(world, kStereo, 48000);
    b.SetControl("dry_level", -80.0f);
    b.Activate();
    b.SetPathProperty(kImpulseProperty, impulse);
    b.Run(nullptr, nullptr, 0);
    b.Run(nullptr, nullptr, 0);
    ASSERT_GT(WetPeakOfClick(b), 0.0f);
    ASSERT_TRUE(b.RestoreState(scratch.Path("empty")));
    b.Run(nullptr, nullptr, 0);
    b.Run(nullptr, nullptr, 0);
    EXPECT_EQ(b.Latency(), 64.0f);
    EXPECT_EQ(WetPeakOfClick(b), 0.0f);
}

}  // namespace
