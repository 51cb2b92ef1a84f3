// The Windows render tool end to end: korventa.dll in the system's filter
// graph manager, against the engine-only render of the same file.
#include "tools/EngineRender.h"
#include "tools/GraphRender.h"
#include "tools/ExampleSignals.h"

#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Leaves the other fields at their defaults, so that a test states just what it changes.
// KV_TEST_DLL is a macro the build has to define.
RenderOptions Options(const std::string& impulse, const std::string& input, const std::string& output) {
    RenderOptions o;
    o.Impulse = impulse;
    o.Input = input;
    o.Output = output;
    o.Dll = KV_TEST_DLL;
    return o;
}

}  // namespace

// Renders each case twice with the same options but for the output path, first through the graph
// and then with the engine, and compares summary, format, length and samples.
TEST(GraphRender, SameOutputAsTheEngineAlone) {
    const std::string hall = FixturePath("hall.wav"), in = FixturePath("in.wav");
    const std::string viaGraph = FixturePath("graph.wav"), viaEngine = FixturePath("engine.wav");
    const ExampleSound impulse = SyntheticHall();  // 2 s, stereo
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 44100, std::vector<float>(impulse.Samples.begin(), impulse.Samples.end()));

    struct Case {
        WORD Tag;
        int Quality;
        bool Mix;         // dry signal, width and delay as well
        // Without the delay both shorter cases come to 485100: 2 * (6 * 32768 + 23892 + 22050) and
        // 6 * 65536 + 47784 + 44100. The delay of 12.5 ms is 551.25 frames at 44100 Hz, or 275.6
        // positions of two frames, cut to 551 and 275.
        uint64_t Frames;  // of output
    };
    // 441000 input frames, L = 88200: at quality 5 the input and the whole
    // tail; at quality 3 B = 32768 positions, six blocks, then 23892 + 22050
    // positions of two frames; at quality 4 B = 65536, six blocks, then
    // 47784 + 44100. The 12.5 ms delay holds the wet signal back and the
    // drain lets it out: 275 positions of two frames at quality 3, 551
    // frames at quality 4.
    for (const Case c : {Case{WAVE_FORMAT_PCM, 5, false, 529200}, Case{WAVE_FORMAT_PCM, 3, true, 485100 + 2 * 275},
                         Case{WAVE_FORMAT_IEEE_FLOAT, 4, true, 485100 + 551}}) {
        const bool pcm = c.Tag == WAVE_FORMAT_PCM;
        SCOPED_TRACE((pcm ? "16-bit, quality " : "float, quality ") + std::to_string(c.Quality));
        const uint32_t frames = 10 * 44100;
        WriteWave(in, c.Tag, 2, 44100, TestNoise(frames * 2, pcm ? 8000.0f : 0.25f, c.Quality));
        RenderOptions options = Options(hall, in, viaGraph);
        options.Quality = c.Quality;
        if (c.Mix) {
            // In the units of the options this is -6 dB of dry signal, a width of 80 % and a delay
            // of 12.5 ms.
            options.DryLevel = -60;
            options.ResponseWidth = 80;
            options.ResponseDelay = 125;
        }
        const RenderOutcome graph = RenderFileThroughGraph(options);
        ASSERT_EQ(graph.Exit, RenderExitOk) << graph.Message;
        options.Output = viaEngine;
        const RenderOutcome engine = RenderFileWithEngine(options);
        ASSERT_EQ(engine.Exit, RenderExitOk) << engine.Message;
        // Skips six leading characters and the output path, which differs between the two runs;
        // the rest must match.
        EXPECT_EQ(graph.Summary.substr(6 + viaGraph.size()), engine.Summary.substr(6 + viaEngine.size()));

        const WaveData a = ReadWave(viaGraph), b = ReadWave(viaEngine);
        EXPECT_EQ(std::memcmp(&a.Format, &b.Format, sizeof a.Format), 0);
        // The length checks are fatal because the loop below indexes both sample arrays with one
        // counter.
        ASSERT_EQ(a.Frames(), c.Frames);
        ASSERT_EQ(a.Samples.size(), b.Samples.size());
        for (size_t i = 0; i < a.Samples.size(); ++i) {
            // 16-bit output may differ by one step. Float output is held to a relative 1e-6 with a
            // floor for quiet samples: the limit is 2.5e-7 at 0.25, and 1e-9 wherever the sample
            // is below 1e-3.
            const float limit = pcm ? 1.0f : 1e-6f * std::max(1e-3f, std::fabs(b.Samples[i]));
            ASSERT_LE(std::fabs(a.Samples[i] - b.Samples[i]), limit) << "sample " << i;
        }
    }
    for (const std::string& p : {hall, in, viaGraph, viaEngine})
        std::remove(p.c_str());
}

TEST(GraphRender, MissingImpulseGivesTheDrySignalAndAWarning) {
    const std::string in = FixturePath("in.wav"), out = FixturePath("out.wav");
    const std::vector<float> dry = TestNoise(3000, 5000.0f, 4);
    WriteWave(in, WAVE_FORMAT_PCM, 1, 32000, dry);

    // Unless --dry asks for the dry signal, nothing is written and an
    // earlier file stays.
    WriteWave(out, WAVE_FORMAT_PCM, 1, 32000, std::vector<float>(10, 7.0f));
    // DryLevel is unset here, so the render is refused and the ten samples of 7 must survive.
    const RenderOutcome refused = RenderFileThroughGraph(Options(FixturePath("none.wav"), in, out));
    EXPECT_EQ(refused.Exit, RenderExitImpulseNotFound);
    EXPECT_NE(refused.Message.find("was not found or is not an impulse: nothing written"), std::string::npos)
        << refused.Message;
    EXPECT_EQ(ReadWave(out).Samples, std::vector<float>(10, 7.0f));
    EXPECT_FALSE(FileExists(out + ".part"));

    RenderOptions options = Options(FixturePath("none.wav"), in, out);
    // Zero is a level of 0 dB, not an unset one, so the dry signal must come back sample for
    // sample. The exit code still reports the missing impulse although a file was written.
    options.DryLevel = 0;
    const RenderOutcome outcome = RenderFileThroughGraph(options);
    EXPECT_EQ(outcome.Exit, RenderExitImpulseNotFound);
    EXPECT_NE(outcome.Message.find("was not found or is not an impulse: the output holds the dry signal only"),
              std::string::npos)
        << outcome.Message;
    const WaveData written = ReadWave(out);
    // The output may run on past the input, so just its start is compared; the fatal check keeps
    // std::equal within the buffer.
    ASSERT_GE(written.Samples.size(), dry.size());
    EXPECT_TRUE(std::equal(dry.begin(), dry.end(), written.Samples.begin()));
    for (const std::string& p : {in, out})
        std::remove(p.c_str());
}

// The output may replace its own input: the source lets go of it at its end.
TEST(GraphRender, RendersInPlace) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(30000, 4000.0f, 6));
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 44100, TestImpulse(500, 2, 8));
    // The reference render comes first, since the second one replaces the input that both are made
    // from.
    ASSERT_EQ(RenderFileThroughGraph(Options(hall, in, out)).Exit, RenderExitOk);
    const RenderOutcome outcome = RenderFileThroughGraph(Options(hall, in, in));
    ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
    EXPECT_EQ(ReadWave(in).Samples, ReadWave(out).Samples);
    // The working file beside the output must be gone once the render has succeeded.
    EXPECT_FALSE(FileExists(in + ".part"));
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}

TEST(GraphRender, FailuresSayWhyAndWriteNothing) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_IEEE_FLOAT, 2, 48000, TestNoise(2000, 0.5f, 2));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 48000, TestImpulse(100, 1, 3));
    RenderOptions badDll = Options(hall, in, out);
    badDll.Dll = FixturePath("none.dll");
    // kernel32.dll loads but offers no COM class objects, so this case gets past the loading step
    // at which badDll fails.
    RenderOptions notCom = Options(hall, in, out);
    notCom.Dll = "kernel32.dll";
    struct Case {
        const char* Name;
        // Within Case this member hides the function Options; the rows below lie outside the
        // struct and call the function.
        RenderOptions Options;
        std::string Message;
    };
    const Case cases[] = {
        {"missing input", Options(hall, in + ".none", out), in + ".none: cannot open the file"},
        {"missing DLL", badDll, badDll.Dll + ": cannot load the DLL"},
        {"not a COM server", notCom, "kernel32.dll: not a COM server"},
        {"missing folder", Options(hall, in, FixturePath("none/out.wav")),
         FixturePath("none/out.wav") + ": cannot create the file"},
    };
    for (const Case& c : cases) {
        const RenderOutcome outcome = RenderFileThroughGraph(c.Options);
        EXPECT_EQ(outcome.Exit, RenderExitFailed) << c.Name;
        // rfind from position 0 finds the text at the very start or not at all, so a message may
        // go on with more detail.
        EXPECT_EQ(outcome.Message.rfind(c.Message, 0), 0u) << c.Name << ": " << outcome.Message;
        EXPECT_FALSE(FileExists(out)) << c.Name;
    }
    for (const std::string& p : {in, hall})
        std::remove(p.c_str());
}

// An input cut short renders what it holds, with a warning giving both lengths.
TEST(GraphRender, AnInputCutShortSaysSo) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_PCM, 1, 32000, TestNoise(3000, 4000.0f, 12));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 32000, TestImpulse(200, 1, 13));
    // Cuts the data to 1000 frames of 2 bytes behind the 44-byte header, which still declares
    // 3000.
    std::filesystem::resize_file(in, 44 + 1000 * 2);
    RenderOptions options = Options(hall, in, out);
    options.Quality = 5;
    const RenderOutcome outcome = RenderFileThroughGraph(options);
    // A short input counts as a success: the exit code stays OK and the message carries the
    // warning.
    EXPECT_EQ(outcome.Exit, RenderExitOk);
    EXPECT_EQ(
        outcome.Message,
        "warning: " + in + " is shorter than its header says: 3000 frames declared, 1000 held; rendered the 1000");
    // At quality 5 the output is as long as the frames held plus the impulse: 1000 + 200.
    EXPECT_EQ(ReadWave(out).Frames(), 1000u + 200u);
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}

// A true-stereo impulse through Wine's graph, in block and low latency: the
// same output as the engine alone, and not the stereo output of its outer
// channels.
TEST(GraphRender, TrueStereoImpulseInEveryMode) {
    const std::string four = FixturePath("four.wav"), two = FixturePath("two.wav"), in = FixturePath("in.wav");
    const std::string viaGraph = FixturePath("graph.wav"), viaEngine = FixturePath("engine.wav");
    const std::vector<float> h = TestImpulse(6000, 4, 21);
    std::vector<float> outer;
    // Keeps channels 0 and 3 of each four-channel frame. If rendering ignored the inner two, this
    // impulse would give the same output as the full one and the last check in the latency loop
    // would fail.
    for (size_t i = 0; i < h.size(); i += 4) {
        outer.push_back(h[i]);
        outer.push_back(h[i + 3]);
    }
    WriteWave(four, WAVE_FORMAT_PCM, 4, 44100, h);
    WriteWave(two, WAVE_FORMAT_PCM, 2, 44100, outer);
    WriteWave(in, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, TestNoise(30000 * 2, 0.25f, 6));
    // 0 is block latency and 1 is low latency.
    for (int latency : {0, 1}) {
        SCOPED_TRACE(latency);
        RenderOptions options = Options(four, in, viaGraph);
        options.Quality = 5;
        options.Latency = latency;
        ASSERT_EQ(RenderFileThroughGraph(options).Exit, RenderExitOk);
        options.Output = viaEngine;
        ASSERT_EQ(RenderFileWithEngine(options).Exit, RenderExitOk);
        const WaveData a = ReadWave(viaGraph), b = ReadWave(viaEngine);
        // 30000 input frames plus the 6000 of the impulse.
        ASSERT_EQ(a.Frames(), 36000u);
        ASSERT_EQ(a.Samples.size(), b.Samples.size());
        for (size_t i = 0; i < a.Samples.size(); ++i) {
            ASSERT_LE(std::fabs(a.Samples[i] - b.Samples[i]), 1e-6f * std::max(1e-3f, std::fabs(b.Samples[i])))
                << "sample " << i;
        }
        // Overwrites the engine's file, whose samples are already held in b. Quality and latency
        // stay as they were, so what differs is the impulse.
        options.Impulse = two;
        ASSERT_EQ(RenderFileWithEngine(options).Exit, RenderExitOk);
        EXPECT_FALSE(ReadWave(viaEngine).Samples == a.Samples);
    }
    for (const std::string& p : {four, two, in, viaGraph, viaEngine})
        std::remove(p.c_str());
}
