/*
 * Builds format records byte by byte and checks how they are parsed into a WaveFormat and how the
 * plain 16-byte head is written back. The parser reports what the record contains, while
 * WaveSampleTag decides which sample format may be used, so a record can have a readable extension
 * and still keep the tag 0xFFFE. Records of exactly 40, 39, 16 and 15 bytes mark the limits where
 * the extension or the whole record stops being accepted.
 */
#include "soundfile/WaveFormat.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

// Changes the declared extension size and leaves the bytes after it in place. The record must have
// at least 18 bytes; it is passed by value, so the caller's stays unchanged.
Bytes WithCbSize(Bytes record, uint16_t cbSize) {
    record[16] = static_cast<uint8_t>(cbSize);
    record[17] = static_cast<uint8_t>(cbSize >> 8);
    return record;
}

struct RecordCase {
    const char* Name;
    Bytes Record;
    bool HasExtension;
    bool PlainSubformat;
    uint16_t SubformatTag;
    uint16_t SampleTag;
};

TEST(WaveFormat, DecodesPlainAndExtensibleRecords) {
    Bytes foreign = ExtensibleFormat(1, 2, 44100, 24, 24);
    foreign[39] ^= 0xFF;  // last byte of the subformat GUID
    const Bytes extensible24 = ExtensibleFormat(1, 2, 44100, 24, 20);
    const RecordCase cases[] = {
        {"plain PCM, 16 bytes", Format(1, 2, 44100, 24, {}, false), false, false, 0, 1},
        {"plain float with cbSize", Format(3, 1, 48000, 32), false, false, 0, 3},
        {"extensible PCM", extensible24, true, true, 1, 1},
        {"extensible float", ExtensibleFormat(3, 1, 48000, 32, 32), true, true, 3, 3},
        // The extension is there but cbSize does not declare it.
        {"extensible, cbSize 0", WithCbSize(extensible24, 0), true, true, 1, 0xFFFE},
        {"extensible, foreign GUID", foreign, true, false, 1, 0xFFFE},
        {"extensible ADPCM subformat", ExtensibleFormat(2, 2, 44100, 4, 4), true, true, 2, 0xFFFE},
        {"extensible cut to 39 bytes", Bytes(extensible24.begin(), extensible24.end() - 1), false, false, 0, 0xFFFE},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WaveFormat f;
        ASSERT_TRUE(ParseWaveFormat(c.Record.data(), static_cast<uint32_t>(c.Record.size()), &f));
        // The fields are 16 bits wide, so the mask drops the neighbouring field that Get32 reads
        // along with them.
        EXPECT_EQ(f.Tag, Get32(c.Record, 0) & 0xFFFF);
        EXPECT_EQ(f.Channels, Get32(c.Record, 2) & 0xFFFF);
        EXPECT_EQ(f.Rate, Get32(c.Record, 4));
        EXPECT_EQ(f.HasExtension, c.HasExtension);
        EXPECT_EQ(f.PlainSubformat, c.PlainSubformat);
        EXPECT_EQ(f.SubformatTag, c.SubformatTag);
        EXPECT_EQ(WaveSampleTag(f), c.SampleTag);
    }
    WaveFormat f;
    // 40 bytes are the 16-byte head, cbSize and 22 extension bytes, the shortest record whose
    // extension counts.
    ASSERT_TRUE(ParseWaveFormat(extensible24.data(), 40, &f));
    EXPECT_EQ(f.Bits, 24);
    EXPECT_EQ(f.ValidBits, 20);
    EXPECT_EQ(f.ChannelMask, 3u);
    EXPECT_EQ(f.ExtraBytes, 22);
    EXPECT_EQ(f.BlockAlign, 6);
    EXPECT_EQ(f.ByteRate, 264600u);
}

TEST(WaveFormat, RefusesARecordShorterThan16Bytes) {
    const Bytes record = Format(1, 2, 44100, 16, {}, false);
    WaveFormat f;
    // A marker value: a refused record must leave the output as it was.
    f.Channels = 7;
    EXPECT_FALSE(ParseWaveFormat(record.data(), 15, &f));
    EXPECT_EQ(f.Channels, 7);
    EXPECT_FALSE(ParseWaveFormat(nullptr, 40, &f));
}

TEST(WaveFormat, StoresThePlainHeadWithItsBlockAlignAndByteRate) {
    // 24-bit stereo at 44.1 kHz: 6-byte frames, 264600 bytes a second.
    const Bytes expected = {0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00,
                            0x98, 0x09, 0x04, 0x00, 0x06, 0x00, 0x18, 0x00};
    // The filler shows up in the comparison if a byte of the head is left unwritten.
    Bytes record(16, 0xEE);
    StoreWaveFormatHead(record.data(), 1, 2, 44100, 24);
    EXPECT_EQ(record, expected);
}

}  // namespace
