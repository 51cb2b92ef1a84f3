// The partitions of a low-latency convolution: a head of uniform partitions
// the size of the latency, then levels of longer partitions, each level of
// size S starting at impulse position 2S, so that a level's block may take
// S positions of time to convolve before its first output is due.
#pragma once

#include <cstdint>

struct PartitionLevel {
    uint32_t Size = 0;    // S, positions of each partition
    uint32_t Offset = 0;  // the impulse position of the first partition
    uint32_t Count = 0;   // partitions
};

struct PartitionPlan {
    static constexpr uint32_t kMaxLevels = 8;
    // Longer partitions save little more work and make each block's
    // convolution one long task.
    static constexpr uint32_t kMaxSize = 32768;
    PartitionLevel Levels[kMaxLevels];
    uint32_t Count = 0;
};

// The levels covering impulse positions [first, length): head partitions of
// `head` positions up to 16 x head, then levels of 8 x head and each next
// one 4 x longer, each up to twice the next one's size, the last reaching
// the end. head a power of two from 16; first 0 or head. No levels when the
// impulse ends at first.
PartitionPlan PlanPartitions(uint32_t length, uint32_t head, uint32_t first);
