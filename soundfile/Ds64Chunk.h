// The "ds64" chunk of an RF64 or BW64 file: the 64-bit RIFF size, data size
// and sample count that stand in for the 32-bit fields, which hold
// 0xFFFFFFFF, followed by a table of further chunk sizes (never written
// here; a reader needs only the first two sizes).
#pragma once

#include <cstdint>

// A body without a table: three 64-bit sizes and the table length.
constexpr uint32_t kDs64Bytes = 28;
// The leading bytes a reader needs: the RIFF size and the data size.
constexpr uint32_t kDs64SizesBytes = 16;
// The 32-bit size field of a chunk whose size the "ds64" chunk holds.
constexpr uint32_t kDs64SizeStandIn = 0xFFFFFFFF;

struct Ds64Sizes {
    uint64_t RiffSize = 0;
    uint64_t DataSize = 0;
};

// The sizes at the start of a body (kDs64SizesBytes bytes).
Ds64Sizes ParseDs64Sizes(const uint8_t* body);

// Writes the three sizes of a body; the table length after them is left as
// it is (0 in a zeroed body).
void StoreDs64(uint8_t* body, uint64_t riffSize, uint64_t dataSize, uint64_t frames);
