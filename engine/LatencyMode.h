// How much of the stream the engine holds back before its output: block mode
// convolves whole blocks of the impulse's length in one transform each, the
// most efficient and the default for rendering files; low latency holds one
// 64-frame partition; zero latency adds none. Every mode gives the same
// output frames, aligned with the input.
#pragma once

#include <cstdint>

enum LatencyMode : int32_t {
    LatencyBlock = 0,
    LatencyLow = 1,
    LatencyZero = 2,
};

// The frames of the low-latency mode's partition, at every processing rate.
constexpr uint32_t kLowLatencyFrames = 64;

inline bool ValidLatencyMode(int32_t mode) { return mode >= LatencyBlock && mode <= LatencyZero; }
