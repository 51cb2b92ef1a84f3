/*
 * Converts the leading 64-bit sizes of a body, stored low word first at offsets 0, 8 and 16.
 */
#include "soundfile/Ds64Chunk.h"

#include "soundfile/LittleEndian.h"

namespace {

// The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
uint64_t Load64(const uint8_t* p) { return Load32(p) | uint64_t{Load32(p + 4)} << 32; }

void Store64(uint8_t* p, uint64_t v) {
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace

Ds64Sizes ParseDs64Sizes(const uint8_t* body) {
    Ds64Sizes sizes;
    sizes.RiffSize = Load64(body);
    sizes.DataSize = Load64(body + 8);
    return sizes;
}

void StoreDs64(uint8_t* body, uint64_t riffSize, uint64_t dataSize, uint64_t frames) {
    Store64(body, riffSize);
    Store64(body + 8, dataSize);
    Store64(body + 16, frames);
}
