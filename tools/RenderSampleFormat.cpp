/*
 * Decides which WAVE sample formats can be rendered and converts samples between a file and the
 * render stream. ParseFileFormat turns a format record into a RenderFileFormat, including the
 * record to write back, and StreamFormatOf derives the stream's format from it. FileToStream and
 * StreamToFile then copy bytes or convert through float, as SamplesStreamAsIs decides, so that
 * StreamFormatOf and both converters must agree with it. The converters do not check the format
 * themselves and rely on the widths ParseFileFormat lets through.
 */
#include "tools/RenderSampleFormat.h"

#include "soundfile/LittleEndian.h"
#include "soundfile/WaveFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Null for a tag without a name here makes DescribeFileFormat print the tag's number instead.
const char* TagName(WORD tag) {
    switch (tag) {
    case WAVE_FORMAT_ADPCM:
        return "MS ADPCM";
    case WAVE_FORMAT_ALAW:
        return "A-law";
    case WAVE_FORMAT_MULAW:
        return "mu-law";
    case WAVE_FORMAT_IMA_ADPCM:
        return "IMA ADPCM";
    case WAVE_FORMAT_EXTENSIBLE:
        return "extensible format of an unknown subformat";
    case 0x0055:
        return "MP3";
    default:
        return nullptr;
    }
}

// The block align must equal the packed frame size, 6 bytes for 24-bit stereo, because the
// converters step through samples with no padding between them.
bool Renderable(const RenderFileFormat& f, WORD blockAlign) {
    const bool pcm =
        f.Tag == WAVE_FORMAT_PCM &&
        (f.ContainerBits == 8 || f.ContainerBits == 16 || f.ContainerBits == 24 || f.ContainerBits == 32) &&
        f.ValidBits >= 1 && f.ValidBits <= f.ContainerBits;
    const bool float32 = f.Tag == WAVE_FORMAT_IEEE_FLOAT && f.ContainerBits == 32 && f.ValidBits == 32;
    return (pcm || float32) && (f.Channels == 1 || f.Channels == 2) && f.Rate > 0 && blockAlign == f.BlockAlign();
}

// The value of one file sample, full scale 2^(ContainerBits - 1).
int32_t LoadSample(const uint8_t* p, WORD bits) {
    switch (bits) {
    case 8:
        // 8-bit WAVE samples are unsigned around 128: byte 0 gives -128 and byte 255 gives 127.
        return p[0] - 128;
    case 16:
        return static_cast<int16_t>(Load16(p));
    case 24:
        // The three bytes go to the top of the word so that the shift back down extends the sign:
        // FF FF FF becomes 0xFFFFFF00 and then -1.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24) >>
               8;
    default:
        return static_cast<int32_t>(Load32(p));
    }
}

void StoreSample(uint8_t* p, WORD bits, int32_t value) {
    // The byte values are taken from the unsigned two's complement form: -2 is 0xFFFFFFFE and is
    // stored in 24 bits as FE FF FF.
    const auto v = static_cast<uint32_t>(value);
    switch (bits) {
    case 8:
        p[0] = static_cast<uint8_t>(value + 128);
        break;
    case 16:
        Store16(p, static_cast<uint16_t>(v));
        break;
    case 24:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        Store32(p, v);
        break;
    }
}

// A full-scale-1.0 value at `valid` bits: rounded half away from zero and
// clamped, then moved to the top of the container; NaN gives 0.
int32_t Quantise(float value, WORD valid, WORD container) {
    // With 20 valid bits in 24 the scale is 524288. An input of 1.0 would reach 524288, is clamped
    // to 524287, and leaves as 524287 * 16 = 8388592. Double holds the 32-bit limit 2147483647
    // exactly, which float cannot.
    const double scale = std::ldexp(1.0, valid - 1);
    const double v = static_cast<double>(value) * scale;
    // NaN fails both comparisons and keeps this zero.
    double q = 0;
    if (v >= 0)
        q = v + 0.5 > scale - 1 ? scale - 1 : std::trunc(v + 0.5);
    else if (v < 0)
        q = v - 0.5 < -scale ? -scale : std::trunc(v - 0.5);
    return static_cast<int32_t>(q * std::ldexp(1.0, container - valid));
}

}  // namespace

// Both widths must be 16: a sample with 12 valid bits in 16 goes through float, so that writing
// rounds it to 12 bits again. Float needs no width test because parsing admits only 32 bits.
bool SamplesStreamAsIs(const RenderFileFormat& f) {
    return f.Tag == WAVE_FORMAT_IEEE_FLOAT || (f.ContainerBits == 16 && f.ValidBits == 16);
}

WAVEFORMATEX StreamFormatOf(const RenderFileFormat& file) {
    const bool pcm16 = file.Tag == WAVE_FORMAT_PCM && SamplesStreamAsIs(file);
    WAVEFORMATEX f{};
    f.wFormatTag = pcm16 ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = file.Channels;
    f.nSamplesPerSec = file.Rate;
    f.wBitsPerSample = pcm16 ? 16 : 32;
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

RenderFileFormat PlainFileFormat(const WAVEFORMATEX& stream) {
    RenderFileFormat f;
    f.Tag = stream.wFormatTag;
    f.Channels = stream.nChannels;
    f.Rate = stream.nSamplesPerSec;
    f.ContainerBits = f.ValidBits = stream.wBitsPerSample;
    // The two extra bytes of a non-PCM body are its extension size, zero here.
    f.FmtBody.assign(f.Tag == WAVE_FORMAT_PCM ? 16 : 18, 0);
    StoreWaveFormatHead(f.FmtBody.data(), f.Tag, f.Channels, f.Rate, f.ContainerBits);
    return f;
}

bool ParseFileFormat(const uint8_t* body, uint32_t size, RenderFileFormat* format, std::string* message) {
    // An empty message on failure means the record could not be parsed; a refused format always
    // fills it. RenderWaveReader tells the two cases apart by this.
    message->clear();
    WaveFormat record;
    if (!ParseWaveFormat(body, size, &record))
        return false;
    // Built in a local, so *format is unchanged on failure.
    RenderFileFormat f;
    f.Tag = record.Tag;
    f.Channels = record.Channels;
    f.Rate = record.Rate;
    const WORD blockAlign = record.BlockAlign;
    f.ContainerBits = f.ValidBits = record.Bits;
    // Any subformat of the plain-format family is taken at its tag (and
    // refused below unless it is PCM or float), whatever cbSize says.
    const bool extensible = record.HasExtension && record.PlainSubformat;
    if (extensible) {
        f.Extensible = true;
        f.Tag = record.SubformatTag;
        // Zero valid bits leaves the whole container valid.
        if (record.ValidBits != 0)
            f.ValidBits = record.ValidBits;
    }
    if (!Renderable(f, blockAlign)) {
        *message = "unsupported format (" + DescribeFileFormat(f);
        if (f.ValidBits != f.ContainerBits) {
            *message += ", " + std::to_string(f.ValidBits) + " valid bits in " + std::to_string(f.ContainerBits);
        }
        // Block align is mentioned only for PCM and float; in compressed formats a block spans
        // many samples, so a difference there says nothing.
        if (f.Tag == WAVE_FORMAT_PCM || f.Tag == WAVE_FORMAT_IEEE_FLOAT) {
            if (blockAlign != f.BlockAlign())
                *message += ", block align " + std::to_string(blockAlign);
        }
        *message += "); 8-, 16-, 24- or 32-bit PCM or 32-bit float, mono or stereo, is needed";
        return false;
    }
    if (extensible) {
        // Keeps the input's channel mask and subformat but drops bytes beyond the extensible
        // record. The extension size is therefore set to match, and the byte rate is recomputed
        // since the input's was never checked: 48000 Hz in 24-bit stereo gives 288000.
        f.FmtBody.assign(body, body + kWaveExtensibleBytes);
        Store16(f.FmtBody.data() + 16, kWaveExtensibleExtra);
        Store32(f.FmtBody.data() + 8, f.Rate * f.BlockAlign());
    } else {
        // A plain record is rebuilt from its fields, so extra bytes in the input's body are not
        // carried to the output.
        WAVEFORMATEX stream{};
        stream.wFormatTag = f.Tag;
        stream.nChannels = f.Channels;
        stream.nSamplesPerSec = f.Rate;
        stream.wBitsPerSample = f.ContainerBits;
        f.FmtBody = PlainFileFormat(stream).FmtBody;
    }
    *format = f;
    return true;
}

std::string DescribeFormat(const WAVEFORMATEX& f) {
    RenderFileFormat file;
    file.Tag = f.wFormatTag;
    file.Channels = f.nChannels;
    file.Rate = f.nSamplesPerSec;
    file.ContainerBits = file.ValidBits = f.wBitsPerSample;
    return DescribeFileFormat(file);
}

std::string DescribeFileFormat(const RenderFileFormat& f) {
    std::string text;
    if (f.Tag == WAVE_FORMAT_PCM) {
        text = std::to_string(f.ContainerBits) + "-bit PCM";
    } else if (f.Tag == WAVE_FORMAT_IEEE_FLOAT) {
        text = std::to_string(f.ContainerBits) + "-bit float";
    } else if (const char* name = TagName(f.Tag)) {
        text = name;
    } else {
        char tag[32];
        std::snprintf(tag, sizeof tag, "format tag 0x%04X", f.Tag);
        text = tag;
    }
    if (f.Extensible)
        text += " (extensible)";
    if (f.Channels == 1) {
        text += ", mono";
    } else if (f.Channels == 2) {
        text += ", stereo";
    } else {
        text += ", " + std::to_string(f.Channels) + " channels";
    }
    return text + ", " + std::to_string(f.Rate) + " Hz";
}

void FileToStream(const RenderFileFormat& format, const uint8_t* file, void* stream, size_t samples) {
    if (SamplesStreamAsIs(format)) {
        std::memcpy(stream, file, samples * format.ContainerBits / 8);
        return;
    }
    auto* out = static_cast<float*>(stream);
    const WORD bits = format.ContainerBits;
    // The container width sets the scale, not the valid bits, because the valid bits are the top
    // ones. For 24 bits it is 2^-23, so -8388608 becomes -1.0.
    const double scale = std::ldexp(1.0, 1 - bits);
    for (size_t i = 0; i < samples; ++i, file += bits / 8)
        out[i] = static_cast<float>(LoadSample(file, bits) * scale);
}

void StreamToFile(const RenderFileFormat& format, const void* stream, uint8_t* file, size_t samples) {
    if (SamplesStreamAsIs(format)) {
        std::memcpy(file, stream, samples * format.ContainerBits / 8);
        return;
    }
    const auto* in = static_cast<const float*>(stream);
    const WORD bits = format.ContainerBits;
    for (size_t i = 0; i < samples; ++i, file += bits / 8) {
        // 8-bit and 24-bit samples with all bits valid come back unchanged if the stream was not
        // altered, since float holds them exactly. 32-bit samples can lose low bits, as float
        // keeps 24 significant ones.
        StoreSample(file, bits, Quantise(in[i], format.ValidBits, bits));
    }
}
