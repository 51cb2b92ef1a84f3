// The render tools' preset options, through the engine-only tool.
#include "tools/EngineRender.h"
#include "tools/RenderOptions.h"
#include "tests/filter/PresetRenderSupport.h"
#include "tests/filter/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each row is a command line without the program name, followed either by the exact error text or
// by the option values expected after parsing. Fields a row leaves out keep their initializers, so
// an accepted row also checks that options it doesn't mention stay empty or unset.
TEST(PresetRenderTool, CommandLine) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // null: accepted
        const char* load = "";
        const char* save = "";
        // The expected value has three states, because --package=off must give 0 while leaving the
        // option out must give no value at all; value_or(-1) below maps the missing value to -1.
        int32_t package = -1;  // -1: not given
    } const cases[] = {
        {{"--load-preset", "p.kvp", "in.wav", "out.wav"}, nullptr, "p.kvp"},
        {{"--impulse", "h.wav", "--package", "on", "--save-preset", "s.kvp", "in.wav", "out.wav"},
         nullptr,
         "",
         "s.kvp",
         1},
        {{"--impulse", "h.wav", "--package=off", "in.wav", "out.wav"}, nullptr, "", "", 0},
        {{"--impulse", "h.wav", "--package", "maybe", "in.wav", "out.wav"}, "--package: 'maybe' is neither on nor off"},
        {{"--save-preset", "s.kvp", "in.wav", "out.wav"}, "--impulse is needed"},
        {{"--impulse", "h.wav", "--load-preset", "", "in.wav", "out.wav"}, "--load-preset: the path is empty"},
    };
    for (const Case& c : cases) {
        // The parser gets argv as main would, with the program name in slot 0 and the arguments
        // after it.
        std::vector<const char*> argv = {"kvrender"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RenderOptions options;
        std::string message;
        const bool parsed = ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), &options, &message);
        const std::string name = c.args[0] + std::string(" ") + c.args[1];
        // A refused row is compared with the whole message and then skipped, as the contents of
        // options are not specified after a failed parse.
        if (c.error != nullptr) {
            EXPECT_FALSE(parsed) << name;
            EXPECT_EQ(message, c.error) << name;
            continue;
        }
        ASSERT_TRUE(parsed) << name << ": " << message;
        EXPECT_EQ(options.LoadPreset, c.load) << name;
        EXPECT_EQ(options.SavePreset, c.save) << name;
        EXPECT_EQ(options.PackageImpulse.value_or(-1), c.package) << name;
    }
}

// Gives each test its own folder with a 6000-frame input and a 2000-frame impulse, both stereo.
// Files made by one test are never seen by another.
class PresetRenderToolTest : public ::testing::Test {
protected:
    PresetRenderToolTest() {
        std::vector<float> left(6000), right(6000);
        for (size_t i = 0; i < left.size(); ++i) {
            // The channels differ in both pitch and amplitude, so a swap or a mix of left and
            // right would change the rendered bytes.
            left[i] = std::round(8000.0f * std::sin(0.021f * float(i)));
            right[i] = std::round(6000.0f * std::sin(0.017f * float(i)));
        }
        EXPECT_EQ(WaveWrite16(input_.c_str(), left.data(), right.data(), 6000, kRate, 2), 0);
        WriteStereoImpulse(hall_, 2000, 51);
    }

    // Takes the options by value, so filling in the paths leaves the caller's copy as it was and
    // that copy can be the base for a further run.
    RenderOutcome Run(RenderOptions options, const std::string& output) {
        options.Input = input_;
        options.Output = output;
        return RenderFileWithEngine(options);
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialized in order of declaration. It is also destroyed last.
    ScratchFolder folder_;
    const std::string input_ = folder_.File("in.wav");
    const std::string hall_ = folder_.File("hall.wav");
};

TEST_F(PresetRenderToolTest, PackagedPresetRendersWithoutTheImpulseFile) {
    RenderOptions plain;
    plain.Impulse = hall_;
    // The loading run further down sets no level, so this value has to reach it through the
    // preset.
    plain.WetLevel = -30;
    ASSERT_EQ(Run(plain, folder_.File("ref.wav")).Exit, RenderExitOk);

    RenderOptions saving = plain;
    saving.PackageImpulse = 1;
    saving.SavePreset = folder_.File("hall.kvp");
    const RenderOutcome saved = Run(saving, folder_.File("saved.wav"));
    ASSERT_EQ(saved.Exit, RenderExitOk) << saved.Message;
    // Anything above the base size means that impulse bytes were stored behind the record.
    EXPECT_GT(std::filesystem::file_size(saving.SavePreset), kPresetBaseSize);
    // From here on the preset is the only source of the impulse, so the last render can't succeed
    // by opening the original file.
    std::filesystem::remove(hall_);

    RenderOptions loading;
    loading.LoadPreset = saving.SavePreset;
    const RenderOutcome loaded = Run(loading, folder_.File("loaded.wav"));
    ASSERT_EQ(loaded.Exit, RenderExitOk) << loaded.Message;
    const std::vector<uint8_t> reference = ReadWholeFile(folder_.File("ref.wav"));
    // Whole files are compared, headers included: saving a preset must not alter the render it
    // accompanies, and loading must repeat it exactly.
    EXPECT_EQ(ReadWholeFile(folder_.File("saved.wav")), reference);
    EXPECT_EQ(ReadWholeFile(folder_.File("loaded.wav")), reference);
}

TEST_F(PresetRenderToolTest, PresetWithoutPackagingNamesTheImpulse) {
    RenderOptions saving;
    saving.Impulse = hall_;
    saving.SavePreset = folder_.File("plain.kvp");
    ASSERT_EQ(Run(saving, folder_.File("a.wav")).Exit, RenderExitOk);
    // Exactly the base size means the record alone was stored. The impulse file is left in place
    // here, because the loading run has to open it by the name in the record.
    EXPECT_EQ(std::filesystem::file_size(saving.SavePreset), kPresetBaseSize);

    RenderOptions loading;
    loading.LoadPreset = saving.SavePreset;
    ASSERT_EQ(Run(loading, folder_.File("b.wav")).Exit, RenderExitOk);
    EXPECT_EQ(ReadWholeFile(folder_.File("b.wav")), ReadWholeFile(folder_.File("a.wav")));
}

TEST_F(PresetRenderToolTest, FailuresWriteNothing) {
    RenderOptions saving;
    saving.Impulse = hall_;
    saving.PackageImpulse = 1;
    saving.SavePreset = folder_.File("good.kvp");
    ASSERT_EQ(Run(saving, folder_.File("good.wav")).Exit, RenderExitOk);
    std::vector<uint8_t> cut = ReadWholeFile(saving.SavePreset);
    // 1000 bytes is less than the 1256 of header and record, so the data ends inside the record.
    cut.resize(1000);
    WriteWholeFile(folder_.File("cut.kvp"), cut);
    WriteWholeFile(folder_.File("notes.txt"), PatternBytes(100, 1));

    struct Case {
        const char* name;
        RenderOptions options;
        const char* message;
    } cases[] = {
        {"cut preset", {}, "is not a complete Halvora preset"},
        {"missing preset", {}, "cannot read the preset"},
        {"impulse not a WAVE file", {}, "cannot package the impulse"},
        {"preset folder missing", {}, "cannot write the preset"},
    };
    // The indexes follow the order of the rows above; the paths are filled in here because they
    // depend on the scratch folder.
    cases[0].options.LoadPreset = folder_.File("cut.kvp");
    cases[1].options.LoadPreset = folder_.File("none.kvp");
    cases[2].options.Impulse = folder_.File("notes.txt");
    cases[2].options.PackageImpulse = 1;
    cases[3].options.Impulse = hall_;
    // Everything needed for rendering is valid in this case, so it shows that a preset that can't
    // be written also prevents the output file.
    cases[3].options.SavePreset = folder_.File("no/such/folder.kvp");
    for (const Case& c : cases) {
        // All cases share one output name, so a file left by one case would make the later ones
        // fail too.
        const std::string output = folder_.File("failed.wav");
        const RenderOutcome outcome = Run(c.options, output);
        EXPECT_EQ(outcome.Exit, RenderExitFailed) << c.name;
        EXPECT_NE(outcome.Message.find(c.message), std::string::npos) << c.name << ": " << outcome.Message;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
}

}  // namespace
