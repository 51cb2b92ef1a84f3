// A thin bridge to an audio compression manager that decodes compressed WAVE
// data to 16-bit PCM. On Windows it forwards to msacm32 and its installed
// codecs; natively a small stand-in with the same calls decodes G.711 mu-law
// and A-law and IMA ADPCM. The WAVE reader's converted read is written once
// against these calls.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PlatformTypes.h"

struct AcmStream;  // the platform's conversion stream
void AcmCloseStream(AcmStream* stream);

struct AcmStreamCloser {
    void operator()(AcmStream* stream) const { AcmCloseStream(stream); }
};
using AcmStreamPtr = std::unique_ptr<AcmStream, AcmStreamCloser>;

// Fills *destination with the 16-bit PCM format the manager would produce
// from source (channels, rate, block alignment, bytes per second). source must
// be readable for 18 + source->cbSize bytes.
bool AcmSuggestPcm16(const WAVEFORMATEX* source, WAVEFORMATEX* destination);

// A non-real-time conversion stream, or null when none is available.
AcmStreamPtr AcmOpenStream(const WAVEFORMATEX* source, const WAVEFORMATEX* destination);

// Which side of the conversion a byte count given to AcmStreamSize is on.
enum class AcmGiven { Source, Destination };

// The manager's estimate for the other side of a conversion of `bytes` bytes.
bool AcmStreamSize(AcmStream& stream, uint32_t bytes, AcmGiven given, uint32_t* result);

// One conversion header over a source and a destination buffer. Prepare it
// once, convert any number of times (SourceLength may be lowered below the
// prepared length for each call), and unprepare it before freeing the buffers.
struct AcmHeader {
    uint8_t* Source = nullptr;
    uint32_t SourceLength = 0;
    uint32_t SourceUsed = 0;  // set by AcmConvert
    uint8_t* Destination = nullptr;
    uint32_t DestinationLength = 0;
    uint32_t DestinationUsed = 0;  // set by AcmConvert
    void* Prepared = nullptr;      // the platform's header, owned by the bridge
};

bool AcmPrepareHeader(AcmStream& stream, AcmHeader* header);
// Converts whole source blocks of SourceLength; returns once the conversion is done.
bool AcmConvert(AcmStream& stream, AcmHeader* header);
void AcmUnprepareHeader(AcmStream& stream, AcmHeader* header);
