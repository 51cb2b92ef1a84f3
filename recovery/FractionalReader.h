// Reads a sampled signal at fractional positions through a Kaiser-windowed
// sinc of 96 taps, taken from a table of kernel phases with linear
// interpolation between them. Flat to 0.47 of the rate, so the recovery can
// move a recording along a slightly different clock without touching the
// test tone's band.
#pragma once

#include <cstdint>
#include <vector>

class FractionalReader {
public:
    // Builds the kernel table; throws std::bad_alloc when memory is short.
    FractionalReader();

    // The band-limited value of x (count samples, zero outside) at position.
    float At(const float* x, uint32_t count, double position) const;

    // out[i] = At(origin + (first + i) * step) for i in 0..frames-1.
    void Resample(const float* x, uint32_t count, double origin, double step, int64_t first, float* out,
                  uint32_t frames) const;

private:
    std::vector<float> table_;  // (Phases + 1) rows of 2 * HalfWidth taps
};
