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
    std::string refusal;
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
                         (ParseFileFormat(bytes.data(), static_cast<uint32_t>(bytes.size()), &fileFormat_, &refusal) ||
                          !refusal.empty());
            if (!haveFormat || !refusal.empty()) break;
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
    } else if (!refusal.empty()) {
        *message = std::string(path) + ": " + refusal;
    } else if (!haveData) {
        *message = std::string(path) + ": no data chunk";
    } else if (!SeekTo(file, dataOffset)) {
        *message = std::string(path) + ": cannot read the data";
    } else {
        format_ = StreamFormatOf(fileFormat_);
        frameCount_ = dataSize / fileFormat_.BlockAlign();
        framesRead_ = 0;
        failed_ = false;
        return true;
    }
    file_.reset();
    return false;
}

uint32_t RenderWaveReader::Read(void* destination, uint32_t maxFrames) {
    // An empty data chunk leaves the buffer unallocated: nothing to convert.
    if (!file_ || failed_ || FramesLeft() == 0) return 0;
    const uint64_t frames = maxFrames < FramesLeft() ? maxFrames : FramesLeft();
    const WORD blockAlign = fileFormat_.BlockAlign();
    // Samples the stream carries as they are go straight into destination.
    const bool asIs = SamplesStreamAsIs(fileFormat_);
    if (!asIs) fileSamples_.resize(static_cast<size_t>(frames) * blockAlign);
    void* bytes = asIs ? destination : fileSamples_.data();
    const size_t got = std::fread(bytes, blockAlign, static_cast<size_t>(frames), file_.get());
    if (got < frames) failed_ = true;
    if (!asIs) FileToStream(fileFormat_, fileSamples_.data(), destination, got * fileFormat_.Channels);
    framesRead_ += got;
    return static_cast<uint32_t>(got);
}

namespace {

// Header bytes before the sample data: formats other than plain PCM carry
// the "fact" chunk that non-PCM formats need.
bool HasFact(const RenderFileFormat& f) { return f.Extensible || f.Tag != WAVE_FORMAT_PCM; }
uint32_t HeaderBytes(const RenderFileFormat& f) {
    return static_cast<uint32_t>(20 + f.FmtBody.size() + (HasFact(f) ? 12 : 0) + 8);
}

std::vector<uint8_t> MakeHeader(const RenderFileFormat& f, uint64_t frames) {
    const uint32_t headerBytes = HeaderBytes(f);
    const auto dataBytes = static_cast<uint32_t>(frames * f.BlockAlign());
    std::vector<uint8_t> h(headerBytes);
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    Store32(p + 4, headerBytes - 8 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    Store32(p + 16, static_cast<uint32_t>(f.FmtBody.size()));
    std::memcpy(p + 20, f.FmtBody.data(), f.FmtBody.size());
    p += 20 + f.FmtBody.size();
    if (HasFact(f)) {
        std::memcpy(p, "fact", 4);
        Store32(p + 4, 4);
        Store32(p + 8, static_cast<uint32_t>(frames));
        p += 12;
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
    return Create(path, PlainFileFormat(MakeRenderFormat(format.wFormatTag, format.nChannels, format.nSamplesPerSec)),
                  message);
}

bool RenderWaveWriter::Create(const char* path, const RenderFileFormat& format, std::string* message) {
    Discard();
    path_ = path;
    partialPath_ = path_ + ".part";
    format_ = format;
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
    const WORD blockAlign = format_.BlockAlign();
    if (HeaderBytes(format_) + (framesWritten_ + count) * blockAlign > MaxRiffBytes) {
        *message = path_ + ": the output would exceed the 4 GB a WAVE file can hold";
        Discard();
        return false;
    }
    const void* bytes = frames;
    if (!SamplesStreamAsIs(format_)) {
        fileSamples_.resize(static_cast<size_t>(count) * blockAlign);
        StreamToFile(format_, frames, fileSamples_.data(), size_t{count} * format_.Channels);
        bytes = fileSamples_.data();
    }
    if (std::fwrite(bytes, blockAlign, count, file_.get()) != count) {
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
