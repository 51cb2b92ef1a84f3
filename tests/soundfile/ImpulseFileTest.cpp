/*
 * Builds impulse files and WAVE files byte by byte in a scratch folder and runs them through the
 * functions that identify, describe, load, package and resolve them. An impulse file is a RIFF
 * file of form WVIP whose "fmt " chunk holds a description record, a path length and then either
 * scrambled 16-bit samples or the path of a WAVE file. The helpers at the top write that layout
 * independently of PackageImpulse, so its output can be compared byte for byte. Later tests make
 * writes fail part-way or damage an intact file, and pin down the result codes and the limits on
 * what is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "soundfile/ByteFile.h"
#include "soundfile/DispChunks.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/InfoFieldList.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/WaveReader.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

// The record as it lies in the file: six 32-bit fields, then the reserved bytes, 36 in all. The
// order fixes the offsets that the damage tests patch; in a file the record starts at 20, so
// Channels is at 28 and DataBytes at 36.
Bytes Record(const ImpulseInfo& info) {
    Bytes b;
    for (uint32_t v :
         {info.RecordSize, info.Version, info.Channels, info.BytesPerSample, info.DataBytes, info.SampleRate})
        Put32(b, v);
    b.insert(b.end(), info.Reserved, info.Reserved + sizeof info.Reserved);
    return b;
}

// A record for 16-bit samples with the reserved bytes zero. The defaults describe a loadable file,
// so a test names only the field it wants to vary.
ImpulseInfo Info(uint32_t channels, uint32_t dataBytes, uint32_t rate = 44100, uint32_t recordSize = 36,
                 uint32_t version = 100) {
    ImpulseInfo info{};
    info.RecordSize = recordSize;
    info.Version = version;
    info.Channels = channels;
    info.BytesPerSample = 2;
    info.DataBytes = dataBytes;
    info.SampleRate = rate;
    return info;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t v : samples)
        Put16(b, static_cast<uint16_t>(v));
    return b;
}

// 16-bit samples scrambled in 8192-byte blocks, as an embedded impulse holds them.
Bytes Scrambled(const std::vector<int16_t>& samples) {
    Bytes b = Pcm16(samples);
    // The scrambling starts afresh with each block, and the last block takes just what is left:
    // 18000 bytes make two blocks of 8192 and one of 1616.
    for (size_t at = 0; at < b.size(); at += kImpulseBlockBytes)
        ScrambleImpulseData(b.data() + at, static_cast<uint32_t>(std::min<size_t>(kImpulseBlockBytes, b.size() - at)),
                            ScrambleDirection::Write);
    return b;
}

// "fmt " body: the record, RecordSize - 36 extra bytes, SourcePathLength, payload.
Bytes ImpulseFmt(const ImpulseInfo& info, uint32_t sourcePathLength, const Bytes& payload) {
    Bytes body = Record(info);
    // A RecordSize above 36 gets filler that is not zero, so a reader that takes the path length
    // from offset 56 regardless would see 0xEEEEEEEE. For RecordSize 40 the length moves to 60 and
    // the payload to 64.
    body.resize(body.size() + (info.RecordSize > 36 ? info.RecordSize - 36 : 0), 0xEE);
    Put32(body, sourcePathLength);
    body.insert(body.end(), payload.begin(), payload.end());
    return Chunk("fmt ", body);
}

// Samples that rise by step and wrap around the 16-bit range, so that a misplaced frame or a
// swapped channel shows up as a wrong value. Ramp(n, 7, 3) starts -32765, -32758, -32751.
std::vector<int16_t> Ramp(size_t n, int step, int offset = 0) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>((static_cast<int>(i) * step + offset) % 65536 - 32768);
    return v;
}

// A loader's return value beside the buffers it filled; Right is empty when no second channel was
// asked for.
struct Loaded {
    int32_t Result;
    std::vector<float> Left, Right;
};

// Fills the buffers with 7 before the call, so that a test can tell which samples the loader left
// alone. Without a right channel LoadImpulse gets a null pointer for it.
Loaded Load(const std::string& path, uint32_t count, bool withRight, uint32_t channelIndex = 0) {
    Loaded l{0, std::vector<float>(count, 7.0f), std::vector<float>(withRight ? count : 0, 7.0f)};
    l.Result = LoadImpulse(path.c_str(), l.Left.data(), withRight ? l.Right.data() : nullptr, count, channelIndex);
    return l;
}

// The same for a WAVE file, from its first channel on. Tests use it as the yardstick: a packaged
// impulse must load like its source.
Loaded LoadWave(const std::string& path, uint32_t count, bool withRight) {
    Loaded l{0, std::vector<float>(count, 7.0f), std::vector<float>(withRight ? count : 0, 7.0f)};
    l.Result = LoadWaveImpulse(path.c_str(), l.Left.data(), withRight ? l.Right.data() : nullptr, count, 0);
    return l;
}

TEST(ImpulseFile, KindFromTheFormType) {
    ScratchDir dir;
    struct Case {
        const char* Name;
        Bytes File;
        ImpulseFileKind Kind;
    };
    // Both the RIFF tag and the form type count: "AVI " is proper RIFF with a foreign form, while
    // the RIFX file has the WAVE form under the wrong tag.
    const Case cases[] = {
        {"impulse", Riff("WVIP", {ImpulseFmt(Info(1, 0), 0, {})}), ImpulseFileKind::ImpulseFile},
        {"wave", Wave(Format(1, 1, 8000, 16), Samples16({1})), ImpulseFileKind::WaveFile},
        {"other form", Riff("AVI ", {}), ImpulseFileKind::Neither},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, ImpulseFileKind::Neither},
        {"empty", Bytes{}, ImpulseFileKind::Neither},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImpulseFileKind(dir.Write("k.bin", c.File).c_str()), c.Kind) << c.Name;
    EXPECT_EQ(GetImpulseFileKind(dir.Path("missing.wvi").c_str()), ImpulseFileKind::Neither);
}

TEST(ImpulseFile, InfoOfAWaveFile) {
    ScratchDir dir;
    const std::string wave = dir.Write("a.wav", Wave(Format(1, 2, 48000, 16), Pcm16(Ramp(20, 5))));
    ImpulseInfo info;
    ASSERT_EQ(GetImpulseInfo(wave.c_str(), &info), 1);
    // A WAVE file has no record of its own, which RecordSize 0 tells the caller; the other fields
    // are filled in from its format and data. 20 samples of 2 bytes make the 40 data bytes.
    EXPECT_EQ(info.RecordSize, 0u);
    EXPECT_EQ(info.Version, 100u);
    EXPECT_EQ(info.Channels, 2u);
    EXPECT_EQ(info.BytesPerSample, 2u);
    EXPECT_EQ(info.DataBytes, 40u);
    EXPECT_EQ(info.SampleRate, 48000u);
    // Junk beforehand, so that the zero below proves that a failed call clears the structure.
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(GetImpulseInfo(dir.Path("missing.wav").c_str(), &info), 0);
    EXPECT_EQ(info.Channels, 0u);
}

// Recorders that stream write a RIFF size they could not know yet.
TEST(ImpulseFile, StreamingStyleRiffSizesLoadAndPackage) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(600, 37, -9000);
    // All bits set, the sign bit alone, and a large positive value: a reader that trusts the size
    // or takes it as signed would go wrong on at least one of them.
    for (uint32_t size : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(size);
        Bytes file = Wave(Format(1, 2, 22050, 16), Pcm16(samples));
        // Offset 4 holds the RIFF size. The chunk sizes inside stay correct, so the 1200 data
        // bytes can still be found.
        Set32(file, 4, size);
        const std::string wave = dir.Write("stream.wav", file);
        EXPECT_EQ(GetImpulseFileKind(wave.c_str()), ImpulseFileKind::WaveFile);
        ImpulseInfo info;
        ASSERT_EQ(GetImpulseInfo(wave.c_str(), &info), 1);
        EXPECT_EQ(info.DataBytes, 1200u);
        const std::string wvi = dir.Path("stream.wvi");
        ASSERT_EQ(PackageImpulse(wave.c_str(), wvi.c_str()), 0);
        const Loaded l = Load(wvi, 300, true);
        ASSERT_EQ(l.Result, 300);
        for (size_t f = 0; f < 300; ++f) {
            ASSERT_EQ(l.Left[f], samples[2 * f]) << f;
            ASSERT_EQ(l.Right[f], samples[2 * f + 1]) << f;
        }
    }
}

// A 16-bit stereo WAVE of 48000 frames at 44100 Hz, with a summary.
TEST(ImpulseFile, PackageStereoWave) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(96000, 7, 3);
    // An odd number of bytes: RIFF pads odd chunks to an even length, and the size read back at
    // the end must still be 7 without the padding.
    const Bytes dib = {40, 0, 0, 0, 1, 2, 3};
    // The summary, an INFO list with a title and a DISP chunk, comes after the samples. Packaging
    // has to carry both over to the impulse file.
    const std::string wave =
        dir.Write("hall.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", Pcm16(samples)),
                                            Chunk("LIST",
                                                  [] {
                                                      Bytes b = {'I', 'N', 'F', 'O'};
                                                      const Bytes f = Chunk("INAM", Text("Great Hall"));
                                                      b.insert(b.end(), f.begin(), f.end());
                                                      return b;
                                                  }()),
                                            Chunk("DISP", [&] {
                                                Bytes b;
                                                Put32(b, kDispFormatDib);
                                                b.insert(b.end(), dib.begin(), dib.end());
                                                return b;
                                            }())}));
    const std::string wvi = dir.Path("hall.wvi");
    ASSERT_EQ(PackageImpulse(wave.c_str(), wvi.c_str()), 0);

    const Bytes file = ReadAll(wvi);
    // The samples start at 60: 12 bytes of RIFF header, 8 of chunk header, 36 of record and 4 of
    // path length.
    ASSERT_GE(file.size(), 60u + 192000u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WVIPfmt ");
    // The samples lie inside the "fmt " chunk, so its size counts them along with the record and
    // the path length.
    EXPECT_EQ(Get32(file, 16), 40u + 192000u);
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 56), Record(Info(2, 192000)));
    // A path length of 0 marks the samples as embedded.
    EXPECT_EQ(Get32(file, 56), 0u);
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    // Form type, chunk header and chunk body come to 192052 bytes; a RIFF size above that means
    // more chunks follow.
    EXPECT_GT(Get32(file, 4), 4u + 8u + 192040u);  // the summary follows
    // 23 blocks of 8192 bytes and one of 3584, each scrambled on its own.
    EXPECT_EQ(Bytes(file.begin() + 60, file.begin() + 60 + 192000), Scrambled(samples));

    const Loaded packaged = Load(wvi, 48000, true);
    const Loaded source = LoadWave(wave, 48000, true);
    EXPECT_EQ(packaged.Result, 48000);
    EXPECT_EQ(packaged.Left, source.Left);
    EXPECT_EQ(packaged.Right, source.Right);
    // Loaded samples keep the 16-bit scale and are not brought down to -1 .. 1.
    EXPECT_EQ(packaged.Left[1], samples[2]);
    EXPECT_EQ(packaged.Right[1], samples[3]);

    Bytes data(192000);
    EXPECT_EQ(ReadImpulseData16(wvi.c_str(), data.data(), 192000), 192000u);
    // The bytes come back unscrambled, equal to the source's own data.
    EXPECT_EQ(data, Pcm16(samples));

    ByteFile f;
    ASSERT_TRUE(f.Open(wvi.c_str(), ByteFileMode::Read));
    char title[64];
    // The result is the length of the text without its terminator.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("INAM"), title, sizeof title), 10);
    EXPECT_STREQ(title, "Great Hall");
    DispTable disp;
    ASSERT_EQ(ReadDispChunks(f, disp), 0);
    EXPECT_EQ(Bytes(disp.Entry(1).Data.get(), disp.Entry(1).Data.get() + disp.Entry(1).Size), dib);

    char resolved[260];
    int isSelf = 0;
    // An impulse with embedded samples is its own source: the path comes back unchanged and the
    // flag is set.
    EXPECT_EQ(ResolveImpulseSource(wvi.c_str(), resolved, sizeof resolved, &isSelf), static_cast<int>(wvi.size()));
    EXPECT_EQ(resolved, wvi);
    EXPECT_EQ(isSelf, 1);
}

TEST(ImpulseFile, PackageEightBitMonoAndReadItBack) {
    ScratchDir dir;
    Bytes pcm8(1000);
    // As 13 is odd, the products run through all 256 byte values before they repeat, so the 1000
    // samples test the whole 8-bit range.
    for (size_t i = 0; i < pcm8.size(); ++i)
        pcm8[i] = static_cast<uint8_t>(i * 13);
    const std::string wave = dir.Write("m.wav", Wave(Format(1, 1, 22050, 8), pcm8));
    const std::string wvi = dir.Path("m.wvi");
    ASSERT_EQ(PackageImpulse(wave.c_str(), wvi.c_str()), 0);
    ImpulseInfo info;
    ASSERT_EQ(GetImpulseInfo(wvi.c_str(), &info), 1);
    EXPECT_EQ(info.BytesPerSample, 2u);
    // Packaging widens to 16 bits, so 1000 one-byte samples take 2000 bytes.
    EXPECT_EQ(info.DataBytes, 2000u);
    EXPECT_EQ(info.SampleRate, 22050u);
    const Loaded packaged = Load(wvi, 1000, false);
    const Loaded source = LoadWave(wave, 1000, false);
    EXPECT_EQ(packaged.Result, 1000);
    EXPECT_EQ(packaged.Left, source.Left);
    // A source without an INFO list packages without a summary.
    EXPECT_EQ(ReadAll(wvi).size(), 60u + 2000u);
}

// Wider and compressed sources package as their samples rounded to 16 bits.
TEST(ImpulseFile, PackageOtherSampleFormats) {
    ScratchDir dir;
    Bytes pcm24, float32, mulaw;
    for (int i = 0; i < 3000; ++i) {
        // Steps through nearly the whole 24-bit range, -8388608 to 8388607, with low bytes that
        // vary, so the rounding to 16 bits has something to round.
        const int32_t v = (i * 7919) % 16777216 - 8388608;
        pcm24.insert(pcm24.end(),
                     {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
        // Stays between -100/101 and 99/101, inside the full scale of a float file.
        const float f = static_cast<float>(i % 200 - 100) / 101.0f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(float32, bits);
        mulaw.push_back(static_cast<uint8_t>(i * 31));
    }
    struct Case {
        const char* Name;
        Bytes File;
    };
    // The fact chunk of the compressed file gives its length in samples, 0x0BB8 = 3000, low byte
    // first.
    const Case cases[] = {
        {"24-bit PCM", Wave(Format(1, 1, 44100, 24), pcm24)},
        {"32-bit float", Wave(Format(3, 1, 44100, 32), float32)},
        {"mu-law", Riff("WAVE", {Chunk("fmt ", Format(7, 1, 8000, 8)), Chunk("fact", Bytes{0xB8, 0x0B, 0, 0}),
                                 Chunk("data", mulaw)})},
    };
    for (const Case& c : cases) {
        const std::string wave = dir.Write("src.wav", c.File);
        // The cases share one destination, so from the second on PackageImpulse also has to
        // replace an existing file.
        const std::string wvi = dir.Path("out.wvi");
        ASSERT_EQ(PackageImpulse(wave.c_str(), wvi.c_str()), 0) << c.Name;
        const Loaded packaged = Load(wvi, 3000, false);
        const Loaded source = LoadWave(wave, 3000, false);
        ASSERT_EQ(packaged.Result, 3000) << c.Name;
        ASSERT_EQ(source.Result, 3000) << c.Name;
        for (int i = 0; i < 3000; ++i) {
            // Rounding may move a sample by half a step at most. The clamp is for values that
            // would round out of range: a 24-bit 8388607 is about 32767.996 on this scale and has
            // to become 32767, not 32768.
            const float expected = std::min(32767.0f, std::max(-32768.0f, source.Left[i]));
            ASSERT_NEAR(packaged.Left[i], expected, 0.5f) << c.Name << " " << i;
        }
    }
}

// Three-channel frames straddle the 8192-byte blocks.
TEST(ImpulseFile, PackageFramesAcrossBlocks) {
    ScratchDir dir;
    // A frame takes 6 bytes, and 8192 is no multiple of 6: the first block ends 2 bytes into frame
    // 1365. Descrambling goes by blocks, so the loader must put such frames together from two of
    // them.
    const std::vector<int16_t> samples = Ramp(3 * 3000, 11);
    const std::string wave = dir.Write("t.wav", Wave(Format(1, 3, 8000, 16), Pcm16(samples)));
    const std::string wvi = dir.Path("t.wvi");
    ASSERT_EQ(PackageImpulse(wave.c_str(), wvi.c_str()), 0);
    Bytes data(samples.size() * 2);
    ASSERT_EQ(ReadImpulseData16(wvi.c_str(), data.data(), static_cast<uint32_t>(data.size())), data.size());
    EXPECT_EQ(data, Pcm16(samples));
    // Index 1 sends the second channel to the left buffer and the one after it to the right.
    const Loaded l = Load(wvi, 3000, true, 1);
    EXPECT_EQ(l.Result, 3000);
    EXPECT_EQ(l.Left[2999], samples[3 * 2999 + 1]);
    EXPECT_EQ(l.Right[2999], samples[3 * 2999 + 2]);
}

TEST(ImpulseFile, LoadStopsAtCountAndChoosesTheChannel) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(2 * 5000, 3);
    // 20000 bytes of two-channel samples are 5000 frames. Writing the file with the helpers keeps
    // PackageImpulse out of this test.
    const std::string wvi = dir.Write("c.wvi", Riff("WVIP", {ImpulseFmt(Info(2, 20000), 0, Scrambled(samples))}));
    Loaded l = Load(wvi, 4500, false, 1);
    EXPECT_EQ(l.Result, 4500);
    EXPECT_EQ(l.Left[0], samples[1]);
    EXPECT_EQ(l.Left[4499], samples[2 * 4499 + 1]);
    // Asks for more than the file holds; the result is the number of frames there are.
    l = Load(wvi, 6000, true);
    EXPECT_EQ(l.Result, 5000);
    EXPECT_EQ(l.Right[4999], samples[9999]);
    EXPECT_EQ(l.Left[5000], 7.0f);  // not written past the data
}

TEST(ImpulseFile, RecordVersionAndSize) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(100, 101);
    const std::string v99 =
        dir.Write("v99.wvi", Riff("WVIP", {ImpulseFmt(Info(1, 200, 44100, 36, 99), 0, Scrambled(samples))}));
    ImpulseInfo info;
    ASSERT_EQ(GetImpulseInfo(v99.c_str(), &info), 1);
    EXPECT_EQ(info.Version, 99u);
    // Version 99 can still be described, but neither the loader nor the raw read accepts its
    // samples.
    EXPECT_EQ(Load(v99, 100, false).Result, -1);
    Bytes data(200);
    EXPECT_EQ(ReadImpulseData16(v99.c_str(), data.data(), 200), 0u);

    const std::string r40 =
        dir.Write("r40.wvi", Riff("WVIP", {ImpulseFmt(Info(1, 200, 44100, 40), 0, Scrambled(samples))}));
    const Loaded l = Load(r40, 100, false);
    // The samples of a longer record start 4 bytes later, so the loader must go by RecordSize and
    // not by a fixed offset.
    EXPECT_EQ(l.Result, 100);
    EXPECT_EQ(l.Left[99], samples[99]);
}

TEST(ImpulseFile, ReadData16ReturnsTrueBytesForAnyLength) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(5000, 17);
    const std::string wvi = dir.Write(
        "d.wvi", Riff("WVIP", {ImpulseFmt(Info(1, 10000), 0, Scrambled(samples)), Chunk("JUNK", Bytes(64, 0xAB))}));
    // The chunk after the samples is there as bait: a request for 20000 bytes must end at 10000
    // and not run on into it.
    const Bytes all = Pcm16(samples);
    // Nothing, half a sample, part of a block, exactly one block, a stop within the second block,
    // the whole, and more than there is. Blocks are scrambled as units, so a length that ends
    // inside one is the hard case.
    for (uint32_t length : {0u, 1u, 100u, 8192u, 9000u, 10000u, 20000u}) {
        // One guard byte past the request shows up a write beyond the end of the buffer.
        Bytes out(length + 1, 0xCD);
        const uint32_t n = ReadImpulseData16(wvi.c_str(), out.data(), length);
        EXPECT_EQ(n, std::min(length, 10000u)) << length;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), Bytes(all.begin(), all.begin() + n)) << length;
        EXPECT_EQ(out[n], 0xCD) << length;
    }
}

TEST(ImpulseFile, ReferenceVariantLoadsTheNamedWave) {
    ScratchDir dir;
    // In the reference variant the path length is not 0: it counts the path with its terminator,
    // and the path stands where the samples would be.
    const std::vector<int16_t> samples = Ramp(2 * 300, 29);
    const std::string wave = dir.Write("src.wav", Wave(Format(1, 2, 32000, 16), Pcm16(samples)));
    const std::string ref =
        dir.Write("ref.wvi",
                  Riff("WVIP", {ImpulseFmt(Info(2, 1200, 32000), static_cast<uint32_t>(wave.size() + 1), Text(wave))}));
    EXPECT_EQ(GetImpulseFileKind(ref.c_str()), ImpulseFileKind::ImpulseFile);
    ImpulseInfo info;
    ASSERT_EQ(GetImpulseInfo(ref.c_str(), &info), 1);
    EXPECT_EQ(info.DataBytes, 1200u);
    const Loaded l = Load(ref, 300, true);
    const Loaded w = LoadWave(wave, 300, true);
    EXPECT_EQ(l.Result, 300);
    EXPECT_EQ(l.Left, w.Left);
    EXPECT_EQ(l.Right, w.Right);

    char resolved[260];
    // Set to 1 beforehand, so that the 0 below must come from the call.
    int isSelf = 1;
    EXPECT_EQ(ResolveImpulseSource(ref.c_str(), resolved, sizeof resolved, &isSelf), static_cast<int>(wave.size()));
    EXPECT_EQ(resolved, wave);
    EXPECT_EQ(isSelf, 0);
    char shortPath[5];
    // Five bytes hold four characters and the terminator. The path is cut to fit, and the result
    // is the length of what was copied, not that of the full path.
    EXPECT_EQ(ResolveImpulseSource(ref.c_str(), shortPath, sizeof shortPath, &isSelf), 4);
    EXPECT_EQ(std::string(shortPath), wave.substr(0, 4));

    Bytes data(1200);
    // The raw read serves embedded samples only and does not follow a reference.
    EXPECT_EQ(ReadImpulseData16(ref.c_str(), data.data(), 1200), 0u);

    ByteFile::Remove(wave.c_str());
    // The reference file itself is intact, but without the WAVE file it names there is nothing to
    // load.
    EXPECT_EQ(Load(ref, 300, true).Result, -1);
}

TEST(ImpulseFile, ResolveResults) {
    ScratchDir dir;
    const std::string wave = dir.Write("w.wav", Wave(Format(1, 1, 8000, 16), Samples16({1, 2})));
    // Text in the buffer beforehand shows that a failure empties it.
    char out[260] = "junk";
    int isSelf = 0;
    EXPECT_EQ(ResolveImpulseSource(wave.c_str(), out, sizeof out, &isSelf), static_cast<int>(wave.size()));
    EXPECT_EQ(isSelf, 1);
    EXPECT_EQ(ResolveImpulseSource(dir.Path("missing.wvi").c_str(), out, sizeof out, &isSelf), 0);
    EXPECT_STREQ(out, "");
    const std::string noFmt = dir.Write("n.wvi", Riff("WVIP", {Chunk("JUNK", Bytes(4))}));
    // A file that cannot be opened gives 0, while one that opens but is of no use gives -1: here
    // an impulse file without a "fmt " chunk, then a plain text.
    EXPECT_EQ(ResolveImpulseSource(noFmt.c_str(), out, sizeof out, &isSelf), -1);
    const std::string text = dir.Write("n.txt", Text("plain text, not RIFF"));
    EXPECT_EQ(ResolveImpulseSource(text.c_str(), out, sizeof out, &isSelf), -1);
}

// A stored path must fit its chunk and a path buffer; the copy is always
// terminated, even when the file's path is not.
TEST(ImpulseFile, StoredPathsAreBounded) {
    ScratchDir dir;
    const std::string wave = dir.Write("w.wav", Wave(Format(1, 1, 8000, 16), Samples16({5, 6})));
    struct Case {
        const char* Name;
        uint32_t Length;
        Bytes Payload;
        int Resolved;
    };
    // The path without its terminating zero, and a length that matches. Reading it as a C string
    // straight from the file would run past its end.
    Bytes unterminated(wave.begin(), wave.end());
    // The first length exceeds what its chunk holds. The 261 bytes are all present, so only the
    // limit of the path buffer can refuse them. The huge length tests the arithmetic: added to
    // offset 60 in 32 bits it would wrap around to 44 and look small.
    const Case cases[] = {
        {"longer than its chunk", 300, Text(wave), -1},
        {"longer than a path", 261, Bytes(261, 'a'), -1},
        {"without its terminator", static_cast<uint32_t>(wave.size()), unterminated, static_cast<int>(wave.size())},
        {"huge", 0xFFFFFFF0u, Text(wave), -1},
    };
    for (const Case& c : cases) {
        const std::string ref = dir.Write("r.wvi", Riff("WVIP", {ImpulseFmt(Info(1, 4), c.Length, c.Payload)}));
        char out[260];
        int isSelf = 1;
        EXPECT_EQ(ResolveImpulseSource(ref.c_str(), out, sizeof out, &isSelf), c.Resolved) << c.Name;
        const Loaded l = Load(ref, 2, false);
        // Loading has to agree with resolving: where the path is refused nothing loads, and
        // otherwise both samples of the WAVE file arrive.
        EXPECT_EQ(l.Result, c.Resolved < 0 ? -1 : 2) << c.Name;
    }
}

TEST(ImpulseFile, PackagingFailuresLeaveNoDestination) {
    ScratchDir dir;
    // Only WAVE files can be packaged, so this intact impulse file serves as a source that must be
    // refused.
    const std::string wvi = dir.Write("i.wvi", Riff("WVIP", {ImpulseFmt(Info(1, 4), 0, Scrambled({1, 2}))}));
    const std::string wave = dir.Write("w.wav", Wave(Format(1, 1, 8000, 16), Samples16({1, 2})));
    struct Case {
        const char* Name;
        std::string Source, Destination;
    };
    const Case cases[] = {
        {"an impulse file as source", wvi, dir.Path("out1.wvi")},
        {"a missing source", dir.Path("missing.wav"), dir.Path("out2.wvi")},
        {"a destination in a missing folder", wave, dir.Path("no/such/folder/out3.wvi")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageImpulse(c.Source.c_str(), c.Destination.c_str()), -1) << c.Name;
        // A failed call must not leave an empty or half-written file behind.
        EXPECT_FALSE(Exists(c.Destination)) << c.Name;
    }
}

#ifndef _WIN32
// Runs PackageImpulse in a child whose files may not grow beyond `limit`
// bytes, so that a write fails part-way; returns the child's result.
int PackageWithFileLimit(const std::string& source, const std::string& destination, rlim_t limit) {
    // The limit applies to a whole process and cannot be raised again without privileges, so it is
    // set in a child and the test process keeps its own.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal ends a process that writes beyond the limit. Ignored, it lets the
        // write fail with an error that PackageImpulse can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        // An exit status holds 0 to 255, so the negative result travels with its sign turned: -17
        // leaves as 17 and is turned back below. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(-PackageImpulse(source.c_str(), destination.c_str()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 1 stands for a child that did not exit by itself; the expected results are 0 or negative, so
    // it cannot be mistaken for one.
    return WIFEXITED(status) ? -WEXITSTATUS(status) : 1;
}

// A reference impulse file naming a FIFO or a device: every operation is
// refused at once. Run in a child that an alarm ends, so that a hang fails.
TEST(ImpulseFile, ReferenceToAFifoOrADeviceIsRefusedAtOnce) {
    ScratchDir dir;
    const std::string fifo = dir.Path("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an end,
    // so either could keep a careless reader busy for good.
    for (const std::string& target : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(target);
        const std::string ref = dir.Write(
            "ref.wvi",
            Riff("WVIP", {ImpulseFmt(Info(1, 200, 32000), static_cast<uint32_t>(target.size() + 1), Text(target))}));
        const pid_t child = fork();
        if (child == 0) {
            // If a call hangs, the alarm's signal kills the child after 10 seconds. It then has
            // not exited normally, which the parent sees through WIFEXITED.
            alarm(10);
            float left[100];
            // The reference is loaded, then the target itself is identified and packaged. One call
            // that is not refused turns the exit status to 1.
            const bool refused = LoadImpulse(ref.c_str(), left, nullptr, 100, 0) == -1 &&
                                 GetImpulseFileKind(target.c_str()) == ImpulseFileKind::Neither &&
                                 PackageImpulse(target.c_str(), dir.Path("out.wvi").c_str()) == -1;
            _exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "hung or crashed";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ImpulseFile, PackageThatFailsToWriteRemovesTheDestination) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(2 * 20000, 5);
    Bytes list = {'I', 'N', 'F', 'O'};
    // A long comment, so that the summary reaches well beyond the 100 bytes at which the last
    // limit cuts it.
    const Bytes field = Chunk("ICMT", Text(std::string(500, 'c')));
    list.insert(list.end(), field.begin(), field.end());
    const std::string wave = dir.Write("w.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 2, 44100, 16)),
                                                              Chunk("data", Pcm16(samples)), Chunk("LIST", list)}));
    const std::string wvi = dir.Path("out.wvi");
    // Inside the header, inside the sample data, and inside the summary.
    for (rlim_t limit : {30, 20000, 60 + 80000 + 100}) {
        // The header ends at 60 and the samples at 80060, so the limits 30, 20000 and 80160 fall
        // into the three parts. A failed write has its own result, -17, apart from the -1 for
        // sources and destinations that cannot be used.
        EXPECT_EQ(PackageWithFileLimit(wave, wvi, limit), -17) << limit;
        EXPECT_FALSE(Exists(wvi)) << limit;
    }
    // The same call without the limit succeeds, so the failures above came from the limit alone.
    EXPECT_EQ(PackageWithFileLimit(wave, wvi, RLIM_INFINITY), 0);
    EXPECT_TRUE(Exists(wvi));
}
#endif

// An embedded impulse file with a summary, damaged in every way the tests
// can think of: every readers gives a defined result, never more data than
// the file holds.
TEST(ImpulseFile, DamagedImpulseFilesAreReadSafely) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(2 * 4500, 13);  // 18000 bytes: two full blocks and a short one
    Bytes list = {'I', 'N', 'F', 'O'};
    const Bytes field = Chunk("INAM", Text("Hall"));
    list.insert(list.end(), field.begin(), field.end());
    const Bytes good = Riff("WVIP", {ImpulseFmt(Info(2, 18000), 0, Scrambled(samples)), Chunk("LIST", list)});
    // Offsets in the intact file: samples from 60 up to 18060, then the LIST chunk.
    const size_t payload = 60, dataEnd = 60 + 18000;

    // Described is set just for the shortened files, where the length alone decides: the record
    // ends at offset 56, so a file of 56 bytes or more can be described.
    struct Variant {
        std::string Name;
        Bytes File;
        int Described;  // GetImpulseInfo's result, or -1 when it depends on the damage
    };
    std::vector<Variant> variants;
    // The description is the 36 bytes after the "fmt " header at offset 20.
    for (size_t cut : {size_t{0}, size_t{4}, size_t{8}, size_t{12}, size_t{16}, size_t{20}, size_t{30}, size_t{56},
                       payload, payload + 8192, payload + 9000, dataEnd, dataEnd + 8, good.size() - 1})
        variants.push_back(
            {"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut), cut >= 56 ? 1 : 0});
    // Offsets of the 32-bit fields to overwrite. The record starts at 20, which puts Channels at
    // 20 + 8, DataBytes at 20 + 16 and the path length right behind it at 56.
    const std::pair<const char*, size_t> fields[] = {
        {"RIFF size", 4},  {"fmt size", 16},         {"RecordSize", 20},        {"Channels", 28},
        {"DataBytes", 36}, {"SourcePathLength", 56}, {"LIST size", dataEnd + 4}};
    for (const auto& [name, at] : fields)
        for (uint32_t value :
             {0u, 1u, 37u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<uint32_t>(good.size())}) {
            // Each variant starts from the intact bytes, so it has a single damaged field: 7
            // fields with 7 values make 49 files, besides the 14 shortened ones. The values
            // include both sides of the signed 32-bit limit.
            Bytes b = good;
            Set32(b, at, value);
            variants.push_back({std::string(name) + " = " + std::to_string(value), b, -1});
        }

    for (const Variant& v : variants) {
        const std::string path = dir.Write("d.wvi", v.File);
        ImpulseInfo info;
        const int got = GetImpulseInfo(path.c_str(), &info);
        if (v.Described >= 0) {
            EXPECT_EQ(got, v.Described) << v.Name;
        }
        // The bound applies to embedded samples, which a path length of 0 marks; with a reference
        // the samples are not in this file.
        if (got == 1 && v.File.size() >= 60 && Get32(v.File, 56) == 0) {
            EXPECT_LE(info.DataBytes, v.File.size()) << v.Name;
        }
        // No more frames than the samples after the header could make, even
        // read as one channel.
        const Loaded l = Load(path, 4500, true);
        // For example, a file cut 9000 bytes into the samples can give at most 4500 values, and
        // one cut at 60 none.
        const size_t held = v.File.size() > payload ? (v.File.size() - payload) / 2 : 0;
        EXPECT_TRUE(l.Result == -1 || l.Result == -12 || l.Result >= 0) << v.Name << ": " << l.Result;
        // Error codes are negative and pass this check; it is there to catch a loader that claims
        // more frames than it could have read.
        EXPECT_LE(l.Result, static_cast<int32_t>(std::min<size_t>(4500, held))) << v.Name;
        std::vector<uint8_t> data(18000);
        EXPECT_LE(ReadImpulseData16(path.c_str(), data.data(), 18000), 18000u) << v.Name;
        char out[260];
        int isSelf = 0;
        const int resolved = ResolveImpulseSource(path.c_str(), out, sizeof out, &isSelf);
        // A damaged SourcePathLength may make the samples read as a stored path.
        EXPECT_TRUE(resolved >= -1 && resolved < 260) << v.Name;
        // The result and the buffer must tell the same story: as many characters as reported, and
        // an empty string after a failure.
        EXPECT_EQ(std::strlen(out), resolved < 0 ? 0u : static_cast<size_t>(resolved)) << v.Name;
    }
}

// The results that a damaged file must give.
TEST(ImpulseFile, DamagedImpulseFileResults) {
    ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(2 * 4500, 13);
    const Bytes good = Riff("WVIP", {ImpulseFmt(Info(2, 18000), 0, Scrambled(samples))});
    // The two kinds of damage: the file shortened to n bytes, or one 32-bit field overwritten at
    // the given offset.
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = good;
        Set32(b, at, value);
        return b;
    };
    // Description and loading are judged apart, because a file may have a readable record and
    // still hold no samples that can be loaded.
    struct Case {
        const char* Name;
        Bytes File;
        int Info;            // GetImpulseInfo
        uint32_t DataBytes;  // when Info is 1
        int32_t Load;        // LoadImpulse of 4500 frames
    };
    // The same 9000 bytes of samples give two results. Where the file ends early, loading fails
    // with -12; where the chunk size itself says 9000, they load as 9000 / 4 = 2250 frames. Sizes
    // that are too large are cut down to what is there, so 2^31 still gives all 4500 frames. With
    // 17999 bytes the last frame is incomplete and 4499 remain. Channels 0 must end in -1, since
    // it would make the frame size zero.
    const Case cases[] = {
        {"intact", good, 1, 18000, 4500},
        {"no form type", cut(10), 0, 0, -1},
        {"no fmt chunk", cut(12), 0, 0, -1},
        {"short record", cut(40), 0, 0, -1},
        {"no SourcePathLength", cut(58), 1, 0, -1},
        {"no samples", cut(60), 1, 0, -12},
        {"cut in the second block", cut(60 + 9000), 1, 9000, -12},
        {"fmt size 0", with(16, 0), 1, 0, -1},
        {"fmt size shorter than the record", with(16, 39), 1, 0, -1},
        {"fmt size holds half the data", with(16, 40 + 9000), 1, 9000, 2250},
        {"fmt size beyond the end", with(16, 0x7FFFFFF0), 1, 18000, 4500},
        {"RecordSize below 36", with(20, 20), 1, 0, -1},
        {"RecordSize beyond the chunk", with(20, 0x7FFFFFFF), 1, 0, -1},
        {"Channels 0", with(28, 0), 1, 18000, -1},
        {"DataBytes 2^31", with(36, 0x80000000u), 1, 18000, 4500},
        {"DataBytes odd", with(36, 17999), 1, 17999, 4499},
        {"RIFF size 0", with(4, 0), 0, 0, -1},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("d.wvi", c.File);
        ImpulseInfo info;
        EXPECT_EQ(GetImpulseInfo(path.c_str(), &info), c.Info) << c.Name;
        // DataBytes is compared only where a description was expected; the other rows carry 0 as a
        // filler.
        if (c.Info == 1) {
            EXPECT_EQ(info.DataBytes, c.DataBytes) << c.Name;
        }
        // Asks for exactly the 4500 frames of the intact file, so a smaller result comes from the
        // damage and not from the request.
        EXPECT_EQ(Load(path, 4500, true).Result, c.Load) << c.Name;
    }
}

}  // namespace
