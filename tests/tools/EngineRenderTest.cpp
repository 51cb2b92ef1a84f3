/*
 * Renders generated WAVE files through RenderFileWithEngine and checks the exit code, the message,
 * the summary and the file left on disk. A rendering test writes an input and an impulse to
 * fixture paths, fills a RenderOptions, renders, reads the output back and removes the files. The
 * expected samples come from a reference convolution, from a second render of equivalent input or,
 * off Windows, from input that sox has converted; the expected lengths are worked out by hand. One
 * test moves the working directory of the whole process, so it has to put it back before it ends.
 */
#include "tools/EngineRender.h"

#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Sets the four fields the tests vary and leaves the rest at their defaults, which means no dry
// signal and no preset until a test asks for them. The impulse comes first, then the input; both
// are strings, so a swap would compile. Input and output may be empty when the options only save a
// preset.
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
    // The cases cover both sample formats and an impulse with as many channels as the input, with
    // fewer and with more. Each runs at a different rate.
    for (const Case c : {Case{WAVE_FORMAT_PCM, 2, 2, 44100}, Case{WAVE_FORMAT_IEEE_FLOAT, 1, 1, 96000},
                         Case{WAVE_FORMAT_IEEE_FLOAT, 2, 1, 48000}, Case{WAVE_FORMAT_PCM, 1, 2, 8000}}) {
        SCOPED_TRACE(DescribeFormat(MakeRenderFormat(c.Tag, c.Channels, c.Rate)) + ", impulse channels " +
                     std::to_string(c.ImpulseChannels));
        const bool pcm = c.Tag == WAVE_FORMAT_PCM;
        // PCM samples are handled in 16-bit units and float samples around a full scale of 1,
        // hence 6000 against 0.5. The count is in samples, so it is multiplied by the channels to
        // give 20000 frames.
        const std::vector<float> dry = TestNoise(20000 * c.Channels, pcm ? 6000.0f : 0.5f, 7);
        const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
        WriteWave(in, c.Tag, c.Channels, c.Rate, dry);
        WriteWave(hall, WAVE_FORMAT_PCM, c.ImpulseChannels, c.Rate, TestImpulse(300, c.ImpulseChannels, 11));

        const RenderOutcome outcome = RenderFileWithEngine(Options(hall, in, out, 5));
        ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
        const WaveData expected = ReferenceRender(ReadWave(in), ReadWave(hall));
        const WaveData actual = ReadWave(out);
        EXPECT_EQ(std::memcmp(&actual.Format, &expected.Format, sizeof(WAVEFORMATEX)), 0);
        // 20000 input frames plus the 300 of the impulse. This stops the test on a wrong length
        // before the loop below indexes the output by the reference's size.
        ASSERT_EQ(actual.Frames(), 20300u);
        float peak = 0, error = 0;
        for (size_t i = 0; i < expected.Samples.size(); ++i) {
            peak = std::max(peak, std::fabs(expected.Samples[i]));
            error = std::max(error, std::fabs(actual.Samples[i] - expected.Samples[i]));
        }
        // 16-bit output is truncated toward zero.
        EXPECT_LT(error, pcm ? 1.01f : 1e-5f * peak) << "peak " << peak;
        for (const std::string& p : {in, hall, out})
            std::remove(p.c_str());
    }
}

TEST(EngineRender, OutputIsTheInputPlusTheTail) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    // At B = 1024 this is 512 * 1024 + 1001, so the last block is partial. Being odd, it also
    // leaves one frame without a partner when the rate is halved.
    const uint64_t frames = 525289;  // odd, and several chunks long
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(frames * 2, 3000.0f, 3));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 44100, TestImpulse(1000, 1, 5));
    // 525289 input frames, L = 1000. Every full block, then the last partial
    // one and floor(L / (d t)) positions of tail, d frames per position; at
    // the halved rate the odd last frame is a position of its own only
    // without the dry signal (with it, frames go in pairs).
    const struct {
        // Worked through for quality 3 without dry: 525289 frames make 262645 positions, the tail
        // adds 250, and 262895 positions of two frames give 525790. With dry the unpaired frame is
        // dropped, so 262644 + 250 positions give 525788.
        int quality;
        bool dry;
        uint64_t frames;
    } rows[] = {
        {5, false, 526289}, {5, true, 526289},   // B = 1024: 512 blocks, then 1001 + 1000
        {4, false, 525789}, {4, true, 525789},   // B = 512: 1025 blocks, then 489 + 500
        {3, false, 525790},                      // 262645 positions, B = 256: 1025 blocks, then 245 + 250
        {3, true, 525788},                       // 262644 positions: 1025 blocks, then 244 + 250
        {2, false, 525540}, {1, false, 525540},  // B = 128: 2051 blocks, then 117 + 125
        {2, true, 525538},  {1, true, 525538},   // 2051 blocks, then 116 + 125
    };
    for (const auto& r : rows) {
        RenderOptions options = Options(hall, in, out, r.quality);
        // Zero is a level, not "off": the dry signal is mixed in at unchanged strength. Leaving
        // the field at its default is what keeps it out.
        if (r.dry)
            options.DryLevel = 0;
        const RenderOutcome outcome = RenderFileWithEngine(options);
        ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
        EXPECT_EQ(ReadWave(out).Frames(), r.frames) << "quality " << r.quality << (r.dry ? ", with dry" : "");
    }
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}

TEST(EngineRender, FailuresAndTheMissingImpulse) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    const std::vector<float> dry = TestNoise(5000 * 2, 3000.0f, 9);
    WriteWave(in, WAVE_FORMAT_PCM, 2, 22050, dry);
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 22050, TestImpulse(100, 2, 1));
    const std::string doubles = FixturePath("double.wav");
    {
        // Written by hand as a 44-byte header and 8 bytes of data. It must be closed before the
        // cases run, or the bytes could still sit in the stdio buffer when the renderer opens the
        // file.
        std::FILE* f = std::fopen(doubles.c_str(), "wb");
        const uint8_t header[44] = {'R', 'I', 'F', 'F', 44, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                    ' ', 16,  0,   0,   0,  3, 0,   1,   0,   0x22, 0x56, 0,   0,   0x10, 0xB1,
                                    2,   0,   8,   0,   64, 0, 'd', 'a', 't', 'a',  8,    0,   0,   0};
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite("\0\0\0\0\0\0\0\0", 1, 8, f);
        std::fclose(f);
    }
    struct Case {
        const char* Name;
        RenderOptions Options;
        int Exit;
        std::string Message;
    };
    // Each case breaks one thing and leaves the other paths usable, so the message can be tied to
    // its cause. The overlong impulse path is a usage error, while the other three are failed
    // renders.
    const Case cases[] = {
        {"missing input", Options(hall, in + ".none", out, 5), RenderExitFailed, in + ".none: cannot open the file"},
        {"64-bit float input", Options(hall, doubles, out, 5), RenderExitFailed,
         doubles + ": unsupported format (64-bit float, mono, 22050 Hz)"},
        {"long impulse path", Options(std::string(300, 'x'), in, out, 5), RenderExitUsage,
         "--impulse: the path is longer"},
        {"missing folder", Options(hall, in, FixturePath("none/out.wav"), 5), RenderExitFailed,
         FixturePath("none/out.wav") + ": cannot create the file"},
    };
    for (const Case& c : cases) {
        const RenderOutcome outcome = RenderFileWithEngine(c.Options);
        EXPECT_EQ(outcome.Exit, c.Exit) << c.Name;
        // Searching backwards from position 0 can match only at position 0, so this asks whether
        // the message starts with the expected text. What follows that prefix is free to vary.
        EXPECT_EQ(outcome.Message.rfind(c.Message, 0), 0u) << c.Name << ": " << outcome.Message;
        EXPECT_TRUE(outcome.Summary.empty()) << c.Name;
        // Needs a path with no file on it beforehand. A refused render must not leave even an
        // empty output behind.
        EXPECT_FALSE(FileExists(out)) << c.Name;
    }

    // No impulse: nothing written, an earlier file kept, the path named,
    // also when it came from a preset.
    const std::string preset = FixturePath("none.preset");
    // Saving a preset succeeds although its impulse does not exist: the path is stored, and its
    // absence is reported only when a render needs it.
    RenderOptions save = Options(hall + ".none", "", "", 5);
    save.SavePreset = preset;
    ASSERT_EQ(RenderFileWithEngine(save).Exit, RenderExitOk);
    // The impulse stays empty here, so the path named in the refusal can only have come from the
    // preset.
    RenderOptions fromPreset = Options("", in, out, 5);
    fromPreset.LoadPreset = preset;
    const std::string refusal = "the impulse '" + hall +
                                ".none' was not found or is not an impulse: nothing "
                                "written (--dry LEVEL renders the dry signal alone)";
    for (const RenderOptions& o : {Options(hall + ".none", in, out, 5), fromPreset}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the render starts. It is written again for each round, which keeps the two checks
        // independent.
        std::ofstream(out) << "an earlier render";
        const RenderOutcome missing = RenderFileWithEngine(o);
        EXPECT_EQ(missing.Exit, RenderExitImpulseNotFound);
        EXPECT_EQ(missing.Message, refusal);
        EXPECT_TRUE(missing.Summary.empty());
        std::ifstream kept(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier render");
        EXPECT_FALSE(FileExists(out + ".part"));
    }
    // Takes the earlier file away so that what is read below must come from the next render.
    std::remove(out.c_str());

    // --dry asks for the dry signal: a warning, and the dry signal exactly.
    RenderOptions options = Options(hall + ".none", in, out, 5);
    options.DryLevel = 0;
    const RenderOutcome outcome = RenderFileWithEngine(options);
    // The exit code still reports the missing impulse although a file is written. A caller tells
    // this from the refusal by the summary, which is filled here and empty there.
    EXPECT_EQ(outcome.Exit, RenderExitImpulseNotFound);
    EXPECT_EQ(outcome.Message, "warning: the impulse '" + hall +
                                   ".none' was not found or is not an impulse: the "
                                   "output holds the dry signal only");
    EXPECT_EQ(outcome.Summary.rfind("wrote " + out + ": 16-bit PCM, stereo, 22050 Hz, ", 0), 0u) << outcome.Summary;
    const WaveData written = ReadWave(out);
    // The output may run on past the input, so only a lower bound is asked. It has to hold before
    // std::equal, which reads dry.size() samples from the output without checking its end.
    ASSERT_GE(written.Samples.size(), dry.size());
    EXPECT_TRUE(std::equal(dry.begin(), dry.end(), written.Samples.begin()));
    for (const std::string& p : {in, hall, out, doubles, preset})
        std::remove(p.c_str());
}

// A preset saved with a relative impulse path keeps the absolute one: it
// renders from any folder.
TEST(EngineRender, APresetFindsItsImpulseFromAnyFolder) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      preset = FixturePath("hall.preset"), direct = FixturePath("direct.wav");
    WriteWave(in, WAVE_FORMAT_PCM, 1, 22050, TestNoise(3000, 3000.0f, 4));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 22050, TestImpulse(200, 1, 6));
    const std::filesystem::path start = std::filesystem::current_path();
    // The fixture paths must be absolute, because they are used while the working directory
    // changes. Only the impulse is given by its bare file name, which resolves from its own
    // folder.
    std::filesystem::current_path(std::filesystem::path(hall).parent_path());
    RenderOptions save = Options(std::filesystem::path(hall).filename().string(), "", "", 5);
    save.SavePreset = preset;
    const RenderOutcome saved = RenderFileWithEngine(save);
    // From the root the bare file name no longer leads to the impulse, so the load works only if
    // the preset holds the full path. The checks up to the restore are EXPECTs: an ASSERT would
    // return and leave later tests in the wrong folder.
    std::filesystem::current_path("/");
    EXPECT_EQ(saved.Exit, RenderExitOk) << saved.Message;
    EXPECT_EQ(saved.Summary, "saved the preset " + preset);
    RenderOptions load = Options("", in, out, 5);
    load.LoadPreset = preset;
    const RenderOutcome loaded = RenderFileWithEngine(load);
    std::filesystem::current_path(start);
    EXPECT_EQ(loaded.Exit, RenderExitOk) << loaded.Message;
    ASSERT_EQ(RenderFileWithEngine(Options(hall, in, direct, 5)).Exit, RenderExitOk);
    EXPECT_EQ(ReadWave(out).Samples, ReadWave(direct).Samples);
    for (const std::string& p : {in, hall, out, preset, direct})
        std::remove(p.c_str());
}

// The output may replace its own input.
TEST(EngineRender, RendersInPlace) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, TestNoise(30000, 0.5f, 6));
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 44100, TestImpulse(500, 2, 8));
    // This render to a separate file has to come first, since the next one overwrites the input
    // they share.
    ASSERT_EQ(RenderFileWithEngine(Options(hall, in, out, 4)).Exit, RenderExitOk);
    const RenderOutcome outcome = RenderFileWithEngine(Options(hall, in, in, 4));
    ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
    EXPECT_EQ(ReadWave(in).Samples, ReadWave(out).Samples);
    EXPECT_FALSE(FileExists(in + ".part"));
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}

#ifndef _WIN32
namespace {

using Bytes = std::vector<uint8_t>;

// Stream buffer iterators take the bytes as they are, whitespace included. A file that cannot be
// opened gives an empty vector.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes, lowest first; the caller keeps at + 3 inside the vector. The top byte is cast
// before its shift because it would otherwise be a signed int, and 0x80 << 24 does not fit one.
uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The body of a RIFF file's first chunk of the given id.
Bytes ChunkBody(const Bytes& file, const char* id) {
    // Starts after the 12 bytes of "RIFF", size and "WAVE". A step is the 8-byte chunk header, the
    // body and a pad byte if the size is odd: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
    for (size_t p = 12; p + 8 <= file.size(); p += 8 + Get32(file, p + 4) + (Get32(file, p + 4) & 1)) {
        if (std::memcmp(&file[p], id, 4) == 0) {
            // The end is clamped to the file, so a chunk that claims more than is there gives the
            // bytes that exist.
            return Bytes(file.begin() + p + 8, file.begin() + std::min(file.size(), p + 8 + Get32(file, p + 4)));
        }
    }
    return {};
}

// The same samples under an extensible format record (PCM or float subformat).
void MakeExtensible(const std::string& path) {
    // Everything needed is read before the same path is opened for writing, which empties it. The
    // format body must have at least 16 bytes, as the code below indexes up to its byte 15.
    const Bytes file = ReadBytes(path), fmt = ChunkBody(file, "fmt "), data = ChunkBody(file, "data");
    Bytes b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto id = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
    id("RIFF");
    // The bytes that follow this field: 4 for "WAVE", 8 + 40 for the format chunk, 8 + 4 for
    // "fact", 8 for the data header, then the data. A change to any chunk below must be carried
    // into this sum.
    put(static_cast<uint32_t>(4 + 48 + 12 + 8 + data.size()), 4);
    id("WAVE");
    id("fmt ");
    put(40, 4);
    put(0xFFFE, 2);
    // Copies the 14 bytes after the tag unchanged: channels, rate, byte rate, block size and bits.
    // With the tag before them and the 2-byte extension size after, that is 18, and the 22 bytes
    // of extension make up the 40.
    b.insert(b.end(), fmt.begin() + 2, fmt.begin() + 16);
    put(22, 2);
    put(fmt[14] | fmt[15] << 8, 2);  // valid bits
    put(fmt[2] == 2 ? 3 : 4, 4);     // channel mask
    put(fmt[0] | fmt[1] << 8, 2);    // the subformat's tag
    // The subformat takes 16 bytes: the old tag in the first two, then this fixed tail, the same
    // for PCM and float.
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    id("fact");
    put(4, 4);
    // Length in frames: data bytes over the block size, which is 4 for 16-bit stereo.
    put(static_cast<uint32_t>(data.size() / (fmt[12] | fmt[13] << 8)), 4);
    id("data");
    put(static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// sox's decoding of a WAVE file's samples to 32-bit integers (full scale 2^31).
std::vector<int32_t> SoxSamples32(const std::string& path) {
    const std::string raw = path + ".raw";
    // -D turns dithering off; the noise it adds would blur a comparison made to a single step. The
    // output is headerless and little-endian, as Get32 expects.
    EXPECT_EQ(std::system(("sox -D '" + path + "' -t raw -e signed -b 32 -L '" + raw + "'").c_str()), 0);
    const Bytes bytes = ReadBytes(raw);
    std::remove(raw.c_str());
    std::vector<int32_t> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(Get32(bytes, 4 * i));
    return samples;
}

}  // namespace

// Inputs of every width a user has are rendered through the float path and
// written back in their own format; the samples equal the render of the same
// input converted to float by sox, within one step of the output's width.
TEST(EngineRender, EveryInputWidthIsWrittenBackInItsOwnFormat) {
    if (std::system("sox --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char* Name;
        const char* SoxFormat;
        int Bits;
        bool Extensible;  // rewrapped in an extensible record after sox wrote it plain
        bool Float;
    };
    const Case cases[] = {
        {"8-bit mono", "-b 8 -e unsigned -c 1", 8, false, false},
        {"24-bit stereo, extensible (as sox writes it)", "-b 24 -e signed -c 2", 24, false, false},
        {"24-bit mono, plain", "-b 24 -e signed -c 1 -t wavpcm", 24, false, false},
        {"32-bit stereo, extensible (as sox writes it)", "-b 32 -e signed -c 2", 32, false, false},
        {"32-bit mono, plain", "-b 32 -e signed -c 1 -t wavpcm", 32, false, false},
        {"16-bit stereo, extensible", "-b 16 -e signed -c 2", 16, true, false},
        {"float mono, extensible", "-b 32 -e floating-point -c 1", 32, true, true},
    };
    const std::string in = FixturePath("in.wav"), reference = FixturePath("reference.wav"),
                      hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      referenceOut = FixturePath("reference-out.wav");
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 22050, TestImpulse(400, 2, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Loud enough that the reverb clips in places. At most 24 bits of
        // precision, which sox's float conversion keeps exactly.
        const std::string synth = FixturePath("synth.wav");
        // A sweep of 0.4 s at 22050 Hz, 8820 frames, is made once in 24-bit stereo and then
        // converted to the case's own format. Giving "-t wavpcm" gets the plain format record at
        // widths where sox would write an extensible one.
        ASSERT_EQ(
            std::system(("sox -D -n -r 22050 -b 24 -c 2 '" + synth + "' synth 0.4 sine 200-4000 vol 0.9 && sox -D '" +
                         synth + "' " + c.SoxFormat + " '" + in + "' >/dev/null 2>&1")
                            .c_str()),
            0);
        std::remove(synth.c_str());
        if (c.Extensible)
            MakeExtensible(in);
        // Made from the finished input, not from the sweep, so it carries the same rounding to the
        // case's width and any difference later comes from the renders.
        ASSERT_EQ(std::system(("sox -D '" + in + "' -e floating-point -b 32 '" + reference + "'").c_str()), 0);

        RenderOptions options = Options(hall, in, out, 5);
        // Levels are in tenths of a decibel, so this roughly doubles the reverb and drives it past
        // full scale.
        options.WetLevel = 60;  // +6 dB
        RenderOutcome outcome = RenderFileWithEngine(options);
        ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;
        options.Input = reference;
        options.Output = referenceOut;
        outcome = RenderFileWithEngine(options);
        ASSERT_EQ(outcome.Exit, RenderExitOk) << outcome.Message;

        // Compares the format records byte for byte, so an extensible input must come back with
        // the same valid bits, channel mask and subformat.
        EXPECT_EQ(ChunkBody(ReadBytes(out), "fmt "), ChunkBody(ReadBytes(in), "fmt "));
        const WaveData expected = ReadWave(referenceOut);
        ASSERT_GT(expected.Samples.size(), 0u);
        // Float output is neither clipped nor rounded to a coarser step, so both renders must
        // agree exactly.
        if (c.Float) {
            EXPECT_EQ(ReadWave(out).Samples, expected.Samples);
            continue;
        }
        const std::vector<int32_t> actual = SoxSamples32(out);
        ASSERT_EQ(actual.size(), expected.Samples.size());
        // One step of the output's width on the 32-bit scale: 2^24 for 8 bits, 256 for 24 bits, 1
        // for 32 bits.
        const double step = std::ldexp(1.0, 32 - c.Bits), top = std::ldexp(1.0, 31);
        size_t clipped = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            // The positive limit is one step short of full scale, as in two's complement: for 8
            // bits it is 127 * 2^24.
            const double want = std::clamp(double(expected.Samples[i]) * top, -top, top - step);
            clipped += want != double(expected.Samples[i]) * top;
            ASSERT_LE(std::fabs(actual[i] - want), step) << i << ": " << actual[i] << " for " << want;
        }
        // Without a clipped sample the clamp above would go untested, so the signal has to stay
        // loud enough.
        EXPECT_GT(clipped, 0u);
    }
    for (const std::string& p : {in, reference, hall, out, referenceOut})
        std::remove(p.c_str());
}
#endif

// HRESULTs print as the 32-bit codes they are, whatever width long has.
TEST(EngineRender, ErrorCodesPrintWhole) {
    // A failure code has its top bit set, so widening it to a 64-bit long would put eight F digits
    // in front. S_FALSE covers the other end, where the zeros must be padded to eight digits.
    EXPECT_EQ(HResultText(E_FAIL), "0x80004005");
    EXPECT_EQ(HResultText(E_OUTOFMEMORY), "0x8007000E");
    EXPECT_EQ(HResultText(S_FALSE), "0x00000001");
}

// The file is the same in every latency mode: as long, aligned with the
// input, equal to block mode's within float rounding.
TEST(EngineRender, EveryLatencyModeWritesTheSameFile) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_IEEE_FLOAT, 2, 48000, TestNoise(70001 * 2, 0.5f, 4));
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 48000, TestImpulse(12000, 2, 8));
    for (int quality : {5, 2}) {
        SCOPED_TRACE(quality);
        RenderOptions options = Options(hall, in, out, quality);
        // A quieter dry signal and a response delay are both in the mix, so the modes must keep
        // the two aligned with each other as well as with the input.
        options.DryLevel = -120;
        options.ResponseDelay = 80;
        ASSERT_EQ(RenderFileWithEngine(options).Exit, RenderExitOk);
        // Held in memory because the renders below overwrite the same file. Latency is still at
        // its default here; the options are built anew for each quality, so no mode carries over.
        const WaveData block = ReadWave(out);
        for (int latency : {1, 2}) {
            options.Latency = latency;
            ASSERT_EQ(RenderFileWithEngine(options).Exit, RenderExitOk);
            const WaveData got = ReadWave(out);
            ASSERT_EQ(got.Samples.size(), block.Samples.size()) << "latency " << latency;
            float peak = 0, error = 0;
            for (size_t i = 0; i < block.Samples.size(); ++i) {
                peak = std::max(peak, std::fabs(block.Samples[i]));
                // Samples are compared at equal positions, so on noise like this a shift of even
                // one frame would far exceed the bound.
                error = std::max(error, std::fabs(got.Samples[i] - block.Samples[i]));
            }
            EXPECT_LE(error, 1e-6f * peak) << "latency " << latency;
        }
    }
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}
