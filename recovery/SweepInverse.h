// The test sweep's regularised inverse filter in the frequency domain:
// conj(X) / (|X|^2 + lambda), with lambda negligible inside the sweep's band
// and as large as the band's mean power outside it, where the recording
// holds only noise; optionally times the magnitude of a high-pass, so that
// the recovered impulse is filtered with zero phase. One transform size
// serves every channel.
#pragma once

#include <cstdint>
#include <vector>

struct FftContext;

class SweepInverse {
public:
    // Transforms the sweep (count samples) at size n (a power of two the
    // context serves, at least count) and builds the inverse for a band of
    // lowHz..highHz at sampleRate; lowCutHz > 0 adds the magnitude of a
    // fourth-order Butterworth high-pass at lowCutHz. Throws std::bad_alloc
    // when memory is short.
    SweepInverse(FftContext* context, const float* sweep, uint32_t count, uint32_t n, uint32_t sampleRate, double lowHz,
                 double highHz, double lowCutHz);

    // In place on n floats: a recorded stretch that starts where the sweep
    // starts in it becomes the impulse response (linear as long as the
    // stretch holds at most n - count samples). False when the transform failed.
    bool Apply(float* buffer) const;

private:
    FftContext* context_;
    uint32_t n_;
    std::vector<float> inverse_;  // packed spectrum, already scaled for the inverse transform
};
