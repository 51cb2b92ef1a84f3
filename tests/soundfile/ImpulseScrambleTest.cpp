#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "soundfile/ImpulseFile.h"
#include "soundfile/ImpulseScramble.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImpulseScramble, ConstantsMeetTheFormat) {
    for (uint32_t i = 0; i < kImpulseKeyBytes; ++i)
        EXPECT_NE(ImpulseKey[i], 0) << i;
    EXPECT_EQ(ImpulseKey[kImpulseKeyBytes], 0);
    for (const uint8_t* table : {kImpulseFrontOffsets, kImpulseBackOffsets}) {
        std::set<uint8_t> distinct(table, table + kImpulseSwapCount);
        EXPECT_EQ(distinct.size(), kImpulseSwapCount);
        EXPECT_LT(*distinct.rbegin(), kImpulseGroupBytes);
    }
}

TEST(ImpulseScramble, UnscramblingRestoresEveryLength) {
    for (uint32_t n : {0u, 1u, 31u, 32u, 33u, 66u, 67u, 99u, 100u, 1000u, 8191u, 8192u}) {
        Bytes original(n);
        for (uint32_t i = 0; i < n; ++i)
            original[i] = static_cast<uint8_t>(i * 37 + 11);
        Bytes b = original;
        ScrambleImpulseData(b.data(), n, ScrambleDirection::Write);
        if (n > 0) {
            EXPECT_NE(b, original) << n;
        }
        ScrambleImpulseData(b.data(), n, ScrambleDirection::Read);
        EXPECT_EQ(b, original) << n;
    }
}

// A block whose front half is 0x00 and back half 0xFF: after scrambling and
// undoing only the key, every 0xFF byte in the front half came there by an
// exchange, 13 per swap group.
TEST(ImpulseScramble, SwapGroupsPerBlockLength) {
    struct Case {
        uint32_t Length;
        uint32_t Groups;
    };
    for (Case c : {Case{16, 0}, Case{32, 0}, Case{33, 0}, Case{66, 0}, Case{67, 1}, Case{100, 1}, Case{8192, 127}}) {
        Bytes b(c.Length, 0x00);
        std::fill(b.begin() + c.Length / 2, b.end(), 0xFF);
        ScrambleImpulseData(b.data(), c.Length, ScrambleDirection::Write);
        for (uint32_t i = 0; i < c.Length; ++i)
            b[i] ^= ImpulseKey[i % kImpulseKeyBytes];
        const auto moved = std::count(b.begin(), b.begin() + c.Length / 2, 0xFF);
        EXPECT_EQ(moved, static_cast<long>(c.Groups * kImpulseSwapCount)) << c.Length;
        EXPECT_EQ(std::count(b.begin(), b.end(), 0xFF), static_cast<long>(c.Length - c.Length / 2)) << c.Length;
    }
}

// The scrambled form is part of the file format: stored impulse files must
// keep reading back the same way. In a 100-byte block one group is exchanged
// (front at 0, back at 67): bytes 2, 5 and 6 come from 83, 76 and 81.
TEST(ImpulseScramble, KnownBlockIsStable) {
    Bytes b(100);
    for (uint32_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i);
    ScrambleImpulseData(b.data(), 100, ScrambleDirection::Write);
    uint32_t hash = 2166136261u;
    for (uint8_t v : b)
        hash = (hash ^ v) * 16777619u;
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0xB8, 0xE4, 0x0A, 0xA9, 0xDD, 0x4D, 0x0B, 0x64}));
    EXPECT_EQ(hash, 1194259887u);
}

}  // namespace
