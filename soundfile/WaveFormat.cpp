/*
 * Translates between the byte layout of a WAVE format record and its fields. ParseWaveFormat
 * decodes a record and WaveSampleTag then picks the tag that tells how its samples are stored; the
 * other two functions build plain records.
 */
#include "soundfile/WaveFormat.h"

#include <cstring>

#include "soundfile/LittleEndian.h"

namespace {

// The extension: valid bits at 18, the channel mask at 20, the subformat
// GUID at 24. The plain-format GUIDs share all but their first two bytes.
constexpr uint32_t kValidBitsOffset = 18;
constexpr uint32_t kChannelMaskOffset = 20;
constexpr uint32_t kSubformatOffset = 24;
constexpr uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool ParseWaveFormat(const uint8_t* record, uint32_t size, WaveFormat* format) {
    if (!record || size < 16)
        return false;
    WaveFormat f;
    f.Tag = Load16(record);
    f.Channels = Load16(record + 2);
    f.Rate = Load32(record + 4);
    f.ByteRate = Load32(record + 8);
    f.BlockAlign = Load16(record + 12);
    f.Bits = Load16(record + 14);
    // A 16-byte record ends before cbSize, so those two bytes are not read.
    f.ExtraBytes = size >= kWaveFormatBaseBytes ? Load16(record + 16) : 0;
    if (f.Tag == WAVE_FORMAT_EXTENSIBLE && size >= kWaveExtensibleBytes) {
        f.HasExtension = true;
        f.ValidBits = Load16(record + kValidBitsOffset);
        f.ChannelMask = Load32(record + kChannelMaskOffset);
        // Bytes 2 to 15 of the GUID identify the family; the first two are left out because they
        // hold the tag.
        f.PlainSubformat = std::memcmp(record + kSubformatOffset + 2, kSubformatTail, sizeof kSubformatTail) == 0;
        f.SubformatTag = Load16(record + kSubformatOffset);
    }
    *format = f;
    return true;
}

uint16_t WaveSampleTag(const WaveFormat& f) {
    // HasExtension only says that the bytes are present; cbSize must also declare at least 22 of
    // them.
    if (f.HasExtension && f.ExtraBytes >= kWaveExtensibleExtra && f.PlainSubformat &&
        (f.SubformatTag == WAVE_FORMAT_PCM || f.SubformatTag == WAVE_FORMAT_IEEE_FLOAT))
        return f.SubformatTag;
    return f.Tag;
}

void StoreWaveFormatHead(uint8_t* record, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // The product is made in 32 bits: 2 channels of 16 bits give 4 bytes, and at 44100 Hz a byte
    // rate of 176400. MakeWaveFormat uses the same formula.
    const auto blockAlign = static_cast<uint16_t>(uint32_t{channels} * bits / 8);
    Store16(record, tag);
    Store16(record + 2, channels);
    Store32(record + 4, rate);
    Store32(record + 8, rate * blockAlign);
    Store16(record + 12, blockAlign);
    Store16(record + 14, bits);
}

WAVEFORMATEX MakeWaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(uint32_t{channels} * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}
