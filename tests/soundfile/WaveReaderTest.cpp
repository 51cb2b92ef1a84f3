/*
 * Writes small WAVE files into a scratch folder and checks what the reader, the loader and the
 * 16-bit writer make of them. Opening parses the chunks and sets the counts that seeking and
 * reading rely on; LoadWaveImpulse delivers floats on the 16-bit scale, where full scale is 32768,
 * and WaveReadBlock16 rounds the same samples to integers. Damaged files must either be cut to the
 * bytes they hold or be refused with nothing left open. A load returns its frame count, -1 when it
 * is refused, or -12 when the file opens but has no frames.
 */
#include "soundfile/WaveReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/soundfile/WaveFixtures.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace wavefixtures;

namespace {

// Copies the bit pattern instead of converting the value, so NaN and infinity reach the file
// unchanged.
Bytes FloatSamples(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(b, bits);
    }
    return b;
}

// A 64-bit value goes out as two 32-bit halves, the low one first, which makes it little-endian as
// a whole.
Bytes DoubleSamples(std::initializer_list<double> values) {
    Bytes b;
    for (double v : values) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Put32(b, static_cast<uint32_t>(bits));
        Put32(b, static_cast<uint32_t>(bits >> 32));
    }
    return b;
}

// Loads one channel, up to 64 frames. An error gives an empty vector, so a test that cares about
// the reason must look at `result`.
std::vector<float> LoadAll(const std::string& path, int32_t* result, uint32_t channel = 0) {
    std::vector<float> left(64, -1.0f);
    *result = LoadWaveImpulse(path.c_str(), left.data(), nullptr, static_cast<uint32_t>(left.size()), channel);
    left.resize(*result > 0 ? *result : 0);
    return left;
}

// One mono file and its two expected readings: exact floats, and the rounded and clamped integers.
struct SampleCase {
    const char* name;
    Bytes format;
    Bytes data;
    uint32_t bytesPerSample;
    std::vector<float> values;     // on the 16-bit scale, channel 0 of each frame
    std::vector<int16_t> sixteen;  // what WaveReadBlock16 makes of them
};

TEST(WaveReader, EverySampleWidthLoadsOnTheSixteenBitScale) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Integers are scaled by their width: 8-bit 255 is (255 - 128) * 256 = 32512, and 24-bit
    // 0x7FFFFF is divided by 256. Floats are multiplied by 32768 and may exceed the scale, so 2.0
    // loads as 65536 but is 32767 in a 16-bit block. NaN and infinity become 0. Halves round away
    // from zero: 0.5 gives 1 and -0.5 gives -1.
    const SampleCase cases[] = {
        {"8-bit", Format(1, 1, 8000, 8), {128, 255, 0}, 1, {0, 32512, -32768}, {0, 32512, -32768}},
        {"16-bit",
         Format(1, 1, 8000, 16),
         Samples16({0, 32767, -32768, -1}),
         2,
         {0, 32767, -32768, -1},
         {0, 32767, -32768, -1}},
        {"24-bit",
         Format(1, 1, 44100, 24),
         {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00},
         3,
         {32767.99609375f, -32768.0f, 0.5f, -0.5f, 127.99609375f},
         {32767, -32768, 1, -1, 128}},
        {"32-bit",
         Format(1, 1, 44100, 32),
         [] {
             Bytes b;
             // Divided by 65536, the third value is 98304 / 65536 = 1.5 and the last -49152 /
             // 65536 = -0.75. The first is so close to 32768 that a float can't hold the
             // difference, hence 32768.0 as a float and 32767 as an integer.
             for (uint32_t v : {0x7FFFFFFFu, 0x80000000u, 0x00018000u, 0xFFFF4000u})
                 Put32(b, v);
             return b;
         }(),
         4,
         {32768.0f, -32768.0f, 1.5f, -0.75f},
         {32767, -32768, 2, -1}},
        {"float",
         Format(3, 1, 48000, 32),
         FloatSamples({1.0f, -1.0f, 0.25f, 2.0f, nan, inf, 1.0f / 65536}),
         4,
         {32768.0f, -32768.0f, 8192.0f, 65536.0f, 0.0f, 0.0f, 0.5f},
         {32767, -32768, 8192, 32767, 0, 0, 1}},
        {"double", Format(3, 1, 48000, 64), DoubleSamples({0.5, -0.125}), 8, {16384.0f, -4096.0f}, {16384, -4096}},
        {"extensible 24 in 32",
         ExtensibleFormat(1, 1, 96000, 32, 24),
         [] {
             Bytes b;
             // The 24 valid bits sit at the top of the 32-bit container, so the scale is that of
             // 32-bit samples: 0x1234 is 4660, and 0x56 / 256 adds 0.3359375.
             Put32(b, 0x12345600u);
             return b;
         }(),
         4,
         {4660.3359375f},
         {4660}},
        {"extensible float", ExtensibleFormat(3, 1, 96000, 32, 32), FloatSamples({-0.5f}), 4, {-16384.0f}, {-16384}},
    };
    ScratchDir dir;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("w.wav", Wave(c.format, c.data));
        WaveReader reader;
        ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
        EXPECT_EQ(reader.Channels, 1u);
        EXPECT_EQ(reader.BytesPerSample, c.bytesPerSample);
        EXPECT_EQ(reader.FrameCount, c.values.size());
        EXPECT_EQ(reader.PcmBytes, c.data.size());
        EXPECT_FALSE(reader.Stream);

        // Three entries more than the file can fill. Their 99 must be gone afterwards, because a
        // block is padded with zeros up to its byte size.
        std::vector<int16_t> block(c.sixteen.size() + 3, 99);
        uint32_t blockBytes = static_cast<uint32_t>(block.size() * 2);
        // Reading starts at frame 0, so the next frame returned equals the number of frames read.
        EXPECT_EQ(WaveReadBlock16(reader, block.data(), 0, 1, blockBytes), c.sixteen.size());
        for (size_t i = 0; i < block.size(); ++i)
            EXPECT_EQ(block[i], i < c.sixteen.size() ? c.sixteen[i] : 0) << i;
        WaveClose(reader);

        int32_t result = 0;
        std::vector<float> loaded = LoadAll(path, &result);
        ASSERT_EQ(result, static_cast<int32_t>(c.values.size()));
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i], c.values[i]) << i;
    }
}

// With two buffers the file's channels are split between them; with a null right buffer the last
// argument picks the channel that goes to the left one.
TEST(WaveReader, StereoChannelsGoWhereAsked) {
    ScratchDir dir;
    std::string path = dir.Write("s.wav", Wave(Format(1, 2, 44100, 16), Samples16({1, -1, 2, -2, 3, -3})));
    float left[3] = {}, right[3] = {};
    ASSERT_EQ(LoadWaveImpulse(path.c_str(), left, right, 3, 0), 3);
    EXPECT_EQ(std::vector<float>(left, left + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(right, right + 3), (std::vector<float>{-1, -2, -3}));

    float only[3] = {};
    ASSERT_EQ(LoadWaveImpulse(path.c_str(), only, nullptr, 3, 1), 3);
    EXPECT_EQ(std::vector<float>(only, only + 3), (std::vector<float>{-1, -2, -3}));

    // count below the file's frames stores exactly count frames.
    float two[3] = {7, 7, 7};
    ASSERT_EQ(LoadWaveImpulse(path.c_str(), two, nullptr, 2, 0), 2);
    EXPECT_EQ(two[2], 7);

    // A channel the file lacks, or a right buffer for a mono file, is refused.
    EXPECT_EQ(LoadWaveImpulse(path.c_str(), only, nullptr, 3, 2), -1);
    std::string mono = dir.Write("m.wav", Wave(Format(1, 1, 44100, 16), Samples16({5})));
    EXPECT_EQ(LoadWaveImpulse(mono.c_str(), left, right, 3, 0), -1);
    EXPECT_EQ(LoadWaveImpulse(mono.c_str(), nullptr, nullptr, 3, 0), -1);
}

TEST(WaveReader, DescribesThePcmAndKeepsTheFormat) {
    ScratchDir dir;
    // A 16-byte format record without cbSize, a "fact" and an unknown chunk before the data.
    Bytes file = Riff("WAVE", {Chunk("fmt ", Format(1, 2, 22050, 16, {}, false)), Chunk("JUNK", {1, 2, 3}),
                               Chunk("data", Samples16({1, 2, 3, 4, 5, 6, 7, 8}))});
    std::string path = dir.Write("d.wav", file);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
    EXPECT_EQ(reader.Channels, 2u);
    EXPECT_EQ(reader.SampleRate, 22050u);
    EXPECT_EQ(reader.FrameCount, 4u);
    EXPECT_EQ(reader.PcmBytes, 16u);
    // The RIFF header, the format chunk (8 + 16), the unknown chunk (8 + 3 and a pad byte) and the
    // data chunk's own header: the samples start at 56.
    EXPECT_EQ(reader.DataOffset, 12u + 24 + 12 + 8);
    EXPECT_EQ(reader.DataSize, 16u);
    ASSERT_NE(reader.Format, nullptr);
    // The file's record ends after 16 bytes, yet the kept copy has a cbSize of 0, so code that
    // expects a WAVEFORMATEX can read it.
    EXPECT_EQ(reader.Format[16] | reader.Format[17] << 8, 0);

    ASSERT_EQ(WaveSeekFrame(reader, 2), 0);
    // Two frames of 4 bytes each.
    EXPECT_EQ(reader.ReadOffset, reader.DataOffset + 8);
    int16_t frames[8] = {};
    EXPECT_EQ(WaveReadFrames(reader, frames, 4), 8u);  // only two frames are left
    EXPECT_EQ(frames[0], 5);
    // The short read above moved the position to the end, so there is nothing left to deliver;
    // that is 0 bytes and not an error.
    EXPECT_EQ(WaveReadFrames(reader, frames, 1), 0u);
    EXPECT_EQ(WaveSeekFrame(reader, 4), 0);
    EXPECT_EQ(WaveSeekFrame(reader, 5), -1);
    EXPECT_EQ(WaveReadBlock16(reader, frames, 0, 1, 16), 0u);  // wrong channel count

    // Reopening the same reader on another file starts from a clean state.
    std::string other = dir.Write("o.wav", Wave(Format(1, 1, 8000, 8), {1}));
    // The reader is still open on the first file here; WaveOpen has to replace that state without
    // a WaveClose before it.
    ASSERT_EQ(WaveOpen(other.c_str(), reader), 0);
    EXPECT_EQ(reader.Channels, 1u);
    EXPECT_EQ(reader.FrameCount, 1u);
    WaveClose(reader);
    // Closing a reader that is already closed must be harmless.
    WaveClose(reader);
    EXPECT_FALSE(reader.File.IsOpen());
}

TEST(WaveReader, DataSizesAreCutToWhatTheFileHolds) {
    ScratchDir dir;
    // An odd 8-bit data chunk ending the file without its pad byte.
    Bytes odd = Wave(Format(1, 1, 8000, 8), {128, 255, 0});
    // The three samples stay complete; what goes is the pad byte, which the RIFF size still
    // counts.
    odd.pop_back();
    int32_t result = 0;
    EXPECT_EQ(LoadAll(dir.Write("odd.wav", odd), &result), (std::vector<float>{0, 32512, -32768}));

    // A data size beyond the end of the file, and a partial last frame.
    for (uint32_t claimed : {1000u, 0x7FFFFFFFu}) {
        Bytes file = Wave(Format(1, 2, 8000, 16, {}, false), Samples16({1, 2, 3, 4, 5}));
        file.pop_back();  // the last sample has one byte
        // With a 16-byte format record the data size field is at 12 + 24 + 4 = 40.
        Set32(file, 40, claimed);
        std::string path = dir.Write("long.wav", file);
        WaveReader reader;
        ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
        // Nine bytes are left of the ten. DataSize reports them all, while 9 / 4 gives two whole
        // frames, so PcmBytes is 8.
        EXPECT_EQ(reader.DataSize, 9u);
        EXPECT_EQ(reader.FrameCount, 2u);
        EXPECT_EQ(reader.PcmBytes, 8u);
        WaveClose(reader);
        EXPECT_EQ(LoadAll(path, &result), (std::vector<float>{1, 3}));
    }

    // An empty data chunk opens with no frames and loads nothing.
    std::string empty = dir.Write("empty.wav", Wave(Format(1, 1, 8000, 16), {}));
    WaveReader reader;
    ASSERT_EQ(WaveOpen(empty.c_str(), reader), 0);
    EXPECT_EQ(reader.FrameCount, 0u);
    WaveClose(reader);
    LoadAll(empty, &result);
    EXPECT_EQ(result, -12);
}

TEST(WaveReader, UnusableFormatsFailToOpen) {
    const Bytes data = Samples16({1, 2});
    // Each entry spoils one thing, so a failure points at a single check. The formats are refused
    // at open, before a sample is read.
    const std::pair<const char*, Bytes> cases[] = {
        {"no channels", Wave(Format(1, 0, 8000, 16), data)},
        {"4-bit PCM", Wave(Format(1, 1, 8000, 4), data)},
        {"40-bit PCM", Wave(Format(1, 1, 8000, 40), Bytes(10, 0))},
        {"16-bit float", Wave(Format(3, 1, 8000, 16), data)},
        {"rate 0", Wave(Format(1, 1, 0, 16), data)},
        {"format body of 14 bytes",
         [&] {
             Bytes f = Format(1, 1, 8000, 16);
             f.resize(14);
             return Wave(f, data);
         }()},
        {"format body of 0 bytes", Wave({}, data)},
        {"no codec for the format", Wave(Format(0x2222, 1, 8000, 16), data)},
        {"extensible with an unknown subformat",
         [&] {
             Bytes f = ExtensibleFormat(1, 1, 8000, 16, 16);
             // The subformat GUID begins at byte 24 of the record. Its tag still says PCM; the
             // changed byte lies in the fixed part after it, so the tag may not be trusted.
             f[24 + 4] = 0x77;
             return Wave(f, data);
         }()},
        {"no fmt chunk", Riff("WAVE", {Chunk("data", data)})},
        {"no data chunk", Riff("WAVE", {Chunk("fmt ", Format(1, 1, 8000, 16))})},
        {"empty file", Bytes{}},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}},
    };
    ScratchDir dir;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string path = dir.Write("bad.wav", bytes);
        WaveReader reader;
        EXPECT_EQ(WaveOpen(path.c_str(), reader), -1);
        // A failed open has to clean up after itself, since callers here do not call WaveClose
        // after it.
        EXPECT_FALSE(reader.File.IsOpen());
        EXPECT_FALSE(reader.Stream);
        float left[4];
        EXPECT_EQ(LoadWaveImpulse(path.c_str(), left, nullptr, 4, 0), -1);
    }
    WaveReader reader;
    EXPECT_EQ(WaveOpen(dir.Path("missing.wav").c_str(), reader), -1);
}

TEST(WaveReader, CorruptedChunkSizes) {
    // fmt at 12 (size field 16), data at 36 (size field 40), LIST after it.
    Bytes info;
    PutId(info, "INFO");
    Bytes good = Riff("WAVE", {Chunk("fmt ", Format(1, 1, 8000, 16, {}, false)), Chunk("data", Samples16({1, 2, 3})),
                               Chunk("LIST", info)});
    // A data size beyond the end is cut to the end of the file, so a chunk
    // after the data is read as samples (9 frames for 0x7FFFFFFF).
    struct Case {
        size_t field;
        uint32_t size;
        int32_t loaded;  // LoadWaveImpulse's result
    };
    // A format size of 17 moves the next header to 12 + 8 + 18 = 38, past the real one at 36, so
    // no data chunk is found. Data size 5 holds two whole 2-byte frames. For 0x7FFFFFFF, the 6
    // data bytes and the 12 of LIST make 18, so 9 frames. A wrong RIFF size at field 4 changes
    // nothing.
    const Case cases[] = {
        {16, 0, -1},    {16, 15, -1}, {16, 17, -1},        {16, 0x80000000u, -1}, {16, 0xFFFFFFFFu, -1},
        {16, 5000, -1}, {40, 0, -12}, {40, 5, 2},          {40, 0x80000000u, -1}, {40, 0x7FFFFFFFu, 9},
        {40, 4, 2},     {4, 0, 3},    {4, 0xFFFFFFFFu, 3},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " size " << c.size);
        Bytes bad = good;
        Set32(bad, c.field, c.size);
        float left[16];
        EXPECT_EQ(LoadWaveImpulse(dir.Write("c.wav", bad).c_str(), left, nullptr, 16, 0), c.loaded);
    }
}

TEST(WaveReader, EveryTruncationOpensOrFailsCleanly) {
    Bytes info;
    PutId(info, "INFO");
    Bytes inam = Chunk("INAM", {'x', 0});
    info.insert(info.end(), inam.begin(), inam.end());
    Bytes full = Riff("WAVE", {Chunk("fmt ", Format(1, 2, 8000, 16)), Chunk("LIST", info),
                               Chunk("data", Samples16({1, 2, 3, 4, 5, 6}))});
    // The six 16-bit samples are the last 12 bytes of the file, so this is where they begin.
    const size_t dataBody = full.size() - 12;
    ScratchDir dir;
    // The upper limit is included, which makes the uncut file the last case.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string path = dir.Write("t.wav", Bytes(full.begin(), full.begin() + cut));
        float left[4] = {}, right[4] = {};
        int32_t result = LoadWaveImpulse(path.c_str(), left, right, 4, 0);
        // Before the samples begin the data header is incomplete or absent, so the open fails.
        // From there up to 3 bytes make no stereo frame, and after that each 4 bytes add one: 7
        // bytes still give 1.
        if (cut < dataBody)
            EXPECT_EQ(result, -1);
        else if (cut < dataBody + 4)
            EXPECT_EQ(result, -12);
        else
            EXPECT_EQ(result, static_cast<int32_t>((cut - dataBody) / 4));
        if (result > 0) {
            EXPECT_EQ(left[0], 1);
            EXPECT_EQ(right[0], 2);
        }
    }
}

// Halves go away from zero, values beyond the range stop at its ends and NaN becomes 0. The right
// channel carries its own index, so a swapped or shifted sample is visible.
TEST(WaveWrite16, RoundsClampsAndInterleaves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> left = {32767.6f, -32768.4f, 1.5f, -1.5f, 0.49f, -0.49f, 1e9f, -1e9f, nan, 100.0f};
    const std::vector<int16_t> expected = {32767, -32768, 2, -2, 0, 0, 32767, -32768, 0, 100};
    std::vector<float> right(left.size());
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = static_cast<float>(i);
    ScratchDir dir;
    std::string path = dir.Path("out.wav");
    const uint32_t frames = static_cast<uint32_t>(left.size());
    ASSERT_EQ(WaveWrite16(path.c_str(), left.data(), right.data(), frames, 44100, 2), 0);

    Bytes samples;
    for (size_t i = 0; i < left.size(); ++i) {
        Put16(samples, static_cast<uint16_t>(expected[i]));
        Put16(samples, static_cast<uint16_t>(i));
    }
    Bytes format = Format(1, 2, 44100, 16, {}, false);
    // Compares the whole file byte for byte, so the header is checked too: a 16-byte format
    // record, and no chunks besides "fmt " and "data".
    EXPECT_EQ(ReadAll(path), Wave(format, samples));

    ASSERT_EQ(WaveWrite16(path.c_str(), left.data(), nullptr, frames, 8000, 1), 0);
    float loaded[10] = {};
    ASSERT_EQ(LoadWaveImpulse(path.c_str(), loaded, nullptr, 10, 0), 10);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(loaded[i], expected[i]) << i;
}

TEST(WaveWrite16, LongSignalsSpanSeveralBlocks) {
    std::vector<float> left(2500), right(2500);
    for (size_t i = 0; i < left.size(); ++i) {
        // Gives whole numbers from -1500 to 999. They survive 16-bit storage exactly, so the
        // vectors can be compared for equality; the negated right channel would reveal an
        // exchange.
        left[i] = static_cast<float>(i % 3001) - 1500.0f;
        right[i] = -left[i];
    }
    ScratchDir dir;
    std::string path = dir.Path("long.wav");
    ASSERT_EQ(WaveWrite16(path.c_str(), left.data(), right.data(), 2500, 48000, 2), 0);
    std::vector<float> l(2500), r(2500);
    ASSERT_EQ(LoadWaveImpulse(path.c_str(), l.data(), r.data(), 2500, 0), 2500);
    EXPECT_EQ(l, left);
    EXPECT_EQ(r, right);
}

TEST(WaveWrite16, RefusedArgumentsAndUnwritablePaths) {
    ScratchDir dir;
    float one = 1.0f;
    std::string path = dir.Path("x.wav");
    EXPECT_EQ(WaveWrite16(path.c_str(), &one, &one, 1, 8000, 3), -1);
    EXPECT_EQ(WaveWrite16(path.c_str(), &one, nullptr, 1, 8000, 2), -1);
    EXPECT_EQ(WaveWrite16(path.c_str(), nullptr, nullptr, 1, 8000, 1), -1);
    // 0x40000000 frames of 2 bytes are 0x80000000 bytes, above the largest signed 32-bit size. The
    // buffer holds a single sample, so the refusal must come before it is read.
    EXPECT_EQ(WaveWrite16(path.c_str(), &one, nullptr, 0x40000000u, 8000, 1), -1);
    // The arguments are checked before the file is created, so a refused call leaves nothing
    // behind.
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(WaveWrite16(dir.Path("no-folder/x.wav").c_str(), &one, nullptr, 1, 8000, 1), -1);
    // No frames: a valid file with an empty data chunk.
    ASSERT_EQ(WaveWrite16(path.c_str(), &one, nullptr, 0, 8000, 1), 0);
    EXPECT_EQ(ReadAll(path), Wave(Format(1, 1, 8000, 16, {}, false), {}));
}

#ifndef _WIN32
TEST(WaveWrite16, AFileThatFailsPartWayIsRemoved) {
    ScratchDir dir;
    std::string path = dir.Path("cut.wav");
    // 20000 mono samples need 40000 bytes, well above the limit set below, so the failure comes
    // after part of the file has been written.
    std::vector<float> left(20000, 1000.0f);
    // Writes past 4 KB fail (EFBIG) instead of raising SIGXFSZ.
    struct sigaction ignore {
    }, previous{};
    // By default the signal ends the process, and with it the whole test run.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Lowering just the soft limit allows it to be raised again without privileges.
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    int32_t result = WaveWrite16(path.c_str(), left.data(), nullptr, 20000, 8000, 1);
    // The limit applies to the whole process, so it is lifted before the checks, whose output may
    // also go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(Exists(path));
}
#endif

}  // namespace
