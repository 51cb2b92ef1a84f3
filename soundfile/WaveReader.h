// The WAVE reader: opens a WAVE file, describes the samples it delivers, reads
// frames (directly for PCM and float data, through the compression manager for
// every other format) and converts samples to the 16-bit scale; and the
// writer of 16-bit PCM WAVE files.
//
// Results follow the file-side convention: 0 or a count for success, -1
// general failure, -12 nothing read, -18 out of memory.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PlatformTypes.h"
#include "soundfile/Acm.h"
#include "soundfile/ByteFile.h"

// How one delivered sample is stored: a signed integer (unsigned for 8 bits)
// of BytesPerSample bytes, or an IEEE float of 4 or 8 bytes.
enum class SampleEncoding { Integer, Float };

// The state of one open WAVE file. Counts describe the delivered samples: for
// a compressed file they are those of the 16-bit PCM the converter produces.
struct WaveReader {
    uint32_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t BytesPerSample = 0;  // of one delivered sample; 2 for converted formats
    uint32_t FrameCount = 0;      // frames the whole file yields
    uint32_t PcmBytes = 0;        // FrameCount * Channels * BytesPerSample
    SampleEncoding Encoding = SampleEncoding::Integer;
    ByteFile File;
    uint32_t ReadOffset = 0;     // file offset of the next source byte
    uint32_t DataOffset = 0;     // file offset of the "data" body
    uint32_t DataSize = 0;       // source bytes of the "data" body held by the file
    AcmStreamPtr Stream;         // null for data read directly
    uint32_t NextFrame = 0;      // converted formats: the frame the next read delivers
    uint32_t SkipBytes = 0;      // converted PCM before NextFrame, dropped by the next read
    WAVEFORMATEX Destination{};  // the converter's 16-bit PCM format
    // The "fmt " body, at least 18 bytes, cbSize within it; from a
    // non-throwing allocation, as readers run inside COM calls.
    std::unique_ptr<uint8_t[]> Format;

    WaveReader() = default;
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;
};

// Opens path for reading and fills reader; 0, or -1 with everything released.
int32_t WaveOpen(const char* path, WaveReader& reader);
// Releases the file, the stream and the format; safe on a reader that never opened.
void WaveClose(WaveReader& reader);

// Positions the reader at a frame; -1 when the frame lies beyond the data or
// the converter cannot tell its source offset.
int32_t WaveSeekFrame(WaveReader& reader, uint32_t frame);

// Reads up to `frames` interleaved frames from the current position into
// destination (frames * Channels * BytesPerSample bytes) and returns the bytes
// delivered; fewer at the end of the data or on a failure.
uint32_t WaveReadFrames(WaveReader& reader, void* destination, uint32_t frames);

// Fills a block of blockBytes with 16-bit samples of frames from firstFrame on
// (channels must be the reader's), zero past the last frame read; returns
// firstFrame + the frames stored.
uint32_t WaveReadBlock16(WaveReader& reader, int16_t* block, uint32_t firstFrame, uint32_t channels,
                         uint32_t blockBytes);

// Loads up to count frames on the 16-bit scale: sample `channelIndex` of each
// frame into left and, when right is given (two-channel files only), sample 1
// into right. Returns the frames stored, -1 (open failure or bad arguments),
// -12 (nothing read) or -18 (out of memory).
int32_t LoadWaveImpulse(const char* path, float* left, float* right, uint32_t count, uint32_t channelIndex);

// Writes a 16-bit PCM WAVE file from one float channel (right ignored) or two.
// 0, or -1 with no file left behind.
int32_t WaveWrite16(const char* path, const float* left, const float* right, uint32_t frames, uint32_t sampleRate,
                    uint32_t channels);

// Sample `index` (frame * Channels + channel) of delivered data on the 16-bit
// scale: 8-bit (u - 128) * 256, 16-bit as is, 24-bit / 256, 32-bit / 65536,
// float * 32768; a non-finite float gives 0.
float WaveSampleValue(const WaveReader& reader, const uint8_t* samples, uint32_t index);

// A 16-bit-scale value rounded half away from zero and clamped to -32768..32767.
int16_t WaveSampleTo16(float value);
