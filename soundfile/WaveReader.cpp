/*
 * Opens a WAVE file and hands out its samples by frame, and also writes 16-bit files. Opening
 * loads the format record, locates the data and then picks one of two paths: PCM and float data
 * are read as stored, while other formats go through an ACM stream that turns them into 16-bit
 * PCM. The presence of that stream decides which path later seeks and reads take. Both paths share
 * the read offset in the reader, and the converted one also tracks the next frame and the PCM
 * bytes to drop after a seek. WaveSampleValue brings stored samples to one common scale.
 */
#include "soundfile/WaveReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "soundfile/BufferAllocation.h"
#include "soundfile/LittleEndian.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/WaveFormat.h"

namespace {

// A "fmt " body is a WAVEFORMATEX and its cbSize extra bytes; what lies
// beyond that is never looked at.
constexpr uint32_t kFormatBase = kWaveFormatBaseBytes;
// cbSize is a 16-bit number, so 18 + 65535 = 65553 bytes is the longest record that can matter.
// This bounds the allocation however large the chunk is.
constexpr uint32_t kFormatMax = kFormatBase + 0xFFFF;

constexpr uint32_t kWriteBlockFrames = 1024;

// Rounds up to a multiple of unit, which must not be 0: 1000 with a unit of 512 gives 1024. The
// result is 64 bits wide because it can pass the 32-bit range.
uint64_t RoundUp(uint64_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }

const WAVEFORMATEX* SourceFormat(const WaveReader& reader) {
    return reinterpret_cast<const WAVEFORMATEX*>(reader.Format.get());
}

uint32_t FrameBytes(const WaveReader& reader) { return reader.Channels * reader.BytesPerSample; }

// The format tag that decides how the data are read; the record holds
// cbSize extra bytes (ReadFormat keeps it within the chunk).
uint16_t EffectiveTag(const uint8_t* format) {
    WaveFormat described;
    ParseWaveFormat(format, kFormatBase + Load16(format + 16), &described);
    return WaveSampleTag(described);
}

int32_t ReadFormat(WaveReader& reader, int32_t fileSize) {
    uint32_t size = 0;
    // Offset 12 is the first chunk header, after "RIFF", the size and the form type. Each search
    // starts there again, so the order of the chunks in the file does not matter.
    if (reader.File.Seek(12, SeekOrigin::Begin) != 12 || RiffSeekChunk(reader.File, kFmtId, &size) != kRiffOk)
        return -1;
    int32_t body = reader.File.Tell();
    if (size < 16 || body < 0 || size > static_cast<uint32_t>(fileSize - body))
        return -1;
    uint32_t kept = std::min(size, kFormatMax);
    // A 16-byte record still gets 18 zeroed bytes, so that it can be used as a WAVEFORMATEX whose
    // cbSize reads as 0.
    const uint32_t bytes = std::max(kept, kFormatBase);
    reader.Format.reset(new (std::nothrow) uint8_t[bytes]());
    if (!reader.Format || !reader.File.Read(reader.Format.get(), kept))
        return -1;
    // cbSize may claim more than the chunk holds; the codec reads only what is there.
    uint32_t held = kept - std::min(kept, kFormatBase);
    // With 40 bytes kept, held is 22, so a cbSize of 30 is stored as 22. A chunk of 16 or 17 bytes
    // has no complete cbSize and gets 0.
    uint32_t extra = held > 0 ? Load16(reader.Format.get() + 16) : 0;
    Store16(reader.Format.get() + 16, static_cast<uint16_t>(std::min(extra, held)));
    return 0;
}

int32_t FindData(WaveReader& reader, int32_t fileSize) {
    uint32_t size = 0;
    if (reader.File.Seek(12, SeekOrigin::Begin) != 12 || RiffSeekChunk(reader.File, kDataId, &size) != kRiffOk)
        return -1;
    int32_t body = reader.File.Tell();
    if (body < 0 || body > fileSize)
        return -1;
    // DataOffset stays fixed while ReadOffset moves with reads and seeks; both are file offsets,
    // and their difference is the amount of data consumed.
    reader.DataOffset = reader.ReadOffset = static_cast<uint32_t>(body);
    // A data chunk cut short (or claiming too much) yields what the file holds.
    reader.DataSize = std::min(size, static_cast<uint32_t>(fileSize - body));
    return 0;
}

int32_t SetUpDirect(WaveReader& reader, uint16_t tag) {
    const WAVEFORMATEX* format = SourceFormat(reader);
    uint32_t bits = format->wBitsPerSample;
    if (tag == WAVE_FORMAT_PCM) {
        if (bits < 8 || bits > 32)
            return -1;
        reader.Encoding = SampleEncoding::Integer;
        // Partial bytes are rounded up: 12 bits take 2 bytes and 20 bits take 3. The range check
        // above keeps the result within 1 to 4, the widths WaveSampleValue can read.
        reader.BytesPerSample = (bits + 7) / 8;
    } else {
        if (bits != 32 && bits != 64)
            return -1;
        reader.Encoding = SampleEncoding::Float;
        reader.BytesPerSample = bits / 8;
    }
    reader.Channels = format->nChannels;
    reader.SampleRate = format->nSamplesPerSec;
    // A trailing partial frame is not counted: 1003 bytes at 4 per frame give 250 frames and 1000
    // PCM bytes. The division relies on OpenInto having refused a channel count of 0.
    reader.FrameCount = reader.DataSize / FrameBytes(reader);
    reader.PcmBytes = reader.FrameCount * FrameBytes(reader);
    return 0;
}

// The frame count a "fact" chunk states, if the file has a readable one.
bool ReadFactFrames(WaveReader& reader, uint32_t* frames) {
    uint32_t size = 0;
    return reader.File.Seek(12, SeekOrigin::Begin) == 12 && RiffSeekChunk(reader.File, kFactId, &size) == kRiffOk &&
           size >= 4 && RiffRead32(reader.File, frames);
}

int32_t SetUpConverted(WaveReader& reader) {
    const WAVEFORMATEX* format = SourceFormat(reader);
    // This refers to the reader's own field, so the format suggested here is the one that later
    // reads and seeks calculate with.
    WAVEFORMATEX& pcm = reader.Destination;
    if (!AcmSuggestPcm16(format, &pcm))
        return -1;
    reader.Stream = AcmOpenStream(format, &pcm);
    // The block align of the PCM is used as the frame size and as a divisor from here on, so it
    // must be nonzero and match two bytes per channel.
    if (!reader.Stream || pcm.nChannels == 0 || pcm.nBlockAlign != 2 * pcm.nChannels)
        return -1;
    uint32_t pcmBytes = 0;
    // An empty data chunk leaves pcmBytes at 0, and the file opens with no frames.
    if (reader.DataSize > 0) {
        // A "fact" count, which the file could set to anything, is bounded by
        // what the chunk decodes to with its short last block padded, as the
        // converted read pads it; without one only whole blocks are counted.
        uint32_t sourceBlock = std::max<uint32_t>(format->nBlockAlign, 1);
        uint32_t factFrames = 0;
        uint32_t estimate = 0;
        if (ReadFactFrames(reader, &factFrames)) {
            // With 1000 data bytes and blocks of 512, the estimate is asked for 1024.
            if (!AcmStreamSize(*reader.Stream, static_cast<uint32_t>(RoundUp(reader.DataSize, sourceBlock)),
                               AcmGiven::Source, &estimate))
                return -1;
            // The product is made in 64 bits, since a large stated count times the frame size can
            // exceed 32 bits. The smaller of the two values always fits.
            pcmBytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{factFrames} * pcm.nBlockAlign, estimate));
        } else {
            if (!AcmStreamSize(*reader.Stream, reader.DataSize, AcmGiven::Source, &estimate))
                return -1;
            pcmBytes = estimate;
        }
    }
    reader.Channels = pcm.nChannels;
    reader.SampleRate = pcm.nSamplesPerSec;
    reader.BytesPerSample = 2;
    reader.Encoding = SampleEncoding::Integer;
    reader.FrameCount = pcmBytes / 2 / reader.Channels;
    reader.PcmBytes = reader.FrameCount * pcm.nBlockAlign;
    return 0;
}

int32_t OpenInto(const char* path, WaveReader& reader) {
    if (!path || !reader.File.Open(path, ByteFileMode::Read))
        return -1;
    int32_t fileSize = reader.File.Size();
    if (fileSize < 12 || ReadFormat(reader, fileSize) != 0 || FindData(reader, fileSize) != 0)
        return -1;
    const WAVEFORMATEX* format = SourceFormat(reader);
    if (format->nChannels == 0 || format->nSamplesPerSec == 0)
        return -1;
    // The effective tag is used so that an extensible record with PCM or float samples is read
    // directly and needs no converter.
    uint16_t tag = EffectiveTag(reader.Format.get());
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT)
        return SetUpDirect(reader, tag);
    return SetUpConverted(reader);
}

uint32_t ReadDirect(WaveReader& reader, uint8_t* destination, uint32_t frames) {
    uint32_t frameBytes = FrameBytes(reader);
    // ReadOffset is a file offset, so the start of the data is taken off to get the bytes
    // consumed.
    uint32_t left = reader.DataSize - (reader.ReadOffset - reader.DataOffset);
    // Only whole frames are read: with 10 bytes left and 4-byte frames, at most 8 are requested.
    uint32_t bytes =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frames} * frameBytes, left / frameBytes * frameBytes));
    if (bytes == 0 || reader.File.Seek(static_cast<int32_t>(reader.ReadOffset), SeekOrigin::Begin) < 0 ||
        !reader.File.Read(destination, bytes))
        return 0;
    // The offset moves only after a complete read, so a failed one can be tried again from the
    // same frame.
    reader.ReadOffset += bytes;
    return bytes;
}

// The source buffer size for `want` bytes of PCM: the converter's estimate;
// for less PCM than one block decodes to (which the converter, counting whole
// blocks, cannot size) the blocks that cover it; failing both, the source of
// 2..30 seconds of PCM; 0 when none is known.
uint32_t SourceBufferSize(WaveReader& reader, uint32_t want, uint32_t sourceBlock) {
    AcmStream& stream = *reader.Stream;
    const WAVEFORMATEX& pcm = reader.Destination;
    uint32_t size = 0;
    if (AcmStreamSize(stream, want, AcmGiven::Destination, &size) && size >= sourceBlock)
        return size;
    uint32_t blockPcm = 0;
    if (AcmStreamSize(stream, sourceBlock, AcmGiven::Source, &blockPcm) && blockPcm > 0) {
        // Blocks are rounded up: for 5000 bytes of PCM, 2000 per block and source blocks of 512,
        // three blocks are needed, or 1536 bytes.
        uint64_t bytes = (uint64_t{want} + blockPcm - 1) / blockPcm * sourceBlock;
        if (bytes <= UINT32_MAX)
            return static_cast<uint32_t>(bytes);
    }
    for (uint32_t seconds = 2; seconds <= 30; ++seconds) {
        uint64_t bytes = RoundUp(uint64_t{pcm.nAvgBytesPerSec} * seconds, pcm.nBlockAlign);
        if (bytes > UINT32_MAX)
            break;
        if (AcmStreamSize(stream, static_cast<uint32_t>(bytes), AcmGiven::Destination, &size) && size > sourceBlock)
            return size;
    }
    return 0;
}

// A prepared conversion header, unprepared (lengths restored) on every path.
class PreparedHeader {
public:
    // The header is copied into the object, and the same copy is prepared, converted with and
    // unprepared. Copying the object is disabled, as two owners would unprepare it twice.
    PreparedHeader(AcmStream& stream, AcmHeader header) : stream_(stream), header_(header) {
        prepared_ = AcmPrepareHeader(stream_, &header_);
    }
    ~PreparedHeader() {
        if (prepared_)
            AcmUnprepareHeader(stream_, &header_);
    }
    PreparedHeader(const PreparedHeader&) = delete;
    PreparedHeader& operator=(const PreparedHeader&) = delete;
    bool Prepared() const { return prepared_; }
    AcmHeader& Header() { return header_; }

private:
    AcmStream& stream_;
    AcmHeader header_;
    bool prepared_ = false;
};

uint32_t ReadConverted(WaveReader& reader, uint8_t* destination, uint32_t frames) {
    AcmStream& stream = *reader.Stream;
    // Nothing past FrameCount: the rest of the last block is padding.
    // FrameCount * frameBytes (PcmBytes) fits in 32 bits.
    uint32_t frameBytes = reader.Destination.nBlockAlign;
    // Taking the smaller value first keeps the subtraction from wrapping when NextFrame lies
    // beyond the end.
    uint32_t framesLeft = reader.FrameCount - std::min(reader.NextFrame, reader.FrameCount);
    uint32_t want = std::min(frames, framesLeft) * frameBytes;
    uint32_t sourceBlock = std::max<uint32_t>(SourceFormat(reader)->nBlockAlign, 1);
    uint32_t left = reader.DataSize - (reader.ReadOffset - reader.DataOffset);
    if (want == 0 || left == 0)
        return 0;
    uint32_t sourceSize = SourceBufferSize(reader, want, sourceBlock);
    if (sourceSize == 0)
        return 0;
    uint32_t granule = 0;
    // The granule is the source needed for one PCM frame, but at least one block. As sourceBlock
    // is at least 1, RoundUp never divides by 0.
    if (!AcmStreamSize(stream, reader.Destination.nBlockAlign, AcmGiven::Destination, &granule) ||
        granule < sourceBlock)
        granule = sourceBlock;
    // Whole granules, so that a short last read can be padded in place, and
    // never more than the data has left.
    sourceSize = static_cast<uint32_t>(RoundUp(std::min(sourceSize, left), granule));
    // The output buffer is sized for the whole source buffer and not for want, because a
    // conversion can produce more PCM than the caller asked for.
    uint32_t destinationSize = 0;
    if (!AcmStreamSize(stream, sourceSize, AcmGiven::Source, &destinationSize))
        return 0;
    auto source = AllocateBuffer<uint8_t>(sourceSize);
    auto pcm = AllocateBuffer<uint8_t>(destinationSize);
    if (!source || !pcm)
        return 0;
    AcmHeader init;
    init.Source = source.get();
    init.SourceLength = sourceSize;
    init.Destination = pcm.get();
    init.DestinationLength = destinationSize;
    // Declared after both buffers, so it is destroyed before them and the header is unprepared
    // while they still exist.
    PreparedHeader prepared(stream, init);
    if (!prepared.Prepared())
        return 0;
    AcmHeader& header = prepared.Header();

    uint32_t delivered = 0;
    while (delivered < want) {
        // On the last pass n can be smaller than the buffer, as it is limited to the data that
        // remain.
        uint32_t n = std::min(sourceSize, reader.DataSize - (reader.ReadOffset - reader.DataOffset));
        if (n == 0 || reader.File.Seek(static_cast<int32_t>(reader.ReadOffset), SeekOrigin::Begin) < 0 ||
            !reader.File.Read(source.get(), n))
            break;
        // The padding fits in the buffer, because sourceSize is itself a multiple of the granule.
        // With a granule of 512, a read of 700 bytes is extended to 1024 by 324 zeros.
        uint32_t length = static_cast<uint32_t>(RoundUp(n, granule));
        std::memset(source.get() + n, 0, length - n);
        header.SourceLength = length;
        // A conversion that consumes nothing would repeat forever, so it ends the loop; what was
        // delivered so far is still returned.
        if (!AcmConvert(stream, &header) || header.SourceUsed == 0)
            break;
        // The converter may count padding as used, so the step is limited to the n bytes read and
        // ReadOffset stays within the data. Bytes it left unused are read again on the next pass.
        reader.ReadOffset += std::min(header.SourceUsed, n);
        uint32_t produced = std::min(header.DestinationUsed, destinationSize);
        // The bytes to drop after a seek may span several conversions, so SkipBytes is worked off
        // by what each one produced.
        uint32_t skip = std::min(reader.SkipBytes, produced);
        reader.SkipBytes -= skip;
        uint32_t take = std::min(want - delivered, produced - skip);
        std::memcpy(destination + delivered, pcm.get() + skip, take);
        delivered += take;
    }
    reader.NextFrame += delivered / frameBytes;
    return delivered;
}

// Frames of PCM that the source bytes before `offset` convert to.
bool FramesBefore(WaveReader& reader, uint32_t offset, uint64_t* frames) {
    uint32_t bytes = 0;
    if (!AcmStreamSize(*reader.Stream, offset, AcmGiven::Source, &bytes))
        return false;
    *frames = bytes / reader.Destination.nBlockAlign;
    return true;
}

// The converter locates the source block of a frame; the PCM between that
// block's first frame and the frame itself is dropped by the next read, so
// that reads after a seek start exactly at the frame asked for.
int32_t SeekConverted(WaveReader& reader, uint32_t frame) {
    uint64_t pcmBytes = uint64_t{frame} * reader.Destination.nBlockAlign;
    // Seeking to FrameCount itself is allowed; the next read then delivers nothing.
    if (frame > reader.FrameCount || pcmBytes > UINT32_MAX)
        return -1;
    uint32_t sourceBlock = std::max<uint32_t>(SourceFormat(reader)->nBlockAlign, 1);
    // Without an estimate (a frame inside the first block gives none) the
    // read starts at the first block.
    uint32_t offset = 0;
    if (pcmBytes > 0 && !AcmStreamSize(*reader.Stream, static_cast<uint32_t>(pcmBytes), AcmGiven::Destination, &offset))
        offset = 0;
    // The estimate is cut to the start of its block: 1300 with blocks of 512 gives 1024.
    offset = std::min(offset, reader.DataSize) / sourceBlock * sourceBlock;
    // Step back while the block starts after the frame; without a size for
    // the source before it, start at the first block.
    uint64_t first = 0;
    // Say frame 1500 is wanted in mono and the block at 1024 starts at frame 2020: one step back
    // to 512 gives frame 1010. The 490 frames between become a SkipBytes of 980. The offset is a
    // multiple of the block size, so the steps end exactly at 0.
    while (offset > 0) {
        if (!FramesBefore(reader, offset, &first)) {
            offset = 0;
            break;
        }
        if (first <= frame)
            break;
        offset -= sourceBlock;
    }
    // After a step back to 0, first still holds the count of the block that was rejected.
    if (offset == 0)
        first = 0;
    reader.NextFrame = frame;
    reader.SkipBytes = static_cast<uint32_t>((frame - first) * reader.Destination.nBlockAlign);
    reader.ReadOffset = reader.DataOffset + offset;
    return reader.File.Seek(static_cast<int32_t>(reader.ReadOffset), SeekOrigin::Begin) < 0 ? -1 : 0;
}

}  // namespace

int32_t WaveOpen(const char* path, WaveReader& reader) {
    // Closing first lets a reader be opened again without leftovers, and closing after a failure
    // leaves it in the same cleared state.
    WaveClose(reader);
    if (OpenInto(path, reader) == 0)
        return 0;
    WaveClose(reader);
    return -1;
}

void WaveClose(WaveReader& reader) {
    reader.File.Close();
    reader.Stream.reset();
    reader.Format.reset();
    reader.Channels = reader.SampleRate = reader.BytesPerSample = reader.FrameCount = reader.PcmBytes = 0;
    reader.Encoding = SampleEncoding::Integer;
    reader.ReadOffset = reader.DataOffset = reader.DataSize = reader.NextFrame = reader.SkipBytes = 0;
    reader.Destination = WAVEFORMATEX{};
}

int32_t WaveSeekFrame(WaveReader& reader, uint32_t frame) {
    if (!reader.File.IsOpen())
        return -1;
    if (reader.Stream)
        return SeekConverted(reader, frame);
    uint64_t offset = uint64_t{frame} * FrameBytes(reader);
    // An offset equal to DataSize is accepted as the end of the data, where a read returns 0.
    if (offset > reader.DataSize)
        return -1;
    reader.ReadOffset = reader.DataOffset + static_cast<uint32_t>(offset);
    return reader.File.Seek(static_cast<int32_t>(reader.ReadOffset), SeekOrigin::Begin) < 0 ? -1 : 0;
}

// Takes a count of frames but returns a count of bytes; callers divide by the frame size.
uint32_t WaveReadFrames(WaveReader& reader, void* destination, uint32_t frames) {
    if (!reader.File.IsOpen() || !destination)
        return 0;
    auto* bytes = static_cast<uint8_t*>(destination);
    return reader.Stream ? ReadConverted(reader, bytes, frames) : ReadDirect(reader, bytes, frames);
}

uint32_t WaveReadBlock16(WaveReader& reader, int16_t* block, uint32_t firstFrame, uint32_t channels,
                         uint32_t blockBytes) {
    if (!block)
        return firstFrame;
    // The block is zeroed before anything can fail, so samples that are not delivered are silence.
    std::fill(block, block + blockBytes / 2, int16_t{0});
    if (channels == 0 || channels != reader.Channels || WaveSeekFrame(reader, firstFrame) != 0)
        return firstFrame;
    // A block of 4096 bytes with 2 channels holds 1024 frames.
    uint32_t frames = blockBytes / 2 / channels;
    auto raw = AllocateBuffer<uint8_t>(uint64_t{frames} * FrameBytes(reader));
    if (!raw)
        return firstFrame;
    uint32_t stored = WaveReadFrames(reader, raw.get(), frames) / FrameBytes(reader);
    for (uint32_t i = 0; i < stored * channels; ++i)
        block[i] = WaveSampleTo16(WaveSampleValue(reader, raw.get(), i));
    // This is the frame to ask for next; getting firstFrame back means that nothing was read.
    return firstFrame + stored;
}

int32_t LoadWaveImpulse(const char* path, float* left, float* right, uint32_t count, uint32_t channelIndex) {
    WaveReader reader;
    if (!left || WaveOpen(path, reader) != 0)
        return -1;
    // When right is given it takes channel 1, whatever channelIndex selects for left, so the file
    // needs two channels.
    if (channelIndex >= reader.Channels || (right && reader.Channels < 2))
        return -1;
    // The whole file is read even when count is smaller; the frames are cut to count afterwards.
    auto samples = AllocateBuffer<uint8_t>(reader.PcmBytes);
    if (!samples)
        return -18;
    uint32_t delivered = WaveReadFrames(reader, samples.get(), reader.FrameCount);
    if (delivered == 0)
        return -12;
    uint32_t frames = std::min(delivered / FrameBytes(reader), count);
    for (uint32_t b = 0; b < frames; ++b) {
        left[b] = WaveSampleValue(reader, samples.get(), b * reader.Channels + channelIndex);
        if (right)
            right[b] = WaveSampleValue(reader, samples.get(), b * reader.Channels + 1);
    }
    return static_cast<int32_t>(frames);
}

int32_t WaveWrite16(const char* path, const float* left, const float* right, uint32_t frames, uint32_t sampleRate,
                    uint32_t channels) {
    if (!path || !left || (channels != 1 && channels != 2) || (channels == 2 && !right))
        return -1;
    uint32_t blockAlign = channels * 2;
    uint64_t dataBytes = uint64_t{frames} * blockAlign;
    // The 36 bytes are the form type (4), the "fmt " header and body (8 + 16) and the data header
    // (8). With 16-bit samples the data size is even, so no pad byte is needed.
    if (dataBytes + 36 > INT32_MAX || uint64_t{sampleRate} * blockAlign > UINT32_MAX)
        return -1;
    ByteFile file;
    if (!file.Open(path, ByteFileMode::Create))
        return -1;
    uint8_t format[16];
    StoreWaveFormatHead(format, WAVE_FORMAT_PCM, static_cast<uint16_t>(channels), sampleRate, 16);
    // The sizes are known beforehand, so the headers are final when written. The first failure
    // stops the chain and also keeps the loop below from running.
    bool ok = RiffWriteFormHeader(file, kWaveForm, static_cast<uint32_t>(36 + dataBytes)) == kRiffOk &&
              RiffWriteChunkHeader(file, kFmtId, sizeof format) == kRiffOk && file.Write(format, sizeof format) &&
              RiffWriteChunkHeader(file, kDataId, static_cast<uint32_t>(dataBytes)) == kRiffOk;
    // Room for 1024 stereo frames of 4 bytes; a mono block fills half of it.
    uint8_t block[kWriteBlockFrames * 4];
    for (uint32_t first = 0; ok && first < frames; first += kWriteBlockFrames) {
        uint32_t count = std::min(kWriteBlockFrames, frames - first);
        uint8_t* at = block;
        for (uint32_t i = first; i < first + count; ++i) {
            Store16(at, static_cast<uint16_t>(WaveSampleTo16(left[i])));
            at += 2;
            if (channels == 2) {
                Store16(at, static_cast<uint16_t>(WaveSampleTo16(right[i])));
                at += 2;
            }
        }
        ok = file.Write(block, count * blockAlign);
    }
    file.Close();
    // The file is closed before it is removed, so that a failed write leaves no partial file
    // behind.
    if (!ok) {
        ByteFile::Remove(path);
        return -1;
    }
    return 0;
}

// Returns a sample on the 16-bit scale, about -32768 to 32767, whatever the stored width. The
// index counts single samples, so channel c of frame n is at n * Channels + c.
float WaveSampleValue(const WaveReader& reader, const uint8_t* samples, uint32_t index) {
    const uint8_t* p = samples + size_t{index} * reader.BytesPerSample;
    if (reader.Encoding == SampleEncoding::Float) {
        double value = 0;
        if (reader.BytesPerSample == 4) {
            float f;
            std::memcpy(&f, p, 4);
            value = f;
        } else if (reader.BytesPerSample == 8) {
            std::memcpy(&value, p, 8);
        }
        // Full scale 1.0 becomes 32768; values beyond it are kept here and limited only in
        // WaveSampleTo16. NaN and infinity become 0.
        return std::isfinite(value) ? static_cast<float>(value * 32768.0) : 0.0f;
    }
    switch (reader.BytesPerSample) {
    case 1:
        // 8-bit samples are unsigned with their middle at 128: 0 gives -32768 and 255 gives 32512.
        return static_cast<float>((p[0] - 128) * 256);
    case 2:
        return static_cast<float>(static_cast<int16_t>(Load16(p)));
    case 3:
        // The 24-bit value moved to the top of an int32 is value * 256.
        return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) /
                                  65536.0);
    case 4:
        // Dividing by 65536 keeps the low 16 bits as a fraction: 0x40000000 gives 16384.
        return static_cast<float>(static_cast<int32_t>(Load32(p)) / 65536.0);
    default:
        return 0.0f;
    }
}

int16_t WaveSampleTo16(float value) {
    double v = value;
    // Halves are rounded away from zero, 2.5 to 3 and -2.5 to -3, and the range is checked before
    // the cast, which could not hold a larger value. NaN fails both comparisons.
    if (v >= 0)
        return v + 0.5 > 32767 ? int16_t{32767} : static_cast<int16_t>(v + 0.5);
    if (v < 0)
        return v - 0.5 < -32768 ? int16_t{-32768} : static_cast<int16_t>(v - 0.5);
    return 0;  // NaN
}
