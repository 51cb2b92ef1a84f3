#include "tools/RenderWave.h"

#include "soundfile/LittleEndian.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t MaxRiffBytes = 0xFFFFFFFFull;

// 64-bit offsets: WAVE files reach 4 GB, beyond a 32-bit long.
bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

uint64_t FileSize(std::FILE* file) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
    __int64 size = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(file);
#endif
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

// The tail of the KSDATAFORMAT_SUBTYPE GUIDs that WAVE_FORMAT_EXTENSIBLE
// uses for plain formats; the first two bytes are the format tag.
constexpr uint8_t SubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

const char* TagName(WORD tag) {
    switch (tag) {
        case WAVE_FORMAT_ADPCM: return "MS ADPCM";
        case WAVE_FORMAT_ALAW: return "A-law";
        case WAVE_FORMAT_MULAW: return "mu-law";
        case WAVE_FORMAT_IMA_ADPCM: return "IMA ADPCM";
        case 0x0055: return "MP3";
        default: return nullptr;
    }
}

// The format of a "fmt " body, with an extensible format reduced to its
// plain tag; false when the body is too short to be one.
bool ParseFormat(const uint8_t* body, uint32_t size, WAVEFORMATEX* format, std::string* detail) {
    if (size < 16) return false;
    format->wFormatTag = Load16(body);
    format->nChannels = Load16(body + 2);
    format->nSamplesPerSec = Load32(body + 4);
    format->nAvgBytesPerSec = Load32(body + 8);
    format->nBlockAlign = Load16(body + 12);
    format->wBitsPerSample = Load16(body + 14);
    format->cbSize = 0;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && size >= 40) {
        const WORD valid = Load16(body + 18);
        if (std::memcmp(body + 26, SubtypeTail, sizeof SubtypeTail) == 0) {
            format->wFormatTag = Load16(body + 24);
        }
        if (valid != 0 && valid != format->wBitsPerSample) {
            *detail = std::to_string(valid) + " valid bits in " + std::to_string(format->wBitsPerSample);
        }
    }
    return true;
}

}  // namespace

bool IsRenderFormat(const WAVEFORMATEX& f) {
    const bool pcm16 = f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16;
    const bool float32 = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32;
    return (pcm16 || float32) && (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec > 0 &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

WAVEFORMATEX MakeRenderFormat(WORD tag, WORD channels, DWORD rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = tag == WAVE_FORMAT_IEEE_FLOAT ? 32 : 16;
    f.nBlockAlign = static_cast<WORD>(channels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

std::string DescribeFormat(const WAVEFORMATEX& f) {
    std::string text;
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        text = std::to_string(f.wBitsPerSample) + "-bit PCM";
    } else if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        text = std::to_string(f.wBitsPerSample) + "-bit float";
    } else if (const char* name = TagName(f.wFormatTag)) {
        text = name;
    } else {
        char tag[32];
        std::snprintf(tag, sizeof tag, "format tag 0x%04X", f.wFormatTag);
        text = tag;
    }
    if (f.nChannels == 1) {
        text += ", mono";
    } else if (f.nChannels == 2) {
        text += ", stereo";
    } else {
        text += ", " + std::to_string(f.nChannels) + " channels";
    }
    return text + ", " + std::to_string(f.nSamplesPerSec) + " Hz";
}

bool RenderWaveReader::Open(const char* path, std::string* message) {
    file_.reset(std::fopen(path, "rb"));
    if (!file_) {
        *message = std::string(path) + ": cannot open the file";
        return false;
    }
    std::FILE* file = file_.get();
    const uint64_t fileSize = FileSize(file);
    uint8_t header[12];
    if (!SeekTo(file, 0) || std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        *message = std::string(path) + ": not a WAVE file";
        file_.reset();
        return false;
    }

    bool haveFormat = false;
    bool haveData = false;
    std::string detail;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    uint64_t offset = 12;
    uint8_t chunk[8];
    while (!(haveFormat && haveData) && offset + 8 <= fileSize && SeekTo(file, offset) &&
           std::fread(chunk, 1, 8, file) == 8) {
        const uint32_t size = Load32(chunk + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            std::vector<uint8_t> bytes(size < 40 ? size : 40);
            haveFormat = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         ParseFormat(bytes.data(), size, &format_, &detail);
            if (!haveFormat) break;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            // Writers that stream (or were cut off) leave a size beyond the
            // end of the file: the data run to the end.
            haveData = true;
            dataOffset = body;
            dataSize = size < fileSize - body ? size : fileSize - body;
        }
        offset = body + size + (size & 1);
    }
    if (!haveFormat) {
        *message = std::string(path) + ": no valid format chunk";
    } else if (!IsRenderFormat(format_) || !detail.empty()) {
        *message = std::string(path) + ": unsupported format (" + DescribeFormat(format_) +
                   (detail.empty() ? "" : ", " + detail) + "); 16-bit PCM or 32-bit float, mono or stereo, is needed";
    } else if (!haveData) {
        *message = std::string(path) + ": no data chunk";
    } else if (!SeekTo(file, dataOffset)) {
        *message = std::string(path) + ": cannot read the data";
    } else {
        format_ = MakeRenderFormat(format_.wFormatTag, format_.nChannels, format_.nSamplesPerSec);
        frameCount_ = dataSize / format_.nBlockAlign;
        framesRead_ = 0;
        failed_ = false;
        return true;
    }
    file_.reset();
    return false;
}

uint32_t RenderWaveReader::Read(void* destination, uint32_t maxFrames) {
    if (!file_ || failed_) return 0;
    const uint64_t frames = maxFrames < FramesLeft() ? maxFrames : FramesLeft();
    const size_t got = std::fread(destination, format_.nBlockAlign, static_cast<size_t>(frames), file_.get());
    if (got < frames) failed_ = true;
    framesRead_ += got;
    return static_cast<uint32_t>(got);
}

namespace {

// Header bytes before the sample data: float files carry a cbSize and the
// "fact" chunk that non-PCM formats need.
uint32_t HeaderBytes(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_PCM ? 44 : 58; }

std::vector<uint8_t> MakeHeader(const WAVEFORMATEX& f, uint64_t frames) {
    const uint32_t headerBytes = HeaderBytes(f);
    const auto dataBytes = static_cast<uint32_t>(frames * f.nBlockAlign);
    std::vector<uint8_t> h(headerBytes);
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    Store32(p + 4, headerBytes - 8 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    const bool pcm = f.wFormatTag == WAVE_FORMAT_PCM;
    Store32(p + 16, pcm ? 16 : 18);
    Store16(p + 20, f.wFormatTag);
    Store16(p + 22, f.nChannels);
    Store32(p + 24, f.nSamplesPerSec);
    Store32(p + 28, f.nAvgBytesPerSec);
    Store16(p + 32, f.nBlockAlign);
    Store16(p + 34, f.wBitsPerSample);
    p += 36;
    if (!pcm) {
        Store16(p, 0);
        std::memcpy(p + 2, "fact", 4);
        Store32(p + 6, 4);
        Store32(p + 10, static_cast<uint32_t>(frames));
        p += 14;
    }
    std::memcpy(p, "data", 4);
    Store32(p + 4, dataBytes);
    return h;
}

}  // namespace

RenderWaveWriter::~RenderWaveWriter() { Discard(); }

void RenderWaveWriter::Discard() {
    if (file_) {
        file_.reset();
        std::remove(partialPath_.c_str());
    }
}

bool RenderWaveWriter::Create(const char* path, const WAVEFORMATEX& format, std::string* message) {
    Discard();
    path_ = path;
    partialPath_ = path_ + ".part";
    format_ = MakeRenderFormat(format.wFormatTag, format.nChannels, format.nSamplesPerSec);
    framesWritten_ = 0;
    file_.reset(std::fopen(partialPath_.c_str(), "wb"));
    if (!file_) {
        *message = path_ + ": cannot create the file";
        return false;
    }
    const std::vector<uint8_t> header = MakeHeader(format_, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        *message = path_ + ": write failed";
        Discard();
        return false;
    }
    return true;
}

bool RenderWaveWriter::Write(const void* frames, uint32_t count, std::string* message) {
    if (!file_) {
        *message = path_ + ": the file is not open";
        return false;
    }
    if (HeaderBytes(format_) + (framesWritten_ + count) * format_.nBlockAlign > MaxRiffBytes) {
        *message = path_ + ": the output would exceed the 4 GB a WAVE file can hold";
        Discard();
        return false;
    }
    if (std::fwrite(frames, format_.nBlockAlign, count, file_.get()) != count) {
        *message = path_ + ": write failed (disk full?)";
        Discard();
        return false;
    }
    framesWritten_ += count;
    return true;
}

bool RenderWaveWriter::Finish(std::string* message) {
    if (!file_) {
        *message = path_ + ": the file is not open";
        return false;
    }
    const std::vector<uint8_t> header = MakeHeader(format_, framesWritten_);
    std::FILE* file = file_.release();
    const bool written = SeekTo(file, 0) && std::fwrite(header.data(), 1, header.size(), file) == header.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(partialPath_.c_str());
        *message = path_ + ": write failed (disk full?)";
        return false;
    }
    // rename replaces an existing file on POSIX but not on Windows.
    if (std::rename(partialPath_.c_str(), path_.c_str()) == 0) return true;
    if (std::remove(path_.c_str()) != 0) {
        std::remove(partialPath_.c_str());
        *message = path_ + ": cannot replace the file";
        return false;
    }
    if (std::rename(partialPath_.c_str(), path_.c_str()) == 0) return true;
    // The old file is gone already: the complete new one stays where it is.
    *message = path_ + ": cannot rename the output, which was left in " + partialPath_;
    return false;
}
