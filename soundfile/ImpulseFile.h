// Impulse sources: the impulse file (RIFF form "WVIP", extension .wvi) in its
// embedded and reference variants, and plain WAVE files.
//
// Results follow the file-side convention: a count (or 0/1) for success,
// -1 general failure, -12 short read, -17 write failure, -18 out of memory.
// Every function opens and closes its own files.
#pragma once

#include <cstdint>

// The 36-byte impulse description: the head of an impulse file's "fmt " chunk,
// and the in-memory description of any impulse source (RecordSize 0 for a WAVE
// file).
struct ImpulseInfo {
    uint32_t RecordSize;      // 36 in files; readers skip RecordSize - 36 further bytes
    uint32_t Version;         // ImpulseInfoVersion
    uint32_t Channels;        // 1 or 2
    uint32_t BytesPerSample;  // 2 in every file written here
    uint32_t DataBytes;       // frames * Channels * BytesPerSample
    uint32_t SampleRate;      // frames per second
    uint8_t Reserved[12];     // written as zeros
};
static_assert(sizeof(ImpulseInfo) == 36, "ImpulseInfo is a 36-byte stored record");

constexpr uint32_t ImpulseInfoVersion = 100;

// Bytes of sample data scrambled as one unit in an embedded impulse file.
constexpr uint32_t kImpulseBlockBytes = 8192;

enum class ImpulseFileKind { Neither, ImpulseFile, WaveFile };

enum class ScrambleDirection { Write, Read };

// Form "WVIP" -> ImpulseFile, "WAVE" -> WaveFile; anything else, or a file
// that cannot be opened or is not RIFF -> Neither.
ImpulseFileKind GetImpulseFileKind(const char* path);

// Fills *info (cleared first) for an impulse file or a WAVE file; 1 on
// success, 0 on failure.
int GetImpulseInfo(const char* path, ImpulseInfo* info);

// Loads up to count frames on the 16-bit scale: sample `channelIndex` of each
// frame into left, the other sample of a two-channel frame into right (when
// right is given). Returns the frames stored, -1, -12 or -18.
int32_t LoadImpulse(const char* path, float* left, float* right, uint32_t count, uint32_t channelIndex);

// Writes an embedded impulse file from a WAVE file, with the source's summary.
// Returns 0, or a negative code; a destination that this call created is then
// removed (one it never created, because the source could not be opened, is
// left alone).
int PackageImpulse(const char* sourceWavePath, const char* destinationPath);

// The file whose summary describes the impulse at path: path itself for a
// WAVE file or an embedded impulse file (*isSelf = 1), the named WAVE file for
// a reference impulse file (*isSelf = 0). outPath is cut to capacity - 1
// characters. Returns the length of outPath, 0 with an empty outPath when the
// file cannot be opened, or -1 for an unreadable RIFF file or a missing
// "fmt " chunk.
int ResolveImpulseSource(const char* path, char* outPath, uint32_t capacity, int* isSelf);

// The unscrambled 16-bit sample bytes of an embedded impulse file, at most
// length bytes; 0 for a reference impulse file or on failure.
uint32_t ReadImpulseData16(const char* path, void* buffer, uint32_t length);

// Scrambles (Write) or unscrambles (Read) one block in place.
void ScrambleImpulseData(uint8_t* buffer, uint32_t length, ScrambleDirection direction);
