// The native stand-in for the compression manager: G.711 mu-law and A-law
// and IMA ADPCM decoded to 16-bit PCM, with the manager's block-aligned
// conversion and size estimates. Any other format has no codec.
#include "soundfile/Acm.h"

#include <algorithm>
#include <new>

#include "soundfile/LittleEndian.h"

namespace {

enum class Codec { MuLaw, ALaw, ImaAdpcm };

// Describes all codecs in the same terms, so that size estimates and the conversion loop work in
// blocks without regard to the format. For G.711 a block is a single frame of one byte per
// channel.
struct Layout {
    Codec Kind;
    uint32_t Channels;
    uint32_t SourceBlock;      // bytes of one source block
    uint32_t SamplesPerBlock;  // frames one source block decodes to
};

// The layout of a source format this stand-in decodes, or false.
bool DescribeSource(const WAVEFORMATEX* format, Layout* layout) {
    uint32_t channels = format->nChannels;
    if (channels == 0 || format->nSamplesPerSec == 0)
        return false;
    switch (format->wFormatTag) {
    case WAVE_FORMAT_MULAW:
    case WAVE_FORMAT_ALAW:
        if (format->wBitsPerSample != 8 || format->nBlockAlign != channels)
            return false;
        *layout = {format->wFormatTag == WAVE_FORMAT_MULAW ? Codec::MuLaw : Codec::ALaw, channels, channels, 1};
        return true;
    case WAVE_FORMAT_IMA_ADPCM: {
        // Each channel has a 4-byte header, then 4-byte groups of 8 samples.
        uint32_t block = format->nBlockAlign;
        uint32_t group = 4 * channels;
        // The block must hold the headers and a whole number of groups, or DecodeImaBlock would
        // run past its end. cbSize is checked first because the word read below lies behind the
        // WAVEFORMATEX.
        if (format->wBitsPerSample != 4 || format->cbSize < 2 || block <= group || (block - group) % group != 0)
            return false;
        // Each data byte holds two samples, and the header supplies one more per channel: a stereo
        // block of 2048 bytes gives (2048 - 8) * 2 / 2 + 1 = 2041 frames.
        uint32_t samples = (block - group) * 2 / channels + 1;
        // The count stated in the format must agree with the computed one, since output sizes are
        // derived from it.
        if (Load16(reinterpret_cast<const uint8_t*>(format + 1)) != samples)
            return false;
        *layout = {Codec::ImaAdpcm, channels, block, samples};
        return true;
    }
    default:
        return false;
    }
}

int16_t MuLawSample(uint8_t code) {
    // Mu-law codes are stored inverted. 0xFF becomes 0 and decodes to 132 - 132 = 0; 0x00 becomes
    // 0xFF, with magnitude (120 + 132) << 7 = 32256, and decodes to 132 - 32256 = -32124.
    code = static_cast<uint8_t>(~code);
    int magnitude = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
    return static_cast<int16_t>(code & 0x80 ? 0x84 - magnitude : magnitude - 0x84);
}

int16_t ALawSample(uint8_t code) {
    // A-law stores every other bit inverted. 0xD5 becomes 0x80 and decodes to 8; 0x2A becomes 0x7F
    // and decodes to -((240 + 264) << 6) = -32256. Here a set sign bit means positive, unlike in
    // MuLawSample.
    code ^= 0x55;
    int magnitude = (code & 0x0F) << 4;
    int segment = (code & 0x70) >> 4;
    // The lowest segment has no implied leading bit; the 8 added in it, and contained in 0x108 for
    // the others, puts the result in the middle of its step.
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return static_cast<int16_t>(code & 0x80 ? magnitude : -magnitude);
}

// Small differences lower the step index by one and large ones raise it. The nibble's sign bit has
// no influence, so both halves are equal.
constexpr int kImaIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kImaStep[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                              25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                              88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                              307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                              1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                              3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                              12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Decoder state carried from one nibble to the next. It starts afresh from each block's header, so
// blocks can be decoded independently.
struct ImaChannel {
    int Predictor;
    int Index;

    int16_t Decode(unsigned nibble) {
        int step = kImaStep[Index];
        // The difference is roughly step * (2 * m + 1) / 8 for the low three bits m, with each
        // term truncated by itself as the format expects. From predictor 0 and index 0, nibble 7
        // adds 0 + 7 + 3 + 1 = 11 and moves the index to 8.
        int diff = step >> 3;
        if (nibble & 4)
            diff += step;
        if (nibble & 2)
            diff += step >> 1;
        if (nibble & 1)
            diff += step >> 2;
        Predictor = std::clamp(nibble & 8 ? Predictor - diff : Predictor + diff, -32768, 32767);
        // The clamp keeps the next lookup inside kImaStep.
        Index = std::clamp(Index + kImaIndexStep[nibble], 0, 88);
        return static_cast<int16_t>(Predictor);
    }
};

// One IMA ADPCM block to SamplesPerBlock interleaved 16-bit frames.
void DecodeImaBlock(const Layout& layout, const uint8_t* source, uint8_t* pcm) {
    const uint32_t channels = layout.Channels;
    const uint32_t frameBytes = 2 * channels;
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t* header = source + 4 * c;
        // The header's index byte can hold up to 255, so it is limited to the table's last entry.
        ImaChannel channel{static_cast<int16_t>(Load16(header)), std::min<int>(header[2], 88)};
        // Frame 0 is the header's predictor itself; the nibbles begin with frame 1.
        Store16(pcm + 2 * c, static_cast<int16_t>(channel.Predictor));
        // In stereo, channel 1's groups start at bytes 12, 20, 28 and so on, alternating with
        // those of channel 0.
        const uint8_t* group = source + 4 * channels + 4 * c;
        // Groups of 8 samples per channel follow the headers, channel by channel.
        for (uint32_t first = 1; first < layout.SamplesPerBlock; first += 8, group += 4 * channels) {
            for (uint32_t k = 0; k < 8; ++k) {
                // The low nibble of each byte comes first in time.
                unsigned nibble = k & 1 ? group[k / 2] >> 4 : group[k / 2] & 0x0F;
                Store16(pcm + (first + k) * frameBytes + 2 * c, channel.Decode(nibble));
            }
        }
    }
}

}  // namespace

struct AcmStream {
    Layout Source;
    uint32_t PcmBlock;  // bytes of 16-bit PCM one source block decodes to
};

void AcmCloseStream(AcmStream* stream) { delete stream; }

bool AcmSuggestPcm16(const WAVEFORMATEX* source, WAVEFORMATEX* destination) {
    Layout layout;
    if (!DescribeSource(source, &layout))
        return false;
    *destination = WAVEFORMATEX{};
    destination->wFormatTag = WAVE_FORMAT_PCM;
    destination->nChannels = source->nChannels;
    destination->nSamplesPerSec = source->nSamplesPerSec;
    destination->nBlockAlign = static_cast<WORD>(2 * source->nChannels);
    destination->nAvgBytesPerSec = source->nSamplesPerSec * destination->nBlockAlign;
    destination->wBitsPerSample = 16;
    return true;
}

AcmStreamPtr AcmOpenStream(const WAVEFORMATEX* source, const WAVEFORMATEX* destination) {
    Layout layout;
    // The decoder neither resamples nor mixes, so rate and channel count must match the source.
    if (!DescribeSource(source, &layout) || destination->wFormatTag != WAVE_FORMAT_PCM ||
        destination->wBitsPerSample != 16 || destination->nChannels != source->nChannels ||
        destination->nSamplesPerSec != source->nSamplesPerSec)
        return nullptr;
    uint64_t pcmBlock = uint64_t{layout.SamplesPerBlock} * layout.Channels * 2;
    if (pcmBlock > UINT32_MAX)
        return nullptr;
    return AcmStreamPtr(new (std::nothrow) AcmStream{layout, static_cast<uint32_t>(pcmBlock)});
}

bool AcmStreamSize(AcmStream& stream, uint32_t bytes, AcmGiven given, uint32_t* result) {
    // Whole blocks only, like the platform's codecs; an estimate of 0 fails.
    uint64_t size = given == AcmGiven::Source ? uint64_t{bytes / stream.Source.SourceBlock} * stream.PcmBlock
                                              : uint64_t{bytes / stream.PcmBlock} * stream.Source.SourceBlock;
    // With stereo IMA blocks of 2048 bytes and 8164 bytes of PCM each, 5000 source bytes count as
    // 2 blocks and give 16328; 2047 bytes give 0 and fail.
    if (size == 0 || size > UINT32_MAX)
        return false;
    *result = static_cast<uint32_t>(size);
    return true;
}

bool AcmPrepareHeader(AcmStream&, AcmHeader* header) {
    if (!header->Source || !header->Destination)
        return false;
    // No platform header is needed, so the header's own address serves as the mark. AcmConvert
    // therefore refuses an unprepared header, and one copied elsewhere after preparation.
    header->Prepared = header;
    return true;
}

bool AcmConvert(AcmStream& stream, AcmHeader* header) {
    if (header->Prepared != header)
        return false;
    const Layout& layout = stream.Source;
    // The smaller block count keeps both buffers within bounds. An incomplete last block stays
    // unread, which SourceUsed shows; zero blocks still count as success, with both used counts 0.
    uint32_t blocks = std::min(header->SourceLength / layout.SourceBlock, header->DestinationLength / stream.PcmBlock);
    const uint8_t* source = header->Source;
    uint8_t* pcm = header->Destination;
    for (uint32_t b = 0; b < blocks; ++b, source += layout.SourceBlock, pcm += stream.PcmBlock) {
        switch (layout.Kind) {
        case Codec::MuLaw:
            for (uint32_t c = 0; c < layout.Channels; ++c)
                Store16(pcm + 2 * c, MuLawSample(source[c]));
            break;
        case Codec::ALaw:
            for (uint32_t c = 0; c < layout.Channels; ++c)
                Store16(pcm + 2 * c, ALawSample(source[c]));
            break;
        case Codec::ImaAdpcm:
            DecodeImaBlock(layout, source, pcm);
            break;
        }
    }
    header->SourceUsed = blocks * layout.SourceBlock;
    header->DestinationUsed = blocks * stream.PcmBlock;
    return true;
}

void AcmUnprepareHeader(AcmStream&, AcmHeader* header) { header->Prepared = nullptr; }
