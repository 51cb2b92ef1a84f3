// The sample formats of the WAVE files the render tools read and write, and
// the conversions between a file's samples and the stream the engine and the
// graph carry. A file holds integer PCM of 8, 16, 24 or 32 bits or 32-bit
// float, mono or stereo, in a plain or an extensible format record. 16-bit
// PCM streams as it is and 32-bit float as it is; every other width streams
// as 32-bit float (full scale 1.0) and is converted back to the file's own
// width on writing, rounded half away from zero and clamped, as 16-bit
// samples are.
#pragma once

#include "platform/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RenderFileFormat {
    WORD Tag = 0;  // WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT, also for an extensible record
    WORD Channels = 0;
    DWORD Rate = 0;
    WORD ContainerBits = 0;  // bits each sample occupies
    WORD ValidBits = 0;      // bits that carry the value (the top ones of the container)
    bool Extensible = false;
    // The "fmt " body written back: 16 bytes for PCM, 18 for float, 40 for
    // an extensible record as the input had it (channel mask included).
    std::vector<uint8_t> FmtBody;

    // Unsigned: a refused "fmt " may carry 65535 channels of 65535 bits.
    WORD BlockAlign() const { return static_cast<WORD>(uint32_t{Channels} * ContainerBits / 8); }
};

// The stream carries the file's sample bytes unchanged (16-bit PCM and
// 32-bit float).
bool SamplesStreamAsIs(const RenderFileFormat& file);

// The stream format (16-bit PCM or 32-bit float, mono or stereo) that
// carries a file format's samples.
WAVEFORMATEX StreamFormatOf(const RenderFileFormat& file);

// The plain file format that stores a render format as it is.
RenderFileFormat PlainFileFormat(const WAVEFORMATEX& stream);

// Reads a "fmt " body (size bytes at body). False with *message naming what
// was found when the tools cannot render it; false with an empty message
// when the body is too short to be a format record.
bool ParseFileFormat(const uint8_t* body, uint32_t size, RenderFileFormat* format, std::string* message);

// "16-bit PCM, stereo, 44100 Hz" and the like; an extensible file says so
// after its sample format ("24-bit PCM (extensible), ...").
std::string DescribeFormat(const WAVEFORMATEX& format);
std::string DescribeFileFormat(const RenderFileFormat& format);

// `samples` samples (frames * channels) between the file's bytes and the
// stream's (StreamFormatOf) samples.
void FileToStream(const RenderFileFormat& format, const uint8_t* file, void* stream, size_t samples);
void StreamToFile(const RenderFileFormat& format, const void* stream, uint8_t* file, size_t samples);
