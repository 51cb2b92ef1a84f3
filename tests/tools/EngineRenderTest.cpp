#include "tools/EngineRender.h"

#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

namespace {

RenderOptions Options(const std::string& impulse, const std::string& input, const std::string& output, int quality) {
    RenderOptions o;
    o.Impulse = impulse;
    o.Input = input;
    o.Output = output;
    o.Quality = quality;
    return o;
}

}  // namespace

TEST(EngineRender, MatchesTheReferenceConvolution) {
    struct Case {
        WORD Tag, Channels, ImpulseChannels;
        DWORD Rate;
    };
    for (const Case c : {Case{WAVE_FORMAT_PCM, 2, 2, 44100}, Case{WAVE_FORMAT_IEEE_FLOAT, 1, 1, 96000},
                         Case{WAVE_FORMAT_IEEE_FLOAT, 2, 1, 48000}, Case{WAVE_FORMAT_PCM, 1, 2, 8000}}) {
        SCOPED_TRACE(DescribeFormat(MakeRenderFormat(c.Tag, c.Channels, c.Rate)) + ", impulse channels " +
                     std::to_string(c.ImpulseChannels));
        const bool pcm = c.Tag == WAVE_FORMAT_PCM;
        const std::vector<float> dry = TestNoise(20000 * c.Channels, pcm ? 6000.0f : 0.5f, 7);
        const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
        WriteWave(in, c.Tag, c.Channels, c.Rate, dry);
        WriteWave(hall, WAVE_FORMAT_PCM, c.ImpulseChannels, c.Rate, TestImpulse(300, c.ImpulseChannels, 11));

        const RenderOutcome outcome = RenderFileWithEngine(Options(hall, in, out, 5));
        ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
        const WaveData expected = ReferenceRender(ReadWave(in), ReadWave(hall));
        const WaveData actual = ReadWave(out);
        EXPECT_EQ(std::memcmp(&actual.Format, &expected.Format, sizeof(WAVEFORMATEX)), 0);
        ASSERT_EQ(actual.Frames(), 20300u);
        float peak = 0, error = 0;
        for (size_t i = 0; i < expected.Samples.size(); ++i) {
            peak = std::max(peak, std::fabs(expected.Samples[i]));
            error = std::max(error, std::fabs(actual.Samples[i] - expected.Samples[i]));
        }
        // 16-bit output is truncated toward zero.
        EXPECT_LT(error, pcm ? 1.01f : 1e-5f * peak) << "peak " << peak;
        for (const std::string& p : {in, hall, out}) std::remove(p.c_str());
    }
}

TEST(EngineRender, OutputIsTheInputPlusTheTail) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    const uint64_t frames = 2 * RenderChunkFrames + 1001;  // odd, and several media samples long
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(frames * 2, 3000.0f, 3));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 44100, TestImpulse(1000, 1, 5));
    for (int quality = 1; quality <= 5; ++quality) {
        for (const bool dry : {false, true}) {
            RenderOptions options = Options(hall, in, out, quality);
            if (dry) options.DryLevel = 0;
            const RenderOutcome outcome = RenderFileWithEngine(options);
            ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
            EXPECT_EQ(ReadWave(out).Frames(), RenderedFrames(frames, 1000, quality, dry))
                << "quality " << quality << (dry ? ", with dry" : "");
        }
    }
    for (const std::string& p : {in, hall, out}) std::remove(p.c_str());
}

TEST(EngineRender, FailuresAndTheMissingImpulse) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    const std::vector<float> dry = TestNoise(5000 * 2, 3000.0f, 9);
    WriteWave(in, WAVE_FORMAT_PCM, 2, 22050, dry);
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 22050, TestImpulse(100, 2, 1));
    const std::string eightBit = FixturePath("8bit.wav");
    {
        std::FILE* f = std::fopen(eightBit.c_str(), "wb");
        const uint8_t header[44] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0,
                                    'd', 'a', 't', 'a', 4, 0, 0, 0};
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite("\x80\x80\x80\x80", 1, 4, f);
        std::fclose(f);
    }
    struct Case {
        const char* Name;
        RenderOptions Options;
        int Exit;
        std::string Message;
    };
    const Case cases[] = {
        {"missing input", Options(hall, in + ".none", out, 5), RenderExitFailed, in + ".none: cannot open the file"},
        {"8-bit input", Options(hall, eightBit, out, 5), RenderExitFailed, eightBit + ": unsupported format (8-bit PCM"},
        {"long impulse path", Options(std::string(300, 'x'), in, out, 5), RenderExitUsage, "--impulse: the path is longer"},
        {"missing folder", Options(hall, in, FixturePath("none/out.wav"), 5), RenderExitFailed,
         FixturePath("none/out.wav") + ": cannot create the file"},
    };
    for (const Case& c : cases) {
        const RenderOutcome outcome = RenderFileWithEngine(c.Options);
        EXPECT_EQ(outcome.Exit, c.Exit) << c.Name;
        EXPECT_EQ(outcome.Message.rfind(c.Message, 0), 0u) << c.Name << ": " << outcome.Message;
        EXPECT_TRUE(outcome.Summary.empty()) << c.Name;
        EXPECT_FALSE(FileExists(out)) << c.Name;
    }

    // No impulse: a warning, and the dry signal exactly.
    RenderOptions options = Options(hall + ".none", in, out, 5);
    options.DryLevel = 0;
    const RenderOutcome outcome = RenderFileWithEngine(options);
    EXPECT_EQ(outcome.Exit, RenderExitImpulseNotFound);
    EXPECT_EQ(outcome.Message, "warning: impulse " + hall + ".none was not found or is not an impulse: the output "
                               "holds the dry signal only");
    EXPECT_EQ(outcome.Summary.rfind("wrote " + out + ": 16-bit PCM, stereo, 22050 Hz, ", 0), 0u) << outcome.Summary;
    const WaveData written = ReadWave(out);
    ASSERT_GE(written.Samples.size(), dry.size());
    EXPECT_TRUE(std::equal(dry.begin(), dry.end(), written.Samples.begin()));
    for (const std::string& p : {in, hall, out, eightBit}) std::remove(p.c_str());
}

// The output may replace its own input.
TEST(EngineRender, RendersInPlace) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, TestNoise(30000, 0.5f, 6));
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 44100, TestImpulse(500, 2, 8));
    ASSERT_EQ(RenderFileWithEngine(Options(hall, in, out, 4)).Exit, RenderExitOk);
    const RenderOutcome outcome = RenderFileWithEngine(Options(hall, in, in, 4));
    ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
    EXPECT_EQ(ReadWave(in).Samples, ReadWave(out).Samples);
    EXPECT_FALSE(FileExists(in + ".part"));
    for (const std::string& p : {in, hall, out}) std::remove(p.c_str());
}
