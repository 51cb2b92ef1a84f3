// Compressed WAVE files made by sox (see make-codec-fixtures.sh) decoded
// through the compression manager: msacm32 and Wine's codecs on Windows, the
// built-in stand-in natively.
#include "soundfile/WaveReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "soundfile/ImpulseFile.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

std::string Fixture(const std::string& name) { return std::string(KV_CODEC_FIXTURES) + "/" + name; }

// Samples on the 16-bit scale, one vector per channel. `right` stays empty for a mono file.
struct Channels {
    std::vector<float> left, right;
};

// Reads at most 65536 frames and hands back the loader's raw result, so a test can tell -1 from
// -12. A mono file gets a null right buffer because LoadWaveImpulse refuses a right buffer when
// the file has one channel.
Channels Load(const std::string& path, uint32_t channels, int32_t* result) {
    Channels c;
    c.left.assign(1 << 16, 0.0f);
    c.right.assign(channels == 2 ? c.left.size() : 0, 0.0f);
    *result = LoadWaveImpulse(path.c_str(), c.left.data(), channels == 2 ? c.right.data() : nullptr,
                              static_cast<uint32_t>(c.left.size()), 0);
    // A negative result is an error code. Without the clamp it would turn into an enormous
    // unsigned size in resize().
    c.left.resize(std::max(*result, 0));
    c.right.resize(channels == 2 ? c.left.size() : 0);
    return c;
}

// Energy of the source over energy of the difference, in decibels: an error a tenth of the
// signal's amplitude gives a ratio of 100, so 20 dB. The loop runs over the source's length, so
// `decoded` must be at least as long. Identical signals would divide by zero and get 200 instead.
double SnrDb(const std::vector<float>& source, const std::vector<float>& decoded) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        signal += double{source[i]} * source[i];
        noise += (double{source[i]} - decoded[i]) * (double{source[i]} - decoded[i]);
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// Offsets of every chunk header in a RIFF file, and its end.
std::vector<size_t> ChunkBoundaries(const Bytes& file) {
    // The start of the file and the first chunk header, which follows the 12 bytes of "RIFF", size
    // and form type.
    std::vector<size_t> at = {0, 12};
    for (size_t p = 12; p + 8 <= file.size();) {
        // A chunk takes 8 header bytes, its body, and a pad byte if the body's size is odd: a
        // 3-byte body moves p by 8 + 3 + 1 = 12.
        p += 8 + Get32(file, p + 4) + (Get32(file, p + 4) & 1);
        at.push_back(std::min(p, file.size()));
    }
    return at;
}

// The file with its "fact" chunk taken out.
Bytes WithoutFact(const Bytes& file) {
    // The 12-byte RIFF header is kept as it is; its size field is corrected once the chunks have
    // been copied.
    Bytes out(file.begin(), file.begin() + 12);
    for (size_t p = 12; p + 8 <= file.size();) {
        size_t next = std::min(file.size(), p + 8 + Get32(file, p + 4) + (Get32(file, p + 4) & 1));
        // The comparison covers the four id bytes. Other chunks are copied whole, with header and
        // pad byte, so their order and alignment stay the same.
        if (!std::equal(file.begin() + p, file.begin() + p + 4, "fact"))
            out.insert(out.end(), file.begin() + p, file.begin() + next);
        p = next;
    }
    // The RIFF size leaves out the 8 bytes of the id and of the size field itself.
    Set32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Offset of the "data" chunk's size field; the samples start 4 bytes after it. The walk begins at
// 12, so a real result is at least 16 and 0 can stand for "no data chunk".
size_t DataSizeField(const Bytes& file) {
    for (size_t p = 12; p + 8 <= file.size(); p += 8 + Get32(file, p + 4) + (Get32(file, p + 4) & 1))
        if (std::equal(file.begin() + p, file.begin() + p + 4, "data"))
            return p + 4;
    return 0;
}

struct CodecCase {
    const char* layout;    // "mono" or "stereo"
    const char* encoding;  // sox's name
    uint32_t channels;
    double minSnrDb;  // the codec's error on the synthesised signal, with margin
};

// Pairs a compressed fixture with the uncompressed one of the same layout: "stereo" and
// "ima-adpcm" give stereo.wav as the source and stereo-ima-adpcm.wav as the coded file.
class WaveCodec : public ::testing::TestWithParam<CodecCase> {
protected:
    std::string SourcePath() const { return Fixture(std::string(GetParam().layout) + ".wav"); }
    std::string CodedPath() const {
        return Fixture(std::string(GetParam().layout) + "-" + GetParam().encoding + ".wav");
    }
};

TEST_P(WaveCodec, DecodesToTheSourceWithinTheCodecError) {
    const CodecCase& c = GetParam();
    int32_t sourceFrames = 0;
    Channels source = Load(SourcePath(), c.channels, &sourceFrames);
    // An empty source would make SnrDb return 200 and pass the comparison below without testing
    // anything.
    ASSERT_GT(sourceFrames, 1000);

    WaveReader reader;
    ASSERT_EQ(WaveOpen(CodedPath().c_str(), reader), 0);
    // A conversion stream marks a file decoded through a codec; the reader's other fields then
    // describe the decoded 16-bit PCM, not the compressed bytes. Hence 2 bytes per sample, and
    // PcmBytes counted from decoded frames.
    EXPECT_TRUE(reader.Stream);
    EXPECT_EQ(reader.Channels, c.channels);
    EXPECT_EQ(reader.BytesPerSample, 2u);
    EXPECT_EQ(reader.SampleRate, std::string(c.layout) == "mono" ? 11025u : 22050u);
    EXPECT_EQ(reader.FrameCount, static_cast<uint32_t>(sourceFrames));  // from the "fact" chunk
    EXPECT_EQ(reader.PcmBytes, reader.FrameCount * c.channels * 2);
    WaveClose(reader);

    int32_t frames = 0;
    Channels decoded = Load(CodedPath(), c.channels, &frames);
    // This has to stop the test on a mismatch, since SnrDb indexes the decoded samples by the
    // source's length.
    ASSERT_EQ(frames, sourceFrames);
    EXPECT_GE(SnrDb(source.left, decoded.left), c.minSnrDb);
    if (c.channels == 2) {
        EXPECT_GE(SnrDb(source.right, decoded.right), c.minSnrDb);
    }
}

// Removes the stored frame count and compares with the normal decode of the same file. The count
// may then grow by the unused tail of the last block, but the frames both decodes share must be
// identical.
TEST_P(WaveCodec, WithoutAFactChunkTheConverterEstimatesTheLength) {
    const CodecCase& c = GetParam();
    int32_t withFact = 0;
    Channels reference = Load(CodedPath(), c.channels, &withFact);
    ScratchDir dir;
    std::string path = dir.Write("nofact.wav", WithoutFact(ReadAll(CodedPath())));
    WaveReader reader;
    ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
    // Whole blocks: at least the true length, less than one block more.
    uint32_t blockFrames = std::string(c.encoding).find("adpcm") != std::string::npos ? 1024u : 1u;
    // With u-law and A-law blockFrames is 1, so the two bounds together demand the exact count.
    // For the ADPCM codings they leave room for up to 1023 extra frames.
    EXPECT_GE(reader.FrameCount, static_cast<uint32_t>(withFact));
    EXPECT_LT(reader.FrameCount, static_cast<uint32_t>(withFact) + blockFrames);
    WaveClose(reader);
    int32_t frames = 0;
    Channels decoded = Load(path, c.channels, &frames);
    ASSERT_GE(frames, withFact);
    // Frames past the true length come from the estimate and have no counterpart in the reference,
    // so they are dropped before the vectors are compared.
    decoded.left.resize(withFact);
    EXPECT_EQ(decoded.left, reference.left);
}

// Checks random access against one decode from start to end: a frame must have the same value
// however the reader got to it.
TEST_P(WaveCodec, SeeksAndBlocksStartAtTheFrameAsked) {
    const CodecCase& c = GetParam();
    int32_t total = 0;
    Channels full = Load(CodedPath(), c.channels, &total);
    // Leaves room for three frames from position 2040, the highest fixed entry in the list below.
    ASSERT_GT(total, 2100);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(CodedPath().c_str(), reader), 0);
    // Neighbouring positions make the reader go back as well as forward: reading three frames from
    // 504 leaves it at 507, and the next seek is to 505. The last entry leaves one frame to read.
    for (uint32_t frame : {0u, 1u, 7u, 504u, 505u, 506u, 1017u, 1018u, 2040u, static_cast<uint32_t>(total - 1)}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(WaveSeekFrame(reader, frame), 0);
        int16_t pcm[6] = {};
        uint32_t want = std::min<uint32_t>(3, total - frame);
        // The result is in bytes, not frames: three stereo frames are 3 * 2 * 2 = 12.
        ASSERT_EQ(WaveReadFrames(reader, pcm, want), want * c.channels * 2);
        for (uint32_t k = 0; k < want; ++k) {
            EXPECT_EQ(pcm[k * c.channels], full.left[frame + k]);
            if (c.channels == 2) {
                EXPECT_EQ(pcm[k * 2 + 1], full.right[frame + k]);
            }
        }
    }
    // The position just after the last frame is the furthest a seek may go, so one more is
    // refused.
    EXPECT_EQ(WaveSeekFrame(reader, total + 1), -1);

    // Consecutive 8192-byte blocks, as an impulse is packaged, cover the decode exactly.
    std::vector<int16_t> block(4096);
    uint32_t next = 0;
    while (next < static_cast<uint32_t>(total)) {
        uint32_t first = next;
        // The return value is the frame where the next block starts, not a count. 8192 bytes hold
        // 4096 mono or 2048 stereo frames, and the last block may hold fewer.
        next = WaveReadBlock16(reader, block.data(), first, c.channels, 8192);
        // A reader that makes no progress would keep this loop going forever, so it ends the test.
        ASSERT_GT(next, first);
        for (uint32_t f = first; f < next; ++f)
            ASSERT_EQ(block[(f - first) * c.channels], full.left[f]) << f;
    }
    EXPECT_EQ(next, static_cast<uint32_t>(total));
}

// Cuts the file at the chunk boundaries and a few bytes after them. Without a complete data chunk
// header the load must fail; after it, the load may deliver a shorter signal but must not invent
// frames or change the early ones.
TEST_P(WaveCodec, TruncatedFilesDecodeWhatTheyHold) {
    const CodecCase& c = GetParam();
    int32_t total = 0;
    Channels full = Load(CodedPath(), c.channels, &total);
    Bytes file = ReadAll(CodedPath());
    size_t dataBody = DataSizeField(file) + 4;
    std::vector<size_t> cuts = ChunkBoundaries(file);
    // The loop walks a copy because push_back on `cuts` can reallocate it and invalidate the
    // iterators in use.
    for (size_t b : std::vector<size_t>(cuts))
        for (size_t d : {1, 3, 4, 513, 1500})
            if (b + d < file.size())
                cuts.push_back(b + d);
    ScratchDir dir;
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::string path = dir.Write("cut.wav", Bytes(file.begin(), file.begin() + std::min(cut, file.size())));
        int32_t frames = 0;
        Channels part = Load(path, c.channels, &frames);
        if (cut < dataBody) {
            EXPECT_EQ(frames, -1);
            continue;
        }
        // Inside the data three outcomes are allowed: some frames, a failure to open (-1), or a
        // file that opens but yields no frames (-12).
        ASSERT_TRUE(frames > 0 || frames == -1 || frames == -12) << frames;
        ASSERT_LE(frames, total);
        // A cut inside the last whole block may leave its frames to the zero padding.
        size_t exact = frames > 1100 ? frames - 1100 : 0;
        // With 2000 frames delivered the first 900 are compared; with 1100 or fewer just the count
        // is checked.
        for (size_t i = 0; i < exact; ++i)
            ASSERT_EQ(part.left[i], full.left[i]) << i;
    }
}

// Damages one field at a time in a copy of a good file. A size or count that claims too much must
// be limited by what is there, and must not cost the frames that are intact.
TEST_P(WaveCodec, CorruptedSizesAreBoundedByTheFile) {
    const CodecCase& c = GetParam();
    int32_t total = 0;
    Channels full = Load(CodedPath(), c.channels, &total);
    const Bytes file = ReadAll(CodedPath());
    ScratchDir dir;
    const size_t factField = [&] {
        for (size_t p = 12; p + 8 <= file.size(); p += 8 + Get32(file, p + 4) + (Get32(file, p + 4) & 1))
            if (std::equal(file.begin() + p, file.begin() + p + 4, "fact"))
                return p + 8;
        return size_t{0};
    }();
    // At offset 0 the edits below would overwrite "RIFF" and test something else.
    ASSERT_NE(factField, 0u);

    // A "fact" count beyond what the data hold is cut to the converter's estimate.
    Bytes hugeFact = file;
    Set32(hugeFact, factField, 0xFFFFFFFFu);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(dir.Write("fact.wav", hugeFact).c_str(), reader), 0);
    EXPECT_GE(reader.FrameCount, static_cast<uint32_t>(total));
    EXPECT_LT(reader.FrameCount, static_cast<uint32_t>(total) + 1024);
    WaveClose(reader);

    Bytes zeroFact = file;
    // Zero is taken at its word, not replaced by an estimate, so the load ends with the same -12
    // as an empty data chunk.
    Set32(zeroFact, factField, 0);
    int32_t frames = 0;
    Load(dir.Write("zero.wav", zeroFact), c.channels, &frames);
    EXPECT_EQ(frames, -12);

    // cbSize claiming more than the "fmt " chunk holds: only the bytes there are given to the codec.
    Bytes wideExtra = file;
    // The format body starts at 12 + 8 = 20 and cbSize is at byte 16 of it, so these two bytes
    // make it 65535.
    wideExtra[12 + 8 + 16] = 0xFF;
    wideExtra[12 + 8 + 17] = 0xFF;
    Channels decoded = Load(dir.Write("extra.wav", wideExtra), c.channels, &frames);
    // The codec may accept or refuse the format. If it accepts, the decode must be complete and
    // unchanged.
    if (frames > 0) {
        EXPECT_EQ(frames, total);
        EXPECT_EQ(decoded.left, full.left);
    } else {
        EXPECT_EQ(frames, -1);
    }

    // Garbage sample data (an IMA block header's step index of 255, for one)
    // decodes to something; a codec may also stop at a block it finds invalid
    // (Wine's MS ADPCM does).
    Bytes garbage = file;
    std::fill(garbage.begin() + DataSizeField(file) + 4, garbage.end(), uint8_t{0xFF});
    const std::string garbagePath = dir.Write("garbage.wav", garbage);
    Load(garbagePath, c.channels, &frames);
    EXPECT_TRUE(frames == -12 || (frames > 0 && frames <= total)) << frames;
    // Packaging stores only frames the codec delivered, never silence for the rest.
    const std::string packaged = dir.Path("garbage.wvi");
    // Packaging is stricter than loading: a decode that stops early is a result for
    // LoadWaveImpulse but a failure for PackageImpulse, which must leave no output file.
    if (frames == total) {
        EXPECT_EQ(PackageImpulse(garbagePath.c_str(), packaged.c_str()), 0);
    } else {
        EXPECT_NE(PackageImpulse(garbagePath.c_str(), packaged.c_str()), 0);
        EXPECT_FALSE(Exists(packaged));
    }

    // A data size far beyond the file is cut to it.
    Bytes longData = file;
    Set32(longData, DataSizeField(file), 0x7FFFFFF0u);
    decoded = Load(dir.Write("long.wav", longData), c.channels, &frames);
    ASSERT_EQ(frames, total);
    EXPECT_EQ(decoded.left, full.left);
}

// GoogleTest accepts letters, digits and underscores in a parameter name, so "mono-ima-adpcm" has
// to become "mono_ima_adpcm".
std::string CaseName(const ::testing::TestParamInfo<CodecCase>& info) {
    std::string name = std::string(info.param.layout) + "_" + info.param.encoding;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// MS ADPCM has a codec on Windows only: the native stand-in refuses it.
const CodecCase kCases[] = {
    {"mono", "ima-adpcm", 1, 20}, {"stereo", "ima-adpcm", 2, 20},
#ifdef _WIN32
    {"mono", "ms-adpcm", 1, 20},  {"stereo", "ms-adpcm", 2, 20},
#endif
    {"mono", "u-law", 1, 30},     {"stereo", "u-law", 2, 30},     {"mono", "a-law", 1, 30}, {"stereo", "a-law", 2, 30},
};

INSTANTIATE_TEST_SUITE_P(Sox, WaveCodec, ::testing::ValuesIn(kCases), CaseName);

#ifndef _WIN32
// IMA ADPCM mono from random sample bytes (any nibbles are a valid stream):
// a 4-byte header per block, then (block - 4) * 2 samples after the header's.
Bytes ImaFile(uint32_t rate, uint32_t blockAlign, const std::vector<uint32_t>& blocks, int64_t fact) {
    // A block's header carries one sample and each later byte two: 36 bytes give 32 * 2 + 1 = 65
    // samples.
    const uint32_t perBlock = (blockAlign - 4) * 2 + 1;
    Bytes extra;
    Put16(extra, static_cast<uint16_t>(perBlock));
    Bytes format = Format(0x11, 1, rate, 4, extra, true, static_cast<uint16_t>(blockAlign));
    // Format() computes the byte rate as if a block held one frame. Here it holds perBlock frames,
    // so 8000 Hz with 36-byte blocks needs 8000 * 36 / 65 = 4430 bytes a second.
    Set32(format, 8, rate * blockAlign / perBlock);
    // A fixed seed makes the file the same on every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
    Bytes data;
    for (uint32_t size : blocks) {
        // The block's first sample, from -2048 to 2032, followed by a step index below 48, which
        // is inside IMA's range of 0 to 88.
        Put16(data, static_cast<uint16_t>(next() * 16 - 2048));
        data.push_back(next() % 48);  // step index
        data.push_back(0);
        for (uint32_t i = 4; i < size; ++i)
            data.push_back(next());
    }
    Bytes factBody;
    Put32(factBody, static_cast<uint32_t>(fact));
    return fact < 0 ? Riff("WAVE", {Chunk("fmt ", format), Chunk("data", data)})
                    : Riff("WAVE", {Chunk("fmt ", format), Chunk("fact", factBody), Chunk("data", data)});
}

// sox's own decoding of a WAVE file to 16-bit samples.
std::vector<float> SoxDecode(const ScratchDir& dir, const std::string& path) {
    // Needs the sox program on the machine; a failed command is reported here and leaves no
    // samples, which the caller checks for.
    const std::string raw = dir.Path("sox.raw");
    EXPECT_EQ(std::system(("sox '" + path + "' -t raw -e signed -b 16 -L '" + raw + "'").c_str()), 0);
    Bytes bytes = ReadAll(raw);
    std::vector<float> samples(bytes.size() / 2);
    // Joins two little-endian bytes and restores the sign through int16_t: 0xFF 0xFF is 65535 as
    // an int and becomes -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

struct ImaCase {
    const char* name;
    uint32_t rate;
    uint32_t blockAlign;
    std::vector<uint32_t> blocks;  // byte sizes; a short last block ends the data
    int64_t fact;                  // -1: no "fact" chunk
};

// Every frame the file holds is delivered, by whole loads, by reads smaller
// than a decoded block and by packaging, as sox decodes it.
TEST(WaveCodecStandIn, ShortLastBlocksAndSmallReadsDeliverWhatSoxDecodes) {
    // The counts follow from the block sizes. 36, 36 and 20 bytes hold 65 + 65 + 33 = 163 samples;
    // a 32768-byte block holds 65529 and the short one of 1004 bytes 2001.
    const ImaCase cases[] = {
        {"short last block", 8000, 36, {36, 36, 20}, 163},
        {"large blocks at a low rate", 4000, 32768, {32768, 32768}, -1},
        {"large blocks, short last block", 4000, 32768, {32768, 32768, 1004}, 65529 * 2 + 2001},
    };
    for (const ImaCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.Write("ima.wav", ImaFile(c.rate, c.blockAlign, c.blocks, c.fact));
        const std::vector<float> expected = SoxDecode(dir, path);
        ASSERT_FALSE(expected.empty());

        WaveReader reader;
        ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
        EXPECT_EQ(reader.FrameCount, expected.size());
        const uint32_t total = static_cast<uint32_t>(expected.size());
        // 64 and 65 lie on either side of the first boundary between 36-byte blocks, 65528 and
        // 65529 do so for the large ones. A three-frame read from 64 or 65528 therefore has to
        // join two blocks.
        for (uint32_t frame : {0u, 1u, 64u, 65u, 130u, 4097u, 65528u, 65529u, total - 3}) {
            if (frame + 3 > total)
                continue;
            SCOPED_TRACE(frame);
            int16_t pcm[3] = {};
            ASSERT_EQ(WaveSeekFrame(reader, frame), 0);
            ASSERT_EQ(WaveReadFrames(reader, pcm, 3), 6u);
            for (uint32_t k = 0; k < 3; ++k)
                EXPECT_EQ(pcm[k], expected[frame + k]);
        }
        WaveClose(reader);

        // Asks for ten frames more than there are; the result must still be the file's own count.
        std::vector<float> loaded(total + 10, 1.0f);
        ASSERT_EQ(LoadWaveImpulse(path.c_str(), loaded.data(), nullptr, total + 10, 0), static_cast<int32_t>(total));
        loaded.resize(total);
        EXPECT_EQ(loaded, expected);

        const std::string packaged = dir.Path("ima.wvi");
        ASSERT_EQ(PackageImpulse(path.c_str(), packaged.c_str()), 0);
        std::vector<float> unpacked(total, 1.0f);
        ASSERT_EQ(LoadImpulse(packaged.c_str(), unpacked.data(), nullptr, total, 0), static_cast<int32_t>(total));
        EXPECT_EQ(unpacked, expected);
    }
}

// A format the converter refuses must fail at open, with the file closed again, not later when
// samples are read.
TEST(WaveCodecStandIn, FormatsWithoutACodecFailToOpen) {
    for (const char* name : {"mono-ms-adpcm.wav", "stereo-ms-adpcm.wav"}) {
        WaveReader reader;
        EXPECT_EQ(WaveOpen(Fixture(name).c_str(), reader), -1) << name;
        EXPECT_FALSE(reader.File.IsOpen());
    }
}
#endif

}  // namespace
