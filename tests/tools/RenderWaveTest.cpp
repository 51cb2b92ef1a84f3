/*
 * Checks the WAVE reader, the writer and the sample conversion against files built byte by byte in
 * memory and against sox. For input, AddChunk lays chunks into a byte vector, Riff wraps them in a
 * container and WriteAll stores the result for RenderWaveReader to open. For output,
 * RenderWaveWriter goes through Create, Write and Finish in that order, and the bytes on disk are
 * then examined directly or read back. The tests share nothing but one scratch folder, where the
 * running test's name at the front of a file name keeps them apart.
 */
#include "tools/RenderWave.h"

#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file in this test program's own scratch folder, named after the test.
std::string TempPath(const std::string& name) {
    // Created at the first call and kept until the program ends, so all tests share one folder.
    // The name comes from the running test, so this must be called from inside one: outside,
    // current_test_info() is null.
    static const wavefixtures::ScratchDir folder;
    return folder.Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
}

// Tells whether the file can be opened for reading; one that exists but cannot be opened counts as
// absent.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A file that cannot be opened gives an empty vector, which then fails the caller's comparison of
// size or content.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The unnamed stream is destroyed at the end of the statement, so the
// bytes are flushed and the file closed before a reader opens it.
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Low byte first, as RIFF stores numbers. Bits above the low 16 are dropped, which lets Add32 pass
// its whole value for the lower half.
void Add16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first: 0x12345678 is stored as 78 56 34 12.
void Add32(Bytes& b, uint32_t v) {
    Add16(b, v);
    Add16(b, v >> 16);
}
// A declaredSize of 0 means the body's real size; another value lets a test declare a length the
// body does not have. The pad byte after an odd body is not counted in the size: 5 bytes are
// declared as 5 and take 8 + 6 = 14 in the file. The id must have at least four characters.
void AddChunk(Bytes& b, const char* id, const Bytes& body, uint32_t declaredSize = 0) {
    b.insert(b.end(), id, id + 4);
    Add32(b, declaredSize ? declaredSize : static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
}
// The size field counts the form's four bytes and the chunks, but not the eight bytes of "RIFF"
// and the field itself, so a container without chunks declares 4.
Bytes Riff(const Bytes& chunks, const char* form = "WAVE") {
    Bytes b = {'R', 'I', 'F', 'F'};
    Add32(b, static_cast<uint32_t>(chunks.size() + 4));
    b.insert(b.end(), form, form + 4);
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}
// The 16-byte body of a plain "fmt " chunk, without the chunk's header. Byte rate and block align
// are derived: stereo 16-bit at 44100 Hz gives 176400 and 4. The division rounds down, so 12-bit
// mono gets a block align of 1.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes f;
    Add16(f, tag);
    Add16(f, channels);
    Add32(f, rate);
    Add32(f, rate * channels * bits / 8);
    Add16(f, static_cast<uint16_t>(channels * bits / 8));
    Add16(f, bits);
    return f;
}
// A 40-byte body: the 16 plain bytes, the extension's length, and the 22 bytes that length counts
// (2 valid bits, 4 channel mask, 16 subformat). The mask is front left and right for stereo, front
// centre otherwise. validBits is stored unchecked, so a case can ask for more than the container
// holds.
Bytes ExtensibleFmt(uint16_t subtype, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t validBits) {
    Bytes f = Fmt(0xFFFE, channels, rate, bits);
    Add16(f, 22);
    Add16(f, validBits);
    Add32(f, channels == 2 ? 3 : 4);
    Add16(f, subtype);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail, tail + 14);
    return f;
}

// A repeatable, jumping sequence of whole numbers, starting -10000, -2081, 5838, -6244. Whole
// numbers of this size are exact in a float, so tests can compare with == after a round trip.
template <typename Sample>
std::vector<Sample> Ramp(size_t count) {
    std::vector<Sample> v(count);
    // From i = 271182 on, the product no longer fits an int and the cast can turn it negative. The
    // remainder then reaches down to -20000 and the sample to -30000, which still fits int16_t.
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<Sample>((static_cast<int>(i * 7919) % 20001) - 10000);
    return v;
}

}  // namespace

// The pieces written (600 and 401 frames) and read (1000 and 1) differ on purpose: a chunk
// boundary on one side must not show on the other.
TEST(RenderWave, RoundTripsEveryRenderFormat) {
    struct Case {
        WORD Tag, Channels;
        DWORD Rate;
        size_t HeaderBytes;
    };
    // 44 bytes are the 12 of the RIFF header, 24 of the "fmt " chunk and 8 of the data chunk's
    // header; the float files are expected to have 14 more.
    for (const Case c : {Case{WAVE_FORMAT_PCM, 1, 8000, 44}, Case{WAVE_FORMAT_PCM, 2, 44100, 44},
                         Case{WAVE_FORMAT_IEEE_FLOAT, 1, 96000, 58}, Case{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 58}}) {
        const WAVEFORMATEX format = MakeRenderFormat(c.Tag, c.Channels, c.Rate);
        const uint32_t frames = 1001;
        Bytes samples(frames * format.nBlockAlign);
        // 31 is odd, so all 256 byte values occur before the pattern repeats. As floats these are
        // arbitrary bit patterns, so both directions must pass the bytes through unchanged.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(i * 31 + c.Channels);
        const std::string path = TempPath(DescribeFormat(format).substr(0, 6) + std::to_string(c.Channels) + ".wav");
        std::string message;
        {
            // The block destroys the writer before the file is looked at, so the checks below also
            // show that its destruction after Finish leaves the output in place.
            RenderWaveWriter writer;
            ASSERT_TRUE(writer.Create(path.c_str(), format, &message)) << message;
            ASSERT_TRUE(writer.Write(samples.data(), 600, &message)) << message;
            // Write counts in frames while the pointer moves in bytes, hence the factor
            // nBlockAlign.
            ASSERT_TRUE(writer.Write(samples.data() + 600 * format.nBlockAlign, frames - 600, &message)) << message;
            ASSERT_TRUE(writer.Finish(&message)) << message;
        }
        EXPECT_EQ(ReadAll(path).size(), c.HeaderBytes + samples.size());

        RenderWaveReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), &message)) << message;
        // Compares the whole struct, so block align, byte rate and cbSize must match too, not just
        // the tag, rate and channels.
        EXPECT_EQ(std::memcmp(&reader.Format(), &format, sizeof format), 0) << DescribeFormat(reader.Format());
        ASSERT_EQ(reader.FrameCount(), frames);
        Bytes back(samples.size() + 64);
        EXPECT_EQ(reader.Read(back.data(), 1000), 1000u);
        // Asks for far more than the one frame left, and than the buffer has room for: Read must
        // stop at the end of the data.
        EXPECT_EQ(reader.Read(back.data() + 1000 * format.nBlockAlign, 1000), 1u);
        // Aimed at the start of the buffer, so a read past the end that stored anything would
        // spoil the comparison below.
        EXPECT_EQ(reader.Read(back.data(), 1000), 0u);
        // Reaching the end gives a short count but is no read error.
        EXPECT_FALSE(reader.Failed());
        back.resize(samples.size());
        EXPECT_EQ(back, samples);
        std::remove(path.c_str());
    }
}

TEST(RenderWave, RefusesWhatTheToolsCannotRender) {
    struct Case {
        const char* Name;
        Bytes File;
        const char* Message;  // after "<path>: "
    };
    // Enough data for whole frames in the ordinary formats, so that a refusal comes from the flaw
    // a case is built around and not from an empty file.
    const Bytes data = Bytes(64, 1);
    const Case cases[] = {
        {"12bit", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", Fmt(1, 1, 22050, 12));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (12-bit PCM, mono, 22050 Hz); 8-, 16-, 24- or 32-bit PCM or 32-bit float, mono or "
         "stereo, is needed"},
        {"40in32", Riff([&] {
             Bytes b;
             // 40 valid bits cannot fit the 32-bit container, though 32-bit PCM itself is
             // accepted.
             AddChunk(b, "fmt ", ExtensibleFmt(1, 2, 48000, 32, 40));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (32-bit PCM (extensible), stereo, 48000 Hz, 40 valid bits in 32)"},
        {"double", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", Fmt(3, 2, 44100, 64));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (64-bit float, stereo, 44100 Hz)"},
        {"extensible double", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", ExtensibleFmt(3, 1, 44100, 64, 64));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (64-bit float (extensible), mono, 44100 Hz)"},
        {"unknown subformat", Riff([&] {
             Bytes b;
             Bytes f = ExtensibleFmt(1, 1, 44100, 16, 16);
             // Byte 30 is the fifth after the two-byte subtype. The subtype still says PCM, so the
             // reader has to compare the whole subformat to refuse this one.
             f[30] = 0x11;
             AddChunk(b, "fmt ", f);
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (extensible format of an unknown subformat, mono, 44100 Hz)"},
        {"six", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", Fmt(1, 6, 48000, 16));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (16-bit PCM, 6 channels, 48000 Hz)"},
        {"ima", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", Fmt(0x11, 1, 22050, 4));
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (IMA ADPCM, mono, 22050 Hz)"},
        // The largest counts a "fmt " can hold: the block-align product
        // needs 32 unsigned bits.
        {"widest", Riff([&] {
             // Built by hand because Fmt multiplies channels by bits as int, and 65535 * 65535 =
             // 4294836225 does not fit one.
             Bytes f;
             Add16(f, 1);
             Add16(f, 0xFFFF);
             Add32(f, 44100);
             Add32(f, 0xFFFFFFFF);
             Add16(f, 0xFFFF);
             Add16(f, 0xFFFF);
             Bytes b;
             AddChunk(b, "fmt ", f);
             AddChunk(b, "data", data);
             return b;
         }()),
         "unsupported format (65535-bit PCM, 65535 channels, 44100 Hz, block align 65535); 8-, 16-, 24- or 32-bit"},
        {"avi", Riff(Bytes(), "AVI "), "not a WAVE file"},
        {"short", Bytes{'R', 'I', 'F', 'F', 0, 0}, "not a WAVE file"},
        // A whole WAVE form in a container that is neither RIFF nor RF64 or
        // BW64 (the big-endian RIFX).
        {"rifx",
         [&] {
             Bytes chunks;
             AddChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
             AddChunk(chunks, "data", data);
             Bytes b = Riff(chunks);
             // Changes the id alone and leaves the sizes little-endian, so the rest of the file
             // would read as a good WAVE file and the refusal must come from the id.
             b[3] = 'X';
             return b;
         }(),
         "not a WAVE file"},
        {"nodata", Riff([&] {
             Bytes b;
             AddChunk(b, "fmt ", Fmt(1, 2, 44100, 16));
             return b;
         }()),
         "no data chunk"},
        {"nofmt", Riff([&] {
             Bytes b;
             AddChunk(b, "data", data);
             return b;
         }()),
         "no valid format chunk"},
        {"tinyfmt", Riff([&] {
             Bytes b;
             // Fourteen bytes of value 1, two short of the smallest complete format.
             AddChunk(b, "fmt ", Bytes(14, 1));
             AddChunk(b, "data", data);
             return b;
         }()),
         "no valid format chunk"},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath(c.Name);
        WriteAll(path, c.File);
        RenderWaveReader reader;
        std::string message;
        EXPECT_FALSE(reader.Open(path.c_str(), &message)) << c.Name;
        // rfind from position 0 matches at the start only, so a case may leave off the end of a
        // long message; the first case spells it out once.
        EXPECT_EQ(message.rfind(path + ": " + c.Message, 0), 0u) << c.Name << ": " << message;
        std::remove(path.c_str());
    }
    RenderWaveReader reader;
    std::string message;
    // TempPath gives the same path for the same name within a test, so this call and the expected
    // message agree.
    EXPECT_FALSE(reader.Open(TempPath("missing").c_str(), &message));
    EXPECT_EQ(message, TempPath("missing") + ": cannot open the file");
}

// Integer samples stream as floats of full scale 1.0 and are written back
// rounded half away from zero and clamped, at the file's valid bits.
TEST(RenderWave, IntegerWidthsConvertToFloatAndBack) {
    const float nan = std::nanf("");
    struct Case {
        const char* Name;
        Bytes Fmt;
        Bytes File;                  // samples as stored
        std::vector<float> Stream;   // what they stream as
        std::vector<float> Written;  // floats to write back
        Bytes WrittenFile;           // what they are stored as
    };
    // In 8 bits, silence is 0x80: 0xC0 streams as (192 - 128) / 128 = 0.5. Writing back, 1.0 would
    // be 128 and is clamped to 127 (0xFF), half a step up or down goes to 0x81 or 0x7F, 0.49 of a
    // step stays 0x80, and NaN is stored as silence. With 24 valid bits in 32 the rounding happens
    // at 24 bits: 1.5 steps become 2, stored one byte higher as 0x00000200, and full scale is
    // 0x7FFFFF00.
    const Case cases[] = {
        {"8-bit",
         Fmt(1, 1, 8000, 8),
         {0x00, 0x80, 0xFF, 0xC0},
         {-1.0f, 0.0f, 127 / 128.0f, 0.5f},
         {1.0f, -1.5f, 0.5f / 128, -0.5f / 128, 0.49f / 128, nan},
         {0xFF, 0x00, 0x81, 0x7F, 0x80, 0x80}},
        {"24-bit",
         Fmt(1, 1, 8000, 24),
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00},
         {-1.0f, 8388607 / 8388608.0f, 1 / 8388608.0f},
         {2.0f, -0.5f / 8388608},
         {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"32-bit",
         Fmt(1, 1, 8000, 32),
         {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40},
         {-1.0f, 0.5f},
         {-2.0f, 0.25f},
         {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x20}},
        {"24 valid bits in 32",
         ExtensibleFmt(1, 1, 8000, 32, 24),
         {0x00, 0x01, 0x00, 0x00},
         {256 / 2147483648.0f},
         {1.0f, 1.5f / 8388608},
         {0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x02, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RenderFileFormat format;
        std::string message;
        ASSERT_TRUE(ParseFileFormat(c.Fmt.data(), static_cast<uint32_t>(c.Fmt.size()), &format, &message)) << message;
        EXPECT_EQ(StreamFormatOf(format).wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        std::vector<float> stream(c.Stream.size());
        // The cases are all mono, so a count of samples and a count of frames are the same here.
        FileToStream(format, c.File.data(), stream.data(), stream.size());
        // Exact comparison works because the expected values are whole numbers of at most 24
        // significant bits over a power of two, which a float holds without rounding.
        EXPECT_EQ(stream, c.Stream);
        Bytes file(c.WrittenFile.size());
        StreamToFile(format, c.Written.data(), file.data(), c.Written.size());
        EXPECT_EQ(file, c.WrittenFile);
    }
}

TEST(RenderWave, ReadsUnusualButValidLayouts) {
    const std::vector<float> samples = Ramp<float>(40);  // 20 stereo frames
    Bytes body(samples.size() * 4);
    std::memcpy(body.data(), samples.data(), body.size());

    // An odd-sized chunk (with its pad byte) before an extensible float
    // format; the data chunk claims more than the file holds and ends in a
    // partial frame. And the same data before their format.
    Bytes fmt;
    AddChunk(fmt, "fmt ", ExtensibleFmt(3, 2, 48000, 32, 32));
    Bytes cut = body;
    // 160 bytes of samples and 3 more: with 8 bytes to a frame that is 20 frames and a remainder
    // the reader has to drop.
    cut.resize(body.size() + 3, 0x7F);
    Bytes ordered;
    AddChunk(ordered, "LIST", Bytes(5, 'x'));
    ordered.insert(ordered.end(), fmt.begin(), fmt.end());
    AddChunk(ordered, "data", cut, 100000);
    // AddChunk padded the odd 163-byte body; without that byte the file ends inside the partial
    // frame.
    ordered.resize(ordered.size() - 1);  // no pad byte at the very end

    Bytes dataFirst;
    AddChunk(dataFirst, "data", body);
    // Before it reaches the format, the reader must step over the data and over this odd chunk
    // with its pad byte, then go back to the data.
    AddChunk(dataFirst, "JUNK", Bytes(3, 0));
    dataFirst.insert(dataFirst.end(), fmt.begin(), fmt.end());

    for (const Bytes& layout : {Riff(ordered), Riff(dataFirst)}) {
        const std::string path = TempPath("layout.wav");
        WriteAll(path, layout);
        RenderWaveReader reader;
        std::string message;
        ASSERT_TRUE(reader.Open(path.c_str(), &message)) << message;
        EXPECT_EQ(reader.Format().wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        // The extensible format is handed on as the plain one, with no extension bytes behind it.
        EXPECT_EQ(reader.Format().cbSize, 0);
        ASSERT_EQ(reader.FrameCount(), 20u);
        std::vector<float> back(40);
        // Asks for 64 frames with room for exactly 20, so Read must hold to the frame count.
        EXPECT_EQ(reader.Read(back.data(), 64), 20u);
        EXPECT_EQ(back, samples);
        std::remove(path.c_str());
    }
}

TEST(RenderWave, WriterLeavesNothingBehindOnFailureAndReplacesOnSuccess) {
    const WAVEFORMATEX format = MakeRenderFormat(WAVE_FORMAT_PCM, 2, 44100);
    const std::vector<int16_t> frames = Ramp<int16_t>(200);
    std::string message;

    RenderWaveWriter nowhere;
    // The slash makes the first part a folder that does not exist, so the file cannot be created
    // in it.
    const std::string badPath = TempPath("no-such-folder/out.wav");
    EXPECT_FALSE(nowhere.Create(badPath.c_str(), format, &message));
    EXPECT_EQ(message, badPath + ": cannot create the file");

    const std::string path = TempPath("out.wav");
    WriteAll(path, Bytes{'o', 'l', 'd'});
    {
        // Destroyed without Finish: its destructor has to drop the partial output and leave the
        // old file alone.
        RenderWaveWriter abandoned;
        ASSERT_TRUE(abandoned.Create(path.c_str(), format, &message)) << message;
        ASSERT_TRUE(abandoned.Write(frames.data(), 100, &message)) << message;
    }
    EXPECT_EQ(ReadAll(path), (Bytes{'o', 'l', 'd'}));  // an unfinished render keeps the old file
    EXPECT_FALSE(Exists(path + ".part"));

    RenderWaveWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), format, &message)) << message;
    ASSERT_TRUE(writer.Write(frames.data(), 100, &message)) << message;
    ASSERT_TRUE(writer.Finish(&message)) << message;
    // 100 stereo frames of 16 bits are 400 bytes after the 44-byte header.
    EXPECT_EQ(ReadAll(path).size(), 44u + 400u);
    EXPECT_FALSE(Exists(path + ".part"));
    std::remove(path.c_str());
}

namespace {

// Reads eight little-endian bytes, starting from the highest so that each shift makes room for the
// next lower one. There is no bounds check; the caller asserts the file's size first.
uint64_t Load64(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b[at + i];
    return v;
}
// The top byte is made unsigned before the shift, since a byte of 0x80 or more shifted by 24 does
// not fit a signed int.
uint32_t Load32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

}  // namespace

// An output past the largest plain WAVE file (a 4 MB limit stands for the
// 4 GB) becomes RF64 in the room its header kept for an input that long
// (with two minutes for the tail): "ds64" with the 64-bit sizes, RIFF and
// data sizes 0xFFFFFFFF; one that stays below is a plain file with that room
// as a "JUNK" chunk. The reader and sox read both.
TEST(RenderWave, LongOutputsBecomeRf64) {
    constexpr uint64_t kLimit = 4000000;
    const WAVEFORMATEX format = MakeRenderFormat(WAVE_FORMAT_PCM, 1, 8000);
    const std::vector<int16_t> frames = Ramp<int16_t>(2100000);
    // 2100000 mono frames are 4200000 bytes, past the limit; 1000 frames are 2000.
    const struct {
        uint32_t Frames;
        bool Wide;
    } cases[] = {{2100000, true}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Frames);
        const std::string path = TempPath("long.wav");
        std::string message;
        RenderWaveWriter writer(kLimit);
        // The last argument is the expected input length in frames. 1500000 frames are 3000000
        // bytes, still below the limit; the two minutes of tail add 960000 frames and bring it to
        // 4920000, which is why room is kept in both cases, whatever is written later.
        ASSERT_TRUE(writer.Create(path.c_str(), PlainFileFormat(format), &message, 1500000)) << message;
        ASSERT_TRUE(writer.Write(frames.data(), c.Frames, &message)) << message;
        ASSERT_TRUE(writer.Finish(&message)) << message;
        const Bytes file = ReadAll(path);
        // RIFF header, "ds64" or "JUNK" chunk (8 + 28), "fmt " chunk (8 + 16) and data header, 80
        // bytes in all. The fixed offsets below follow from this: "fmt " at 48, "data" at 72.
        const size_t header = 12 + 36 + 24 + 8, dataBytes = size_t{c.Frames} * 2;
        ASSERT_EQ(file.size(), header + dataBytes);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.Wide ? "RF64" : "RIFF");
        EXPECT_EQ(Load32At(file, 4), c.Wide ? 0xFFFFFFFFu : file.size() - 8);
        EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), c.Wide ? "ds64" : "JUNK");
        // Three 64-bit numbers and a 32-bit table length make 28 bytes. "JUNK" has the same size,
        // so either chunk fits the same room without moving what follows.
        EXPECT_EQ(Load32At(file, 16), 28u);
        if (c.Wide) {
            EXPECT_EQ(Load64(file, 20), file.size() - 8);  // RIFF size
            EXPECT_EQ(Load64(file, 28), dataBytes);        // data size
            EXPECT_EQ(Load64(file, 36), c.Frames);         // sample count
            EXPECT_EQ(Load32At(file, 44), 0u);             // no table
        }
        EXPECT_EQ(std::string(file.begin() + 48, file.begin() + 52), "fmt ");
        EXPECT_EQ(std::string(file.begin() + 72, file.begin() + 76), "data");
        EXPECT_EQ(Load32At(file, 76), c.Wide ? 0xFFFFFFFFu : dataBytes);

        RenderWaveReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), &message)) << message;
        ASSERT_EQ(reader.FrameCount(), c.Frames);
        std::vector<int16_t> back(c.Frames);
        EXPECT_EQ(reader.Read(back.data(), c.Frames), c.Frames);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), frames.begin()));
        reader.Close();
#ifndef _WIN32
        // soxi -s prints the number of samples per channel. The quotes turn a failed soxi into an
        // empty string, which makes the comparison fail instead of upsetting the shell's syntax.
        EXPECT_EQ(std::system(("test \"$(soxi -s " + path + ")\" = " + std::to_string(c.Frames)).c_str()), 0)
            << "sox reads it whole";
#endif
        std::remove(path.c_str());
    }

    // Without the room the plain limit stands.
    const std::string path = TempPath("short.wav");
    std::string message;
    RenderWaveWriter writer(kLimit);
    ASSERT_TRUE(writer.Create(path.c_str(), format, &message)) << message;
    // The same 4200000 bytes that became RF64 above, but Create was given no expected length here.
    EXPECT_FALSE(writer.Write(frames.data(), 2100000, &message));
    EXPECT_EQ(message, path + ": the output would exceed the 4 GB a WAVE file can hold");
    // The writer is still alive, so it is the failed Write, not the destructor, that removed the
    // temporary.
    EXPECT_FALSE(Exists(path + ".part"));
}

// RF64 and BW64 input: the data chunk's length comes from "ds64", also when
// more chunks follow the data.
TEST(RenderWave, ReadsRf64AndBw64) {
    const std::vector<int16_t> samples = Ramp<int16_t>(60);
    const Bytes data(reinterpret_cast<const uint8_t*>(samples.data()),
                     reinterpret_cast<const uint8_t*>(samples.data()) + samples.size() * 2);
    for (const char* form : {"RF64", "BW64"}) {
        SCOPED_TRACE(form);
        Bytes ds64;
        // RIFF size, data size and sample count, in that order. The RIFF size is left 0, so the
        // reader must open the file without relying on it.
        for (const uint64_t v : {uint64_t{0}, uint64_t{data.size()}, uint64_t{30}}) {
            Add32(ds64, static_cast<uint32_t>(v));
            Add32(ds64, static_cast<uint32_t>(v >> 32));
        }
        Add32(ds64, 0);
        Bytes chunks;
        AddChunk(chunks, "ds64", ds64);
        AddChunk(chunks, "fmt ", Fmt(1, 2, 11025, 16));
        // 0xFFFFFFFF marks the length as held in "ds64"; the body is really 120 bytes, 30 stereo
        // frames.
        AddChunk(chunks, "data", data, 0xFFFFFFFF);
        AddChunk(chunks, "LIST", Bytes(10, 'x'));
        Bytes file = Riff(chunks);
        // Overwrites the "RIFF" id that Riff put there.
        std::memcpy(file.data(), form, 4);
        const std::string path = TempPath("wide.wav");
        WriteAll(path, file);
        RenderWaveReader reader;
        std::string message;
        ASSERT_TRUE(reader.Open(path.c_str(), &message)) << message;
        ASSERT_EQ(reader.FrameCount(), 30u);
        // Room for 34 frames: the LIST chunk after the data takes 18 bytes, so a reader that ran
        // on to the end of the file would return four frames too many.
        std::vector<int16_t> back(60 + 8);
        EXPECT_EQ(reader.Read(back.data(), 34), 30u);
        back.resize(60);
        EXPECT_EQ(back, samples);
        // The length from "ds64" is held in full, so there is no shortfall to report, although the
        // data chunk's own field claims far more.
        EXPECT_EQ(reader.Shortfall(), "");
        reader.Close();
        std::remove(path.c_str());
    }
}

#ifndef _WIN32
// sox, a real WAVE tool, reads what the writer wrote and the reader reads
// what sox wrote.
TEST(RenderWave, AgreesWithSox) {
    ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0) << "sox comes with scripts/setup.sh";
    const WAVEFORMATEX format = MakeRenderFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 32000);
    const std::vector<float> samples = Ramp<float>(2000);
    std::vector<float> scaled(samples.size());
    // Dividing by a power of two is exact, and 10000 / 16384 is about 0.61, so the samples stay
    // within full scale and can be compared bit for bit.
    for (size_t i = 0; i < samples.size(); ++i)
        scaled[i] = samples[i] / 16384.0f;
    const std::string ours = TempPath("ours.wav"), raw = TempPath("ours.raw"), theirs = TempPath("theirs.wav");
    std::string message;
    RenderWaveWriter writer;
    ASSERT_TRUE(writer.Create(ours.c_str(), format, &message) && writer.Write(scaled.data(), 1000, &message) &&
                writer.Finish(&message))
        << message;
    // The first command strips our header, which shows that sox finds the samples where the writer
    // put them. The second puts sox's own header on the same samples; raw data describes nothing,
    // so rate, channels and encoding must be given. The && makes a failure of either fail the
    // test.
    ASSERT_EQ(std::system(("sox " + ours + " -t raw " + raw + " && sox -r 32000 -c 2 -e floating-point -b 32 -t raw " +
                           raw + " " + theirs)
                              .c_str()),
              0);
    Bytes expected(scaled.size() * 4);
    std::memcpy(expected.data(), scaled.data(), expected.size());
    EXPECT_EQ(ReadAll(raw), expected);

    RenderWaveReader reader;
    ASSERT_TRUE(reader.Open(theirs.c_str(), &message)) << message;
    ASSERT_EQ(reader.FrameCount(), 1000u);
    std::vector<float> back(scaled.size());
    EXPECT_EQ(reader.Read(back.data(), 1000), 1000u);
    EXPECT_EQ(back, scaled);
    for (const std::string& p : {ours, raw, theirs})
        std::remove(p.c_str());
}
#endif
