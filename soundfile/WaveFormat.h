// The WAVE format record ("fmt " body, or a media type's WAVEFORMATEX block)
// read into one description, for every reader and writer of sample formats:
// the impulse reader, the filter's media type checks and the render tools.
// A WAVE_FORMAT_EXTENSIBLE record is decoded here and nowhere else: its valid
// bits, channel mask and subformat GUID, whose plain-format family
// (KSDATAFORMAT_SUBTYPE_PCM, _IEEE_FLOAT and the like) carries a format tag
// in its first two bytes. Each caller keeps its own rule on what it accepts.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

// The size of a WAVEFORMATEX with cbSize, and of an extensible record.
constexpr uint32_t kWaveFormatBaseBytes = 18;
constexpr uint32_t kWaveExtensibleBytes = 40;
// The cbSize an extensible record declares for its extension.
constexpr uint16_t kWaveExtensibleExtra = kWaveExtensibleBytes - kWaveFormatBaseBytes;

struct WaveFormat {
    uint16_t Tag = 0;  // the record's own format tag
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint32_t ByteRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t Bits = 0;        // bits per sample: the container of an extensible record
    uint16_t ExtraBytes = 0;  // cbSize; 0 when the record has only 16 bytes
    // An extensible record whose 40 bytes are all there (whatever cbSize says).
    bool HasExtension = false;
    uint16_t ValidBits = 0;
    uint32_t ChannelMask = 0;
    // The subformat GUID is of the plain-format family; SubformatTag is its tag.
    bool PlainSubformat = false;
    uint16_t SubformatTag = 0;
};

// Reads a record of `size` bytes; false (and *format left alone) when it is
// shorter than the 16 bytes every record has.
bool ParseWaveFormat(const uint8_t* record, uint32_t size, WaveFormat* format);

// The tag that says how the samples are stored: an extensible record that
// declares its extension and has the PCM or the IEEE float subformat counts
// as that format; every other record has its own tag.
uint16_t WaveSampleTag(const WaveFormat& format);

// Writes the 16 bytes of a plain record: the tag, channels, rate and bits,
// with the block align and byte rate they give.
void StoreWaveFormatHead(uint8_t* record, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// A plain record of that tag, channels, rate and bits, with the block align
// and byte rate they give and cbSize 0: a stream format as a media type
// carries it.
WAVEFORMATEX MakeWaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
