/*
 * Turns a block of impulse bytes into its scrambled form and back, in place, by swapping bytes
 * between its two ends and XORing it with a repeating key. Each step undoes itself, so reading
 * runs them in the reverse order of writing. The swap positions depend on the length and the key
 * restarts with each call, so a block must be read back with the length it was written with.
 */
#include "soundfile/ImpulseScramble.h"

#include <utility>

#include "soundfile/ImpulseFile.h"

const uint8_t ImpulseKey[kImpulseKeyBytes + 1] = {0xB8, 0xE5, 0x59, 0xAA, 0xD9, 0x01, 0x5A, 0x63, 0x99, 0xED, 0x81,
                                                  0x7F, 0x10, 0x6C, 0x5B, 0x46, 0xBE, 0x63, 0x38, 0xEB, 0xAF, 0xC7,
                                                  0x18, 0x1F, 0x3B, 0x12, 0xCB, 0xA9, 0x1D, 0x6C, 0xCB, 0xA0, 0xFD,
                                                  0x3B, 0xD6, 0x37, 0x6E, 0x7E, 0xC4, 0x8F, 0x00};

const uint8_t kImpulseFrontOffsets[kImpulseSwapCount] = {10, 30, 11, 25, 26, 6, 2, 17, 21, 9, 5, 18, 16};
const uint8_t kImpulseBackOffsets[kImpulseSwapCount] = {0, 1, 15, 19, 25, 14, 16, 23, 11, 10, 9, 7, 18};

namespace {

void ApplyKey(uint8_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        b[i] ^= ImpulseKey[i % kImpulseKeyBytes];
}

// Exchanges byte groups from the front with groups from the back. Front and
// back groups never overlap, so applying it twice restores the block.
void SwapGroups(uint8_t* b, uint32_t n) {
    // For these lengths the unsigned start of hi would wrap below zero.
    if (n <= kImpulseGroupBytes)
        return;
    uint32_t lo = 0;
    // With n = 100, hi starts at 67, so the first swap is b[10] with b[67]; the next hi, 35, is
    // not above 50 and the loop ends.
    uint32_t hi = n - kImpulseGroupBytes - 1;
    while (hi > n / 2) {
        for (uint32_t j = 0; j < kImpulseSwapCount; ++j)
            std::swap(b[lo + kImpulseFrontOffsets[j]], b[hi + kImpulseBackOffsets[j]]);
        lo += kImpulseGroupBytes;
        hi -= kImpulseGroupBytes;
    }
}

}  // namespace

void ScrambleImpulseData(uint8_t* buffer, uint32_t length, ScrambleDirection direction) {
    if (direction == ScrambleDirection::Write) {
        SwapGroups(buffer, length);
        ApplyKey(buffer, length);
    } else {
        ApplyKey(buffer, length);
        SwapGroups(buffer, length);
    }
}
