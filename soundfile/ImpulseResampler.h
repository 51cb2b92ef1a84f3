// Stretches or shrinks an impulse in place to a new length with a 9-tap
// windowed-sinc interpolator read from a linearly interpolated kernel table.
#pragma once

// Receives the progress of a long resampling. Step is called with a
// percentage before the first output and then before every 2001st output;
// returning false cancels the operation.
struct ResampleProgress {
    virtual bool Step(int percent) = 0;

protected:
    ~ResampleProgress() = default;
};

enum ResampleResult : int {
    ResampleDone = 0,       // resampled, or n == count (nothing changed)
    ResampleCancelled = 1,  // cancelled through the progress, or no memory for the kernel table
    ResampleFailed = -1,    // bad arguments; nothing changed
};

// Resamples the first `count` samples of `left` (and of `right` when not null)
// to `n` samples, in place. Each buffer must hold max(count, n) floats. When
// shrinking, entries n..count-1 are set to 0. `progress` may be null.
// A cancel leaves the buffers partly rewritten.
int ResampleImpulse(ResampleProgress* progress, float* left, float* right, int count, int n);
