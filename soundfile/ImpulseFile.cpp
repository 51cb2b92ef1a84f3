#include "soundfile/ImpulseFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "soundfile/BufferAllocation.h"
#include "soundfile/ByteFile.h"
#include "soundfile/LittleEndian.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/SummaryCopy.h"
#include "soundfile/WaveReader.h"

namespace {

constexpr uint32_t kRecordBytes = sizeof(ImpulseInfo);
// Bytes before the payload of a file written here: the RIFF header, the
// "fmt " header, the record and SourcePathLength.
constexpr uint32_t kWrittenHeaderBytes = 12 + 8 + kRecordBytes + 4;
// A stored WAVE path, its terminating zero included, fits a 260-byte path buffer.
constexpr uint32_t kMaxSourcePathBytes = 260;

bool ReadRecord(ByteFile& file, ImpulseInfo* info) {
    uint8_t b[kRecordBytes];
    if (!file.Read(b, kRecordBytes))
        return false;
    info->RecordSize = Load32(b);
    info->Version = Load32(b + 4);
    info->Channels = Load32(b + 8);
    info->BytesPerSample = Load32(b + 12);
    info->DataBytes = Load32(b + 16);
    info->SampleRate = Load32(b + 20);
    std::memcpy(info->Reserved, b + 24, sizeof info->Reserved);
    return true;
}

bool WriteRecord(ByteFile& file, const ImpulseInfo& info) {
    uint8_t b[kRecordBytes];
    Store32(b, info.RecordSize);
    Store32(b + 4, info.Version);
    Store32(b + 8, info.Channels);
    Store32(b + 12, info.BytesPerSample);
    Store32(b + 16, info.DataBytes);
    Store32(b + 20, info.SampleRate);
    std::memcpy(b + 24, info.Reserved, sizeof info.Reserved);
    return file.Write(b, kRecordBytes);
}

bool OpenForm(ByteFile& file, const char* path, FourCC* form, int32_t* remaining) {
    return file.Open(path, ByteFileMode::Read) && RiffReadFormHeader(file, remaining, form) == kRiffOk;
}

// An impulse file's "fmt " chunk as far as it has been read: the record, and
// once the record has been passed, what follows it.
struct ImpulseHead {
    ImpulseInfo Info{};
    uint32_t ChunkSize = 0;         // body bytes of "fmt "
    uint32_t SourcePathLength = 0;  // 0: embedded samples follow
    uint32_t PayloadBytes = 0;      // bytes after SourcePathLength that the chunk holds
    int32_t PayloadOffset = 0;
};

// From just after the form header: finds "fmt " within the RIFF size and
// reads the record. False when there is no such chunk or the record is short.
bool ReadHeadRecord(ByteFile& file, int32_t remaining, ImpulseHead* head) {
    return RiffFindChunk(file, kFmtId, &head->ChunkSize, &remaining) == kRiffOk && ReadRecord(file, &head->Info);
}

// After ReadHeadRecord: skips the rest of the record and reads
// SourcePathLength. False when the record's size does not fit the chunk or a
// read is short.
bool ReadHeadPayload(ByteFile& file, ImpulseHead* head) {
    const uint32_t recordSize = head->Info.RecordSize;
    if (recordSize < kRecordBytes || head->ChunkSize < 4 || recordSize > head->ChunkSize - 4)
        return false;
    if (file.Seek(static_cast<int32_t>(recordSize - kRecordBytes), SeekOrigin::Current) < 0 ||
        !RiffRead32(file, &head->SourcePathLength))
        return false;
    head->PayloadBytes = head->ChunkSize - 4 - recordSize;
    head->PayloadOffset = file.Tell();
    return head->PayloadOffset >= 0;
}

// Opens an impulse file and reads its head up to the payload, requiring the
// current record version. False for anything else; *form is the form type
// when the RIFF header could be read (0 otherwise).
bool OpenImpulseHead(ByteFile& file, const char* path, FourCC* form, ImpulseHead* head) {
    int32_t remaining = 0;
    return OpenForm(file, path, form, &remaining) && *form != kWaveForm && ReadHeadRecord(file, remaining, head) &&
           head->Info.Version == ImpulseInfoVersion && ReadHeadPayload(file, head);
}

// Sample bytes of an embedded impulse that its chunk holds.
uint32_t EmbeddedDataBytes(const ImpulseHead& head) { return std::min(head.Info.DataBytes, head.PayloadBytes); }

// Reads the stored WAVE path of a reference impulse file (the position at its
// first byte) into path, always terminated. False when its length does not
// fit the chunk or a path buffer, or the read is short.
bool ReadSourcePath(ByteFile& file, const ImpulseHead& head, char (&path)[kMaxSourcePathBytes + 1]) {
    const uint32_t n = head.SourcePathLength;
    if (n > head.PayloadBytes || n > kMaxSourcePathBytes || !file.Read(path, n))
        return false;
    path[n] = 0;
    return true;
}

void CopyPath(const char* from, char* to, uint32_t capacity) {
    const size_t n = std::min<size_t>(std::strlen(from), capacity - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

ImpulseFileKind GetImpulseFileKind(const char* path) {
    ByteFile file;
    FourCC form = 0;
    int32_t remaining = 0;
    if (!OpenForm(file, path, &form, &remaining))
        return ImpulseFileKind::Neither;
    if (form == kImpulseForm)
        return ImpulseFileKind::ImpulseFile;
    if (form == kWaveForm)
        return ImpulseFileKind::WaveFile;
    return ImpulseFileKind::Neither;
}

int GetImpulseInfo(const char* path, ImpulseInfo* info) {
    *info = ImpulseInfo{};
    ByteFile file;
    FourCC form = 0;
    int32_t remaining = 0;
    if (!OpenForm(file, path, &form, &remaining))
        return 0;
    if (form == kWaveForm) {
        file.Close();
        WaveReader reader;
        if (WaveOpen(path, reader) != 0)
            return 0;
        info->Version = ImpulseInfoVersion;
        info->Channels = reader.Channels;
        info->BytesPerSample = reader.BytesPerSample;
        info->DataBytes = reader.PcmBytes;
        info->SampleRate = reader.SampleRate;
        WaveClose(reader);
        return 1;
    }
    ImpulseHead head;
    if (!ReadHeadRecord(file, remaining, &head))
        return 0;
    *info = head.Info;
    // An embedded impulse describes only the sample bytes the file holds, so
    // that no reader sizes a buffer from a length the file cannot fill.
    if (!ReadHeadPayload(file, &head)) {
        info->DataBytes = 0;
    } else if (head.SourcePathLength == 0) {
        const int32_t fileSize = file.Size();
        const uint32_t held = fileSize > head.PayloadOffset ? static_cast<uint32_t>(fileSize - head.PayloadOffset) : 0;
        info->DataBytes = std::min(EmbeddedDataBytes(head), held);
    }
    return 1;
}

int32_t LoadImpulse(const char* path, float* left, float* right, uint32_t count, uint32_t channelIndex) {
    ByteFile file;
    FourCC form = 0;
    ImpulseHead head;
    const bool opened = OpenImpulseHead(file, path, &form, &head);
    if (form == kWaveForm) {
        file.Close();
        return LoadWaveImpulse(path, left, right, count, channelIndex);
    }
    if (!opened || form != kImpulseForm)
        return -1;
    if (head.SourcePathLength != 0) {
        char source[kMaxSourcePathBytes + 1];
        if (!ReadSourcePath(file, head, source))
            return -1;
        file.Close();
        return LoadWaveImpulse(source, left, right, count, channelIndex);
    }

    const uint32_t channels = head.Info.Channels;
    if (channels == 0 || channelIndex >= channels)
        return -1;
    auto block = AllocateBuffer<uint8_t>(kImpulseBlockBytes);
    if (!block)
        return -18;
    const uint32_t dataBytes = EmbeddedDataBytes(head);
    uint32_t consumed = 0;
    uint32_t frame = 0;
    uint32_t channel = 0;  // of the next sample; frames may straddle blocks
    while (frame < count) {
        const uint32_t n = std::min(kImpulseBlockBytes, dataBytes - consumed);
        if (n == 0)
            break;
        if (!file.Read(block.get(), n))
            return -12;
        consumed += n;
        ScrambleImpulseData(block.get(), n, ScrambleDirection::Read);
        for (uint32_t at = 0; at + 2 <= n && frame < count; at += 2) {
            const float value = static_cast<int16_t>(Load16(block.get() + at));
            if (channel == channelIndex)
                left[frame] = value;
            else if (right)
                right[frame] = value;
            if (++channel == channels) {
                channel = 0;
                ++frame;
            }
        }
    }
    return static_cast<int32_t>(frame);
}

int ResolveImpulseSource(const char* path, char* outPath, uint32_t capacity, int* isSelf) {
    *isSelf = 0;
    if (capacity == 0)
        return -1;
    outPath[0] = 0;
    ByteFile file;
    if (!file.Open(path, ByteFileMode::Read))
        return 0;
    FourCC form = 0;
    int32_t remaining = 0;
    if (RiffReadFormHeader(file, &remaining, &form) != kRiffOk)
        return -1;
    ImpulseHead head;
    if (form != kWaveForm) {
        if (!ReadHeadRecord(file, remaining, &head) || !ReadHeadPayload(file, &head))
            return -1;
    }
    if (form == kWaveForm || head.SourcePathLength == 0) {
        CopyPath(path, outPath, capacity);
        *isSelf = 1;
    } else {
        char source[kMaxSourcePathBytes + 1];
        if (!ReadSourcePath(file, head, source))
            return -1;
        CopyPath(source, outPath, capacity);
    }
    return static_cast<int>(std::strlen(outPath));
}

uint32_t ReadImpulseData16(const char* path, void* buffer, uint32_t length) {
    ByteFile file;
    FourCC form = 0;
    ImpulseHead head;
    if (!OpenImpulseHead(file, path, &form, &head) || head.SourcePathLength != 0)
        return 0;
    auto block = AllocateBuffer<uint8_t>(kImpulseBlockBytes);
    if (!block)
        return 0;
    // Whole blocks are read and unscrambled as they were written, so a
    // request that ends inside a block still gets the true bytes.
    const uint32_t wanted = std::min(length, EmbeddedDataBytes(head));
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < wanted) {
        const uint32_t n = std::min(kImpulseBlockBytes, EmbeddedDataBytes(head) - done);
        if (!file.Read(block.get(), n))
            break;
        ScrambleImpulseData(block.get(), n, ScrambleDirection::Read);
        const uint32_t take = std::min(n, wanted - done);
        std::memcpy(out + done, block.get(), take);
        done += take;
    }
    return done;
}

namespace {

// Writes the embedded impulse file while the source is open; a negative code
// on failure, the caller removing the destination.
int WriteEmbedded(ByteFile& destination, WaveReader& source) {
    const uint32_t channels = source.Channels;
    const uint32_t frameBytes = channels * 2;
    const uint64_t dataBytes = static_cast<uint64_t>(source.FrameCount) * frameBytes;
    // The whole file must stay within 32-bit offsets.
    if (channels == 0 || dataBytes > INT32_MAX - kWrittenHeaderBytes)
        return -1;

    // Frames are read whole into the staging area and the file's 8192-byte
    // blocks cut from it, so a frame may straddle two blocks.
    auto block = AllocateBuffer<uint8_t>(kImpulseBlockBytes);
    auto stage = AllocateBuffer<int16_t>((kImpulseBlockBytes + frameBytes) / 2);
    if (!block || !stage)
        return -18;

    RiffChunkMark fmt;
    if (RiffWriteFormHeader(destination, kImpulseForm, 4) != kRiffOk ||
        RiffBeginChunk(destination, kFmtId, &fmt, -17) != kRiffOk)
        return -17;
    ImpulseInfo info{};
    info.RecordSize = kRecordBytes;
    info.Version = ImpulseInfoVersion;
    info.Channels = channels;
    info.BytesPerSample = 2;
    info.DataBytes = static_cast<uint32_t>(dataBytes);
    info.SampleRate = source.SampleRate;
    if (!WriteRecord(destination, info) || !RiffWrite32(destination, 0))
        return -17;

    uint32_t written = 0;
    uint32_t staged = 0;  // bytes
    uint32_t frame = 0;
    while (written < info.DataBytes) {
        const uint32_t n = std::min(kImpulseBlockBytes, info.DataBytes - written);
        while (staged < n) {
            const uint32_t frames = (n - staged + frameBytes - 1) / frameBytes;
            const uint32_t next =
                WaveReadBlock16(source, stage.get() + staged / 2, frame, channels, frames * frameBytes);
            // Frames the source does not deliver are never stored as silence.
            if (next - frame != frames)
                return -12;
            frame = next;
            staged += frames * frameBytes;
        }
        for (uint32_t i = 0; i < n; i += 2)
            Store16(block.get() + i, static_cast<uint16_t>(stage[i / 2]));
        std::memmove(stage.get(), stage.get() + n / 2, staged - n);
        staged -= n;
        ScrambleImpulseData(block.get(), n, ScrambleDirection::Write);
        if (!destination.Write(block.get(), n))
            return -17;
        written += n;
    }
    if (RiffEndChunk(destination, fmt, -17) != kRiffOk)
        return -17;

    const int32_t summary = CopySummary(destination, source.File);
    return summary == -2 ? 0 : summary;
}

}  // namespace

int PackageImpulse(const char* sourceWavePath, const char* destinationPath) {
    WaveReader source;
    const int32_t opened = WaveOpen(sourceWavePath, source);
    if (opened != 0)
        return opened;
    ByteFile destination;
    if (!destination.Open(destinationPath, ByteFileMode::Create)) {
        WaveClose(source);
        return -1;
    }
    const int result = WriteEmbedded(destination, source);
    destination.Close();
    WaveClose(source);
    if (result != 0)
        ByteFile::Remove(destinationPath);
    return result;
}
