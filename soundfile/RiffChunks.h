// RIFF chunk operations on an open ByteFile at its current position: headers,
// searches, bodies and the size bookkeeping of a file being written. There is
// no chunk tree and no buffering; every number in the file is little-endian.
#pragma once

#include <cstdint>

#include "soundfile/ByteFile.h"
#include "soundfile/FourCC.h"

// Result codes of the chunk layer (0 is success).
constexpr int32_t kRiffOk = 0;
constexpr int32_t kRiffNotRiff = -1;   // list search: not RIFF, or a short read
constexpr int32_t kRiffNoList = -2;    // list search: no LIST of that type
constexpr int32_t kRiffNotFound = -3;  // budget ran out before the chunk
constexpr int32_t kRiffWriteFailed = -4;
constexpr int32_t kRiffReadFailed = -5;
constexpr int32_t kRiffNoRiffId = -7;    // the file does not start with "RIFF"
constexpr int32_t kRiffBadSize = -8;     // a chunk size of 2^31 or more
constexpr int32_t kRiffEndOfFile = -12;  // unbounded search ran off the end
constexpr int32_t kRiffInfoWriteFailed = -17;

// The id and size of an 8-byte chunk header held in memory.
void RiffParseChunkHeader(const uint8_t* header, FourCC* id, uint32_t* size);

// Reads the 8-byte header at the current position; the position is after it
// whatever the result. -5 on a short read, -8 when the size has its top bit set.
int32_t RiffReadChunkHeader(ByteFile& file, FourCC* id, uint32_t* size);

// Reads "RIFF", its size and the form type at the current position.
// *remaining = RIFF size - 4 (the bytes of the chunks after the form type);
// a RIFF size of 2^31 or more, or beyond the end of the file, counts the
// bytes up to the end of the file. -7 unless the file has a "RIFF" header
// there (a short read included), -5 when the form type is short.
int32_t RiffReadFormHeader(ByteFile& file, int32_t* remaining, FourCC* formType);

// Finds the first chunk with the given id among those that follow, leaving the
// position at its body. With a budget (remaining not null) the walk stops with
// -3 once fewer than 8 bytes of it are left; the budget loses 8 per header read
// and the padded size of every body skipped (not of the body found). Header
// read failures are passed on (-5, -8).
int32_t RiffFindChunk(ByteFile& file, FourCC id, uint32_t* size, int32_t* remaining);

// The same search without a budget: -12 when a header cannot be read.
int32_t RiffSeekChunk(ByteFile& file, FourCC id, uint32_t* size);

// From the start of the file, finds the LIST chunk of the given list type and
// returns its content size (LIST size - 4) with the position just after the
// list type. -1 when the file is not RIFF or a list type cannot be read, -2
// when no such LIST exists.
int32_t RiffFindList(ByteFile& file, FourCC listType);

// A body size with its pad byte: bodies of odd size are followed by one.
constexpr uint32_t RiffPadded(uint32_t size) { return size + (size & 1); }

// Moves forward by a byte count that may exceed the int32 offset argument of
// Seek; false when that would move beyond the 32-bit offset range.
bool RiffSeekForward(ByteFile& file, uint32_t bytes);

// Moves past a body of the given size and its pad byte; returns the padded
// size, or -5 when that would move beyond the 32-bit offset range.
int32_t RiffSkipBody(ByteFile& file, uint32_t size);

// Reads a whole body in one transfer and moves past its pad byte; -5 when short.
int32_t RiffReadBody(ByteFile& file, void* buffer, uint32_t size);

// Writes "RIFF", size and form type; -4 when a write is short.
int32_t RiffWriteFormHeader(ByteFile& file, FourCC formType, uint32_t size);

// Writes an 8-byte chunk header; writeFailed (-4, or -17 for the INFO list
// writer) when the write is short.
int32_t RiffWriteChunkHeader(ByteFile& file, FourCC id, uint32_t size, int32_t writeFailed = kRiffWriteFailed);

// Adds delta to the RIFF size at offset 4; the position is kept in every case.
// -4 when the read or the write of the size is short.
int32_t RiffAddToFormSize(ByteFile& file, int32_t delta);

// A chunk whose size is known only once its body has been written:
// RiffBeginChunk writes the header with size 0 and notes where the size
// lies; the caller writes the body; RiffEndChunk adds the pad byte, writes the
// size, leaves the position after the chunk and adds its total to the RIFF size.
struct RiffChunkMark {
    int32_t SizeOffset = -1;  // file offset of the header's size field
};
// -4 (or writeFailed) when the header cannot be written.
int32_t RiffBeginChunk(ByteFile& file, FourCC id, RiffChunkMark* mark, int32_t writeFailed = kRiffWriteFailed);
// -4 (or writeFailed) when the pad byte, the size or the RIFF size cannot be written.
int32_t RiffEndChunk(ByteFile& file, const RiffChunkMark& mark, int32_t writeFailed = kRiffWriteFailed);

// One little-endian 32-bit number at the current position; false on a short transfer.
bool RiffRead32(ByteFile& file, uint32_t* value);
bool RiffWrite32(ByteFile& file, uint32_t value);
