// Constants of the sample scrambling used by embedded impulse files. They are
// part of the file format: files written with other values read as noise, so
// they never change.
#pragma once

#include <cstdint>

constexpr uint32_t kImpulseKeyBytes = 40;
constexpr uint32_t kImpulseGroupBytes = 32;
constexpr uint32_t kImpulseSwapCount = 13;

// 40 non-zero bytes, zero-terminated.
extern const uint8_t ImpulseKey[kImpulseKeyBytes + 1];

// Byte offsets within a 32-byte group: entry j of the front table is exchanged
// with entry j of the back table. Each table's entries are distinct.
extern const uint8_t kImpulseFrontOffsets[kImpulseSwapCount];
extern const uint8_t kImpulseBackOffsets[kImpulseSwapCount];
