#include "tools/RenderWave.h"

#include "soundfile/Ds64Chunk.h"
#include "soundfile/FourCC.h"
#include "soundfile/LittleEndian.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/WaveFormat.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The lengths a writer that cannot seek back leaves in the header (sox
// writes the first, others the other two).
constexpr uint32_t kSoxPlaceholderBytes = 0x7FFFF000;
bool IsPlaceholder(uint32_t size) { return size == kSoxPlaceholderBytes || size == 0xFFFFFFFF || size == 0; }

// 64-bit offsets: WAVE files reach 4 GB, beyond a 32-bit long.
bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

enum class PathKind { Missing, Regular, Folder, Other };

PathKind KindOf(const char* path) {
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path, &st) != 0)
        return PathKind::Missing;
    return (st.st_mode & _S_IFDIR) ? PathKind::Folder : (st.st_mode & _S_IFREG) ? PathKind::Regular : PathKind::Other;
#else
    struct stat st;
    if (stat(path, &st) != 0)
        return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
#endif
}

// A file of its own over standard input or output, so closing it leaves
// the process's stream alone.
std::FILE* OpenStandard(int fd, const char* mode) {
#ifdef _WIN32
    const int copy = _dup(fd);
    if (copy < 0)
        return nullptr;
    _setmode(copy, _O_BINARY);
    std::FILE* file = _fdopen(copy, mode);
    if (!file)
        _close(copy);
#else
    const int copy = dup(fd);
    if (copy < 0)
        return nullptr;
    std::FILE* file = fdopen(copy, mode);
    if (!file)
        close(copy);
#endif
    return file;
}

// The file's size, or nothing for a pipe or a device (no sizes, no seeking).
bool RegularFileSize(std::FILE* file, uint64_t* size) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || !(st.st_mode & _S_IFREG))
        return false;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#endif
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Moves on by n bytes: a seek in a file, reading through a stream.
bool SkipBytes(std::FILE* file, bool seekable, uint64_t offset, uint64_t n) {
    if (seekable)
        return SeekTo(file, offset + n);
    uint8_t scratch[4096];
    while (n > 0) {
        const size_t step = n < sizeof scratch ? static_cast<size_t>(n) : sizeof scratch;
        if (std::fread(scratch, 1, step, file) != step)
            return false;
        n -= step;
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
    return MakeWaveFormat(tag, channels, rate, tag == WAVE_FORMAT_IEEE_FLOAT ? 32 : 16);
}

bool RenderWaveReader::Open(const char* path, std::string* message) {
    path_ = path;
    const bool standard = path_ == "-";
    file_.reset(standard ? OpenStandard(0, "rb") : std::fopen(path, "rb"));
    if (!file_) {
        *message =
            path_ + (KindOf(path) == PathKind::Folder ? ": is a folder, not a WAVE file" : ": cannot open the file");
        return false;
    }
    uint64_t fileSize = 0;
    const bool seekable = RegularFileSize(file_.get(), &fileSize);
    stream_ = !seekable;
    if (ReadHeader(seekable, fileSize, message))
        return true;
    file_.reset();
    return false;
}

// The walk over a file's chunks: how it may move and what it found.
struct RenderWaveReader::ChunkWalk {
    bool Seekable;
    bool Wide;     // RF64 or BW64: the data size may stand in for the ds64 chunk's
    uint64_t End;  // of the file; a stream has no end to measure: the chunks stand as declared
    bool HaveFormat = false;
    bool HaveData = false;
    std::string Refusal;  // why the format chunk's format is not taken
    uint64_t WideDataSize = 0;
    uint64_t DataOffset = 0;
    uint64_t DataSize = 0;  // the data bytes the file holds
    uint32_t Declared = 0;  // the data chunk's own size field
};

bool RenderWaveReader::ReadHeader(bool seekable, uint64_t fileSize, std::string* message) {
    bool wide = false;
    if (!ReadForm(&wide)) {
        *message = path_ + ": not a WAVE file";
        return false;
    }
    ChunkWalk walk{seekable, wide, seekable ? fileSize : UINT64_MAX};
    WalkChunks(walk);
    return FinishHeader(walk, message);
}

bool RenderWaveReader::ReadForm(bool* wide) {
    uint8_t header[12];
    if (std::fread(header, 1, 12, file_.get()) != 12 || Load32(header + 8) != kWaveForm)
        return false;
    const FourCC form = Load32(header);
    *wide = form == kRf64Id || form == kBw64Id;
    return *wide || form == kRiffId;
}

void RenderWaveReader::WalkChunks(ChunkWalk& walk) {
    std::FILE* file = file_.get();
    uint64_t offset = 12;
    uint8_t chunk[8];
    while (!(walk.HaveFormat && walk.HaveData) && offset + 8 <= walk.End && (!walk.Seekable || SeekTo(file, offset)) &&
           std::fread(chunk, 1, 8, file) == 8) {
        FourCC id = 0;
        uint32_t size = 0;
        RiffParseChunkHeader(chunk, &id, &size);
        const uint64_t body = offset + 8;
        uint64_t bodySize = size;
        uint64_t consumed = 0;  // body bytes read here
        if (!TakeChunk(walk, offset, id, size, &bodySize, &consumed))
            break;
        const uint64_t next = body + bodySize + (bodySize & 1);
        if (!walk.Seekable && !walk.HaveData && !SkipBytes(file, false, 0, next - body - consumed))
            break;
        offset = next;
    }
}

bool RenderWaveReader::TakeChunk(ChunkWalk& walk, uint64_t offset, FourCC id, uint32_t size, uint64_t* bodySize,
                                 uint64_t* consumed) {
    std::FILE* file = file_.get();
    const uint64_t body = offset + 8;
    if (walk.Wide && offset == 12 && id == kDs64Id) {
        uint8_t sizes[kDs64SizesBytes];
        if (size < kDs64SizesBytes || std::fread(sizes, 1, kDs64SizesBytes, file) != kDs64SizesBytes)
            return false;
        walk.WideDataSize = ParseDs64Sizes(sizes).DataSize;
        *consumed = kDs64SizesBytes;
    } else if (id == kFmtId && !walk.HaveFormat) {
        std::vector<uint8_t> bytes(size < kWaveExtensibleBytes ? size : kWaveExtensibleBytes);
        walk.HaveFormat =
            std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
            (ParseFileFormat(bytes.data(), static_cast<uint32_t>(bytes.size()), &fileFormat_, &walk.Refusal) ||
             !walk.Refusal.empty());
        if (!walk.HaveFormat || !walk.Refusal.empty())
            return false;
        *consumed = bytes.size();
    } else if (id == kDataId && !walk.HaveData) {
        walk.HaveData = true;
        walk.DataOffset = body;
        walk.Declared = size;
        const uint64_t length = walk.Wide && size == kDs64SizeStandIn ? walk.WideDataSize : size;
        *bodySize = length;
        // Writers that stream (or were cut off) leave a size beyond the
        // end of the file: the data run to the end.
        walk.DataSize = length < walk.End - body ? length : walk.End - body;
        declaredFrames_ = length;
        toEnd_ = !walk.Seekable && !walk.Wide && IsPlaceholder(size);
        // A stream's data must come after its format: there is no going back.
        if (!walk.Seekable)
            return false;
    }
    return true;
}

bool RenderWaveReader::FinishHeader(const ChunkWalk& walk, std::string* message) {
    if (!walk.HaveFormat) {
        *message = path_ + ": no valid format chunk";
    } else if (!walk.Refusal.empty()) {
        *message = path_ + ": " + walk.Refusal;
    } else if (!walk.HaveData) {
        *message = path_ + ": no data chunk";
    } else if (walk.Seekable && !SeekTo(file_.get(), walk.DataOffset)) {
        *message = path_ + ": cannot read the data";
    } else {
        format_ = StreamFormatOf(fileFormat_);
        const WORD blockAlign = fileFormat_.BlockAlign();
        frameCount_ = toEnd_ ? 0 : walk.DataSize / blockAlign;
        declaredFrames_ = (!walk.Wide && IsPlaceholder(walk.Declared)) ? 0 : declaredFrames_ / blockAlign;
        framesRead_ = 0;
        atEnd_ = !toEnd_ && frameCount_ == 0;
        failed_ = false;
        return true;
    }
    return false;
}

std::string RenderWaveReader::Shortfall() const {
    if (failed_ || !atEnd_ || framesRead_ >= declaredFrames_)
        return "";
    return "warning: " + path_ + " is shorter than its header says: " + std::to_string(declaredFrames_) +
           " frames declared, " + std::to_string(framesRead_) + " held; rendered the " + std::to_string(framesRead_);
}

uint32_t RenderWaveReader::Read(void* destination, uint32_t maxFrames) {
    // An empty data chunk leaves the buffer unallocated: nothing to convert.
    if (!file_ || failed_ || atEnd_ || maxFrames == 0)
        return 0;
    const uint64_t left = toEnd_ ? UINT64_MAX : frameCount_ - framesRead_;
    const uint64_t frames = maxFrames < left ? maxFrames : left;
    const WORD blockAlign = fileFormat_.BlockAlign();
    // Samples the stream carries as they are go straight into destination.
    const bool asIs = SamplesStreamAsIs(fileFormat_);
    if (!asIs)
        fileSamples_.resize(static_cast<size_t>(frames) * blockAlign);
    void* bytes = asIs ? destination : fileSamples_.data();
    const size_t got = std::fread(bytes, blockAlign, static_cast<size_t>(frames), file_.get());
    // A stream without a length ends where its writer stopped.
    if (std::ferror(file_.get()) || (got < frames && !stream_))
        failed_ = true;
    if (!asIs)
        FileToStream(fileFormat_, fileSamples_.data(), destination, got * fileFormat_.Channels);
    framesRead_ += got;
    if (got < frames || framesRead_ == frameCount_)
        atEnd_ = true;
    if (stream_ && atEnd_)
        frameCount_ = framesRead_;
    return static_cast<uint32_t>(got);
}

namespace {

// Header bytes before the sample data: formats other than plain PCM carry
// the "fact" chunk that non-PCM formats need; an output that may become RF64
// keeps room for the "ds64" chunk.
bool HasFact(const RenderFileFormat& f) { return f.Extensible || f.Tag != WAVE_FORMAT_PCM; }
uint32_t HeaderBytes(const RenderFileFormat& f, bool reserved) {
    return static_cast<uint32_t>(12 + (reserved ? 8 + kDs64Bytes : 0) + 8 + f.FmtBody.size() + (HasFact(f) ? 12 : 0) +
                                 8);
}

enum class Lengths { Plain, Wide, Placeholder };

std::vector<uint8_t> MakeHeader(const RenderFileFormat& f, uint64_t frames, bool reserved, Lengths lengths) {
    const uint32_t headerBytes = HeaderBytes(f, reserved);
    const uint64_t dataBytes = lengths == Lengths::Placeholder ? kSoxPlaceholderBytes : frames * f.BlockAlign();
    const uint32_t narrow = lengths == Lengths::Wide ? kDs64SizeStandIn : static_cast<uint32_t>(dataBytes);
    std::vector<uint8_t> h(headerBytes);
    uint8_t* p = h.data();
    Store32(p, lengths == Lengths::Wide ? kRf64Id : kRiffId);
    Store32(p + 4, lengths == Lengths::Wide ? kDs64SizeStandIn : static_cast<uint32_t>(headerBytes - 8 + dataBytes));
    Store32(p + 8, kWaveForm);
    p += 12;
    if (reserved) {
        Store32(p, lengths == Lengths::Wide ? kDs64Id : kJunkId);
        Store32(p + 4, kDs64Bytes);
        if (lengths == Lengths::Wide)
            StoreDs64(p + 8, headerBytes - 8 + dataBytes, dataBytes, frames);
        p += 8 + kDs64Bytes;
    }
    Store32(p, kFmtId);
    Store32(p + 4, static_cast<uint32_t>(f.FmtBody.size()));
    std::memcpy(p + 8, f.FmtBody.data(), f.FmtBody.size());
    p += 8 + f.FmtBody.size();
    if (HasFact(f)) {
        Store32(p, kFactId);
        Store32(p + 4, 4);
        const uint64_t count = lengths == Lengths::Placeholder ? dataBytes / f.BlockAlign() : frames;
        Store32(p + 8, count > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(count));
        p += 12;
    }
    Store32(p, kDataId);
    Store32(p + 4, narrow);
    return h;
}

// Room an output is given beyond its input: the reverberation tail and the
// delay, two minutes at most.
constexpr uint64_t kTailSeconds = 120;

}  // namespace

RenderWaveWriter::~RenderWaveWriter() { Discard(); }

void RenderWaveWriter::Discard() {
    if (file_) {
        file_.reset();
        if (!partialPath_.empty())
            std::remove(partialPath_.c_str());
    }
}

bool RenderWaveWriter::Create(const char* path, const WAVEFORMATEX& format, std::string* message) {
    return Create(path, PlainFileFormat(MakeRenderFormat(format.wFormatTag, format.nChannels, format.nSamplesPerSec)),
                  message);
}

bool RenderWaveWriter::Create(const char* path, const RenderFileFormat& format, std::string* message,
                              uint64_t expectedFrames) {
    Discard();
    path_ = path;
    format_ = format;
    framesWritten_ = 0;
    // Only a regular file is replaced, by a complete one; a pipe or a device
    // takes the stream itself, and a folder is left alone.
    const PathKind kind = path_ == "-" ? PathKind::Other : KindOf(path);
    if (kind == PathKind::Folder) {
        *message = path_ + ": is a folder; name a file to write";
        return false;
    }
    const bool stream = kind == PathKind::Other;
    partialPath_ = stream ? "" : path_ + ".part";
    file_.reset(path_ == "-" ? OpenStandard(1, "wb") : std::fopen(stream ? path : partialPath_.c_str(), "wb"));
    if (!file_) {
        *message = path_ + ": cannot create the file";
        return false;
    }
    const uint64_t bound = (expectedFrames + kTailSeconds * format_.Rate) * format_.BlockAlign();
    reserved_ = !stream && HeaderBytes(format_, false) + bound > riffLimit_;
    const std::vector<uint8_t> header =
        MakeHeader(format_, 0, reserved_, stream ? Lengths::Placeholder : Lengths::Plain);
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
    if (!reserved_ && !partialPath_.empty() &&
        HeaderBytes(format_, false) + (framesWritten_ + count) * blockAlign > riffLimit_) {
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
    std::FILE* file = file_.release();
    if (partialPath_.empty()) {
        if (std::fclose(file) == 0)
            return true;
        *message = path_ + ": write failed";
        return false;
    }
    const bool wide = HeaderBytes(format_, reserved_) + framesWritten_ * format_.BlockAlign() > riffLimit_;
    const std::vector<uint8_t> header =
        MakeHeader(format_, framesWritten_, reserved_, wide ? Lengths::Wide : Lengths::Plain);
    const bool written = SeekTo(file, 0) && std::fwrite(header.data(), 1, header.size(), file) == header.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(partialPath_.c_str());
        *message = path_ + ": write failed (disk full?)";
        return false;
    }
    // rename replaces an existing file on POSIX but not on Windows.
    if (std::rename(partialPath_.c_str(), path_.c_str()) == 0)
        return true;
    // Only a regular file is removed to make room, never what took its
    // place meanwhile.
    if (KindOf(path_.c_str()) != PathKind::Regular || std::remove(path_.c_str()) != 0) {
        std::remove(partialPath_.c_str());
        *message = path_ + ": cannot replace the file";
        return false;
    }
    if (std::rename(partialPath_.c_str(), path_.c_str()) == 0)
        return true;
    // The old file is gone already: the complete new one stays where it is.
    *message = path_ + ": cannot rename the output, which was left in " + partialPath_;
    return false;
}
