/*
 * Feeds command lines to ParseRenderOptions and checks the record it fills or the message it
 * gives. Parse puts the program name in front and returns the outcome, the options and the message
 * together. The expected numbers are in the record's units: tenths of a dB for levels and gains,
 * tenths of a millisecond for the delay, hundredths of a second for the decay limit, Hz for
 * frequencies and percent for the width. The file names are mere text here; none of the files is
 * created.
 */
#include "tools/RenderOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Options can matter even when Ok is not looked at: the help test reads Help straight from it.
struct Parsed {
    bool Ok;
    RenderOptions Options;
    std::string Message;
};

Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kvrender");
    Parsed p;
    p.Ok = ParseRenderOptions(static_cast<int>(args.size()), args.data(), &p.Options, &p.Message);
    return p;
}

}  // namespace

TEST(RenderOptions, ConvertsFriendlyUnitsToTheRecordsUnits) {
    // A value may be the next argument or follow an equals sign, and may carry its unit or not. A
    // value with a leading minus, such as -6dB, is not mistaken for an option.
    const Parsed p = Parse({"--dry", "-6dB", "--wet=+2.55", "--width", "30%", "--delay", "-12.5ms", "--quality", "5",
                            "--decay-limit", "1.4 s", "--low-gain", "3", "--high-freq", "8kHz", "--impulse", "hall.wvi",
                            "in.wav", "out.wav"});
    ASSERT_TRUE(p.Ok) << p.Message;
    const RenderOptions& o = p.Options;
    EXPECT_EQ(o.Impulse, "hall.wvi");
    EXPECT_EQ(o.Input, "in.wav");
    EXPECT_EQ(o.Output, "out.wav");
    EXPECT_EQ(o.DryLevel, -60);
    EXPECT_EQ(o.WetLevel, 26);  // rounded to the nearest tenth of a dB
    EXPECT_EQ(o.ResponseWidth, 30);
    // -12.5 ms times ten.
    EXPECT_EQ(o.ResponseDelay, -125);
    EXPECT_EQ(o.Quality, 5);
    // 1.4 s is 140 hundredths of a second.
    EXPECT_EQ(o.DecayLimit, 140);
    EXPECT_EQ(o.ApplyEnvelope, 1);  // a decay limit switches the envelope on
    EXPECT_EQ(o.LowShelfGain, 30);
    EXPECT_EQ(o.LowShelfOn, 1);
    // A gain alone switches its shelf on and leaves the frequency unset, so no default is filled
    // in. The high shelf below is the mirror case, switched on by its frequency.
    EXPECT_FALSE(o.LowShelfFreq);
    EXPECT_EQ(o.HighShelfFreq, 8000);
    EXPECT_EQ(o.HighShelfOn, 1);
    EXPECT_FALSE(o.HighShelfGain);
}

TEST(RenderOptions, UnsetParametersStayUnsetAndSwitchesWin) {
    const Parsed plain = Parse({"--impulse", "h.wav", "a.wav", "b.wav"});
    ASSERT_TRUE(plain.Ok) << plain.Message;
    EXPECT_FALSE(plain.Options.DryLevel || plain.Options.WetLevel || plain.Options.ApplyEnvelope ||
                 plain.Options.LowShelfOn || plain.Options.HighShelfOn);
    // The tools render at quality 5 unless told otherwise, by an option or a preset.
    EXPECT_EQ(plain.Options.Quality, 5);
    EXPECT_EQ(Parse({"--quality", "2", "--impulse", "h.wav", "a.wav", "b.wav"}).Options.Quality, 2);
    // A preset takes the place of --impulse, which is otherwise required. The quality then stays
    // unset instead of becoming 5.
    const Parsed preset = Parse({"--load-preset", "p.preset", "a.wav", "b.wav"});
    ASSERT_TRUE(preset.Ok) << preset.Message;
    EXPECT_FALSE(preset.Options.Quality);

    // Both switches come before the value that would turn them on, so an explicit off holds
    // against a later value. That value is stored all the same: 2 s as 200 and -4 dB as -40.
    const Parsed explicitOff = Parse({"--envelope", "off", "--decay-limit", "2", "--high-shelf", "OFF", "--high-gain",
                                      "-4", "--impulse", "h.wav", "a.wav", "b.wav"});
    ASSERT_TRUE(explicitOff.Ok) << explicitOff.Message;
    EXPECT_EQ(explicitOff.Options.ApplyEnvelope, 0);
    EXPECT_EQ(explicitOff.Options.DecayLimit, 200);
    EXPECT_EQ(explicitOff.Options.HighShelfOn, 0);
    EXPECT_EQ(explicitOff.Options.HighShelfGain, -40);
}

TEST(RenderOptions, LevelsOffAndRangeEnds) {
    struct Case {
        const char* Value;
        int32_t Expected;
    };
    // -80 dB is the bottom of the range and gives the same -800 as off. The value -79.9 stays just
    // above it, and a number may start with its decimal point.
    for (const Case c : {Case{"off", -800}, Case{"-INF", -800}, Case{"-80", -800}, Case{"20", 200}, Case{"-79.9", -799},
                         Case{".5", 5}}) {
        const Parsed p = Parse({"--dry", c.Value, "--impulse", "h.wav", "a.wav", "b.wav"});
        ASSERT_TRUE(p.Ok) << c.Value << ": " << p.Message;
        EXPECT_EQ(p.Options.DryLevel, c.Expected) << c.Value;
    }
    const Parsed ends = Parse(
        {"--delay", "-0.5s", "--decay-limit", "10ms", "--low-freq", "15kHz", "--impulse", "h.wav", "a.wav", "b.wav"});
    ASSERT_TRUE(ends.Ok) << ends.Message;
    // -0.5 s is -500 ms, or -5000 tenths of a millisecond.
    EXPECT_EQ(ends.Options.ResponseDelay, -5000);
    // 10 ms is 0.01 s, a single step of this field.
    EXPECT_EQ(ends.Options.DecayLimit, 1);
    EXPECT_EQ(ends.Options.LowShelfFreq, 15000);
}

TEST(RenderOptions, BadCommandLinesSayWhy) {
    struct Case {
        std::vector<const char*> Args;
        const char* Message;
    };
    // Each text is the expected start of the message, compared as a prefix. At the end of a line
    // --wet is reported as lacking a value, but --bogus as unknown, so the name is checked first.
    const Case cases[] = {
        {{"--wet", "30", "--impulse", "h", "a", "b"}, "--wet: '30' is outside -80..20 dB or off"},
        {{"--quality", "3.5", "--impulse", "h", "a", "b"}, "--quality: '3.5' is not a whole number"},
        {{"--quality", "0", "--impulse", "h", "a", "b"}, "--quality: '0' is outside 1..5"},
        {{"--delay", "10Hz", "--impulse", "h", "a", "b"}, "--delay: '10Hz' is not a valid value"},
        {{"--dry", "1e1", "--impulse", "h", "a", "b"}, "--dry: '1e1' is not a valid value"},
        {{"--dry", "nan", "--impulse", "h", "a", "b"}, "--dry: 'nan' is not a valid value"},
        {{"--width", "off", "--impulse", "h", "a", "b"}, "--width: 'off' is not a valid value"},
        {{"--high-freq", "25kHz", "--impulse", "h", "a", "b"}, "--high-freq: '25kHz' is outside 20..20000 Hz"},
        {{"--envelope", "maybe", "--impulse", "h", "a", "b"}, "--envelope: 'maybe' is neither on nor off"},
        {{"--reverb", "1", "--impulse", "h", "a", "b"}, "unknown option '--reverb'"},
        {{"-x", "--impulse", "h", "a", "b"}, "unknown option '-x'"},
        {{"--impulse", "h", "a", "b", "--wet"}, "--wet needs a value"},
        {{"--impulse", "h", "a", "b", "--bogus"}, "unknown option '--bogus'"},
        {{"--impulse=", "a", "b"}, "--impulse: the path is empty"},
        {{"--impulse", "h", "a", "b", "c"}, "too many file names ('c')"},
        {{"--impulse", "h", "a"}, "an output file is needed"},
        {{"--impulse", "h"}, "an input and an output file are needed"},
        {{"a", "b"}, "--impulse is needed"},
        {{"--package", "on", "--impulse", "h", "a", "b"}, "--package on needs --save-preset"},
        {{"--save-preset", "p", "--impulse", "h", "a"}, "an output file is needed"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.Args);
        EXPECT_FALSE(p.Ok) << c.Message;
        EXPECT_EQ(p.Message.rfind(c.Message, 0), 0u) << p.Message;
    }
}

// A preset may be saved without rendering; "-" names a stream, not an option.
TEST(RenderOptions, SavingAPresetAloneAndStreams) {
    // With --save-preset both file names may be left out together. An input without an output is
    // still refused, as the last row of the test above shows.
    const Parsed save = Parse({"--impulse", "h.wav", "--package", "on", "--save-preset", "p.preset"});
    ASSERT_TRUE(save.Ok) << save.Message;
    EXPECT_EQ(save.Options.Input, "");
    EXPECT_EQ(save.Options.SavePreset, "p.preset");
    const Parsed streams = Parse({"--impulse", "h.wav", "-", "-"});
    ASSERT_TRUE(streams.Ok) << streams.Message;
    EXPECT_EQ(streams.Options.Input, "-");
    EXPECT_EQ(streams.Options.Output, "-");
}

TEST(RenderOptions, HelpAndFileNamesThatLookLikeOptions) {
    EXPECT_TRUE(Parse({"--wet", "99", "--help"}).Options.Help);  // help wins over a bad option
    EXPECT_TRUE(Parse({"-h"}).Options.Help);

    // After a bare -- the remaining arguments are file names, so --help becomes the output path
    // and does not ask for help.
    const Parsed p = Parse({"--impulse", "h.wav", "--", "-in.wav", "--help"});
    ASSERT_TRUE(p.Ok) << p.Message;
    EXPECT_FALSE(p.Options.Help);
    EXPECT_EQ(p.Options.Input, "-in.wav");
    EXPECT_EQ(p.Options.Output, "--help");
}

TEST(RenderOptions, UsageNamesTheDllOptionOnlyForTheGraphTool) {
    // The second argument decides whether the text lists --dll.
    EXPECT_EQ(RenderUsage("kvrender", false).find("--dll"), std::string::npos);
    EXPECT_NE(RenderUsage("kvgraphrender", true).find("--dll PATH"), std::string::npos);
    EXPECT_EQ(RenderUsage("kvrender", false).rfind("usage: kvrender [options]", 0), 0u);
}

TEST(RenderOptions, LatencyModesByName) {
    // Block latency is the default and is stored as 0, low as 1 and zero as 2. The capital in Zero
    // is accepted.
    EXPECT_EQ(Parse({"--impulse", "h.wav", "in.wav", "out.wav"}).Options.Latency, 0);
    EXPECT_EQ(Parse({"--latency", "low", "--impulse", "h.wav", "in.wav", "out.wav"}).Options.Latency, 1);
    EXPECT_EQ(Parse({"--latency=Zero", "--impulse", "h.wav", "in.wav", "out.wav"}).Options.Latency, 2);
    EXPECT_EQ(Parse({"--latency", "block", "--impulse", "h.wav", "in.wav", "out.wav"}).Options.Latency, 0);
    const Parsed bad = Parse({"--latency", "64", "--impulse", "h.wav", "in.wav", "out.wav"});
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Message, "--latency: '64' is not a valid value (block, low or zero)");
    EXPECT_NE(RenderUsage("kvrender", false).find("--latency MODE"), std::string::npos);
}
