// Halvora presets made by kvrender, converted by kvlv2preset into LV2
// preset bundles, listed and applied by lilv as hosts do, sound as kvrender
// renders the same preset in its 64-frame mode; the Turtle passes
// sord_validate against the LV2 schemas.
#include "tests/lv2/Lv2TestHost.h"
#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the command-line tools through the shell and judges them by exit status, by the files they
// leave and by sound. Each test has its own scratch folder: an impulse is written there, kvrender
// saves a preset from it, and kvlv2preset turns that into a bundle named after the preset file.
// The sound test renders each preset twice, once with kvrender into a wave file and once in a
// plug-in instance, and compares the samples with the plug-in's latency taken out. The other tests
// cover refusals, leftovers and warnings.
constexpr const char* kStereo = "urn:korventa:halvora:stereo";
constexpr uint32_t kRate = 48000;
// In frames: the plug-in must report this latency, and its output is compared that much later than
// kvrender's file.
constexpr uint32_t kLatency = 64;

// Removes its folder with everything in it when it goes out of scope, also when a failed ASSERT
// leaves the test early.
struct Scratch {
    Scratch() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kv-lv2-preset-XXXXXX";
        Path = mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(Path); }
    std::string Path;
};

// std::system returns a wait status, not the exit code: on Linux an exit code of 2 comes back as
// 512. -1 stands for a shell that did not exit normally, a result none of the tests accepts.
int RunCommand(const std::string& line) {
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the shell from splitting or expanding a text, such as a label with spaces in it. The text
// itself must hold no single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PresetCase {
    // Also the label given to the bundle, by which the preset is looked up again in lilv's list,
    // so each case needs a different one.
    const char* Name;
    const char* Options;  // kvrender's, besides --impulse and --save-preset
    bool Packaged;
};

const PresetCase kCases[] = {
    {"dry and wet, delay, width, low shelf, balanced",
     "--dry -6 --wet -3 --delay 12.3 --width 30 --quality 3 "
     "--low-freq 120 --low-gain -6",
     false},
    {"packaged, envelope with a decay limit, high shelf",
     "--wet -1.5 --envelope on --decay-limit 0.2 --high-freq 6000 "
     "--high-gain 3 --quality 4",
     true},
    {"packaged, wet only, negative delay, fastest", "--delay -20 --quality 1 --width 80", true},
};

TEST(Lv2PresetBundle, ConvertedPresetsSoundAsKvrenderRendersThem) {
    ASSERT_EQ(RunCommand("command -v sord_validate >/dev/null"), 0) << "sordi comes with scripts/setup.sh";
    Scratch scratch;
    const std::string impulse = scratch.Path + "/room.wav";
    WriteWave(impulse, WAVE_FORMAT_PCM, 2, kRate, TestImpulse(9600, 2, 5));
    const std::string input = scratch.Path + "/in.wav";
    WriteWave(input, WAVE_FORMAT_IEEE_FLOAT, 2, kRate, TestNoise(size_t(kRate) * 2, 0.5f, 9));
    const std::string presets = scratch.Path + "/lv2";
    ASSERT_EQ(mkdir(presets.c_str(), 0755), 0);

    for (const PresetCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The case's index names its files: the first case gives p0.kvp and p0.preset.lv2.
        const std::string name = std::string("p") + std::to_string(&c - kCases);
        const std::string kvp = scratch.Path + "/" + name + ".kvp";
        ASSERT_EQ(RunCommand(std::string(KV_KVRENDER) + " --impulse " + Quoted(impulse) + " " + c.Options +
                             (c.Packaged ? " --package on" : "") + " --save-preset " + Quoted(kvp) + " >/dev/null"),
                  0);
        const std::string want = scratch.Path + "/" + name + "-kvrender.wav";
        // Rendered from the saved preset and not from the options, so that both sides of the
        // comparison start from the same file.
        ASSERT_EQ(RunCommand(std::string(KV_KVRENDER) + " --load-preset " + Quoted(kvp) + " --latency low " +
                             Quoted(input) + " " + Quoted(want) + " >/dev/null"),
                  0);
        ASSERT_EQ(RunCommand(std::string(KV_KVLV2PRESET) + " " + Quoted(kvp) + " " + Quoted(presets) + " --label " +
                             Quoted(std::string(c.Name)) + " >/dev/null"),
                  0);
        const std::string bundle = presets + "/" + name + ".preset.lv2";
        const std::string ttl = bundle + "/" + name + ".ttl";
        // Packaged, the impulse travels inside the bundle; else it is named where it is.
        if (c.Packaged) {
            EXPECT_TRUE(FileExists(bundle + "/impulse.wvi"));
            EXPECT_NE(ReadText(ttl).find("<impulse.wvi>"), std::string::npos);
        } else {
            EXPECT_NE(ReadText(ttl).find("<file://" + impulse + ">"), std::string::npos);
        }
        const std::string validation = scratch.Path + "/validation.txt";
        // The installed bundles and the plug-in's own go in with the preset's so that the terms it
        // uses are defined. The patterns stay outside the quotes because the shell has to expand
        // them. The exit status is ignored: the text written to the file decides.
        RunCommand("sord_validate /usr/lib/lv2/*.lv2/*.ttl " KV_LV2_BUNDLE "/*.ttl " + Quoted(bundle) + "/*.ttl >" +
                   Quoted(validation) + " 2>&1");
        EXPECT_NE(ReadText(validation).find("Found 0 errors"), std::string::npos) << ReadText(validation);

        // The bundle moves as a whole: a packaged impulse comes along.
        const std::string moved = scratch.Path + "/moved-" + name;
        ASSERT_EQ(mkdir(moved.c_str(), 0755), 0);
        // Only the parent folder changes. The old place is gone afterwards, so a path into it
        // would no longer resolve, while an impulse that was not packaged stays where the Turtle
        // names it.
        std::filesystem::rename(bundle, moved + "/" + name + ".preset.lv2");
        Lv2World world;
        world.LoadBundle(moved + "/" + name + ".preset.lv2");
        std::string presetUri;
        // Looking the preset up by its label also shows that the label reached the Turtle and that
        // lilv ties the preset to this plug-in.
        for (const auto& preset : world.Presets(kStereo)) {
            if (preset.second == c.Name)
                presetUri = preset.first;
        }
        ASSERT_FALSE(presetUri.empty()) << "lilv lists no preset labelled so";

        Lv2Instance plugin(world, kStereo, kRate);
        ASSERT_TRUE(plugin.Valid());
        // Before activation, as a host loading a preset with the plug-in:
        // the levels then start where the preset puts them, without a ramp.
        ASSERT_TRUE(plugin.ApplyPreset(presetUri));
        plugin.Activate();
        const WaveData in = ReadWave(input);
        const std::vector<float> got = plugin.Process(in.Samples, 256);
        // The shift below is built on this latency, so another value ends the test here instead of
        // giving a meaningless comparison.
        ASSERT_EQ(plugin.Latency(), float(kLatency));
        const WaveData reference = ReadWave(want);
        // kvrender's file may be longer than the input but not shorter, because the loop below
        // reads it by the index of the plug-in's samples.
        ASSERT_GE(reference.Samples.size(), in.Samples.size());
        float peak = 0.0f;
        for (float v : reference.Samples)
            peak = std::max(peak, std::fabs(v));
        // Two silent renders would agree with each other. The tolerance also scales with the peak
        // and would shrink to nothing.
        ASSERT_GT(peak, 0.01f);
        float worstError = 0.0f;
        size_t worst = 0;
        // The samples are interleaved stereo, so 64 frames are 128 samples: got[128] is compared
        // with the reference's sample 0.
        const size_t shift = size_t(kLatency) * 2;
        // The sum on the left avoids an unsigned subtraction, which would wrap around if the
        // output were shorter than the shift.
        for (size_t i = 0; i + shift < got.size(); ++i) {
            const float error = std::fabs(got[i + shift] - reference.Samples[i]);
            if (error > worstError) {
                worstError = error;
                // An index into the reference's interleaved samples: 101 is the right channel of
                // frame 50.
                worst = i;
            }
        }
        // The limit is relative to the loudest sample: with a peak of 0.5 no sample may be off by
        // more than 0.000001.
        EXPECT_LE(worstError, 2e-6f * peak) << "at sample " << worst;
    }
}

// The named bundle is never replaced, and a failed conversion leaves nothing.
TEST(Lv2PresetBundle, NeverReplacesAndLeavesNothingOnFailure) {
    Scratch scratch;
    const std::string impulse = scratch.Path + "/room.wav";
    WriteWave(impulse, WAVE_FORMAT_PCM, 2, kRate, TestImpulse(2000, 2, 5));
    const std::string kvp = scratch.Path + "/hall.kvp";
    ASSERT_EQ(RunCommand(std::string(KV_KVRENDER) + " --impulse " + Quoted(impulse) + " --save-preset " + Quoted(kvp) +
                         " >/dev/null"),
              0);
    const std::string out = scratch.Path + "/out";
    // kvlv2preset derives this name from hall.kvp, so whatever already stands here is in its way.
    const std::string bundle = out + "/hall.preset.lv2";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    // Run unchanged against an empty folder, against a file and finally with the name free. That
    // last success shows that it was the obstacle that caused the refusals.
    const std::string convert = std::string(KV_KVLV2PRESET) + " " + Quoted(kvp) + " " + Quoted(out) + " 2>/dev/null";
    EXPECT_EQ(RunCommand(convert), 1) << "an empty folder of the name";
    EXPECT_TRUE(std::filesystem::is_empty(bundle));
    ASSERT_EQ(rmdir(bundle.c_str()), 0);
    { std::ofstream(bundle) << "mine"; }
    EXPECT_EQ(RunCommand(convert), 1) << "a file of the name";
    EXPECT_EQ(ReadText(bundle), "mine");
    ASSERT_EQ(std::remove(bundle.c_str()), 0);

    // A preset cut short inside its packaged impulse.
    const std::string packaged = scratch.Path + "/cut.kvp";
    ASSERT_EQ(RunCommand(std::string(KV_KVRENDER) + " --impulse " + Quoted(impulse) + " --package on --save-preset " +
                         Quoted(packaged) + " >/dev/null"),
              0);
    std::filesystem::resize_file(packaged, std::filesystem::file_size(packaged) - 100);
    EXPECT_EQ(RunCommand(std::string(KV_KVLV2PRESET) + " " + Quoted(packaged) + " " + Quoted(out) + " 2>/dev/null"), 1);
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "no bundle and no temporary folder";

    // Wrong arguments give 2, where a conversion that fails gives 1. Here the output folder is
    // left out; next comes a URI with a space in it.
    EXPECT_EQ(RunCommand(std::string(KV_KVLV2PRESET) + " " + Quoted(kvp) + " 2>/dev/null"), 2);
    EXPECT_EQ(
        RunCommand(std::string(KV_KVLV2PRESET) + " " + Quoted(kvp) + " " + Quoted(out) + " --uri 'no uri' 2>/dev/null"),
        2);
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_EQ(RunCommand(convert), 0);
    EXPECT_TRUE(std::filesystem::is_directory(bundle));
}

// What the plug-in cannot take converts with a warning that says so.
TEST(Lv2PresetBundle, WarnsOfWhatItCannotCarry) {
    Scratch scratch;
    const std::string impulse = scratch.Path + "/room.wav";
    WriteWave(impulse, WAVE_FORMAT_PCM, 2, kRate, TestImpulse(2000, 2, 5));
    // Offsets in the file: a 20-byte header, then the stored record.
    constexpr size_t kRecord = 20, kPackaged = 56, kFirstPointLevel = 1108 + 4;
    const struct {
        const char* Name;
        size_t Offset;  // a 32-bit field set to Value, or 0 for none
        int32_t Value;
        bool RemoveImpulse;
        const char* Warning;
        // Whether the Turtle must still have the impulse property. A file that has gone is named
        // all the same; a preset marked as packaged but without the bytes has nothing to name.
        bool NamesImpulse;
    } cases[] = {
        {"the impulse gone", 0, 0, true, "cannot be read now", true},
        {"a shaped envelope", kFirstPointLevel, 37, false, "envelope's shape", true},
        {"packaged without the bytes", kPackaged, 1, false, "holds none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string kvp = scratch.Path + "/warn" + std::to_string(&c - cases) + ".kvp";
        ASSERT_EQ(RunCommand(std::string(KV_KVRENDER) + " --impulse " + Quoted(impulse) +
                             " --envelope on --save-preset " + Quoted(kvp) + " >/dev/null"),
                  0);
        if (c.Offset != 0) {
            // Opening for reading as well keeps the existing contents; with out alone the preset
            // would be emptied.
            std::fstream file(kvp, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(kRecord + c.Offset));
            // Lowest byte first, whatever the byte order of the machine: 37 is written as the
            // bytes 37, 0, 0, 0.
            const unsigned char bytes[4] = {uint8_t(c.Value), uint8_t(c.Value >> 8), uint8_t(c.Value >> 16),
                                            uint8_t(c.Value >> 24)};
            file.write(reinterpret_cast<const char*>(bytes), 4);
            ASSERT_TRUE(file.good());
        }
        const std::string moved = impulse + ".away";
        // Moved away only now, after kvrender has saved a preset from it.
        if (c.RemoveImpulse)
            std::filesystem::rename(impulse, moved);
        const std::string errors = scratch.Path + "/errors.txt";
        const std::string out = scratch.Path + "/out" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // A warning is no failure: the exit code stays 0. EXPECT lets the test go on after a
        // mismatch, so the impulse is still put back below.
        EXPECT_EQ(RunCommand(std::string(KV_KVLV2PRESET) + " " + Quoted(kvp) + " " + Quoted(out) + " >/dev/null 2>" +
                             Quoted(errors)),
                  0);
        // The following cases save their presets from the same file.
        if (c.RemoveImpulse)
            std::filesystem::rename(moved, impulse);
        EXPECT_NE(ReadText(errors).find(std::string("warning: ")), std::string::npos) << ReadText(errors);
        EXPECT_NE(ReadText(errors).find(c.Warning), std::string::npos) << ReadText(errors);
        const std::string ttl = ReadText(out + "/warn" + std::to_string(&c - cases) + ".preset.lv2/warn" +
                                         std::to_string(&c - cases) + ".ttl");
        EXPECT_EQ(ttl.find("<urn:korventa:halvora#impulse>") != std::string::npos, c.NamesImpulse) << ttl;
    }
}

}  // namespace
