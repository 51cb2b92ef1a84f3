// One stereo impulse resampled in each direction: the time per call,
// the kernel table's construction included.
#include "soundfile/ImpulseResampler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

static void BM_ResampleImpulse(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    // Both arrays must hold whichever is larger, input or output: 2177 floats for 1000 in and 2177
    // out, 88200 for 88200 in and 44100 out.
    const int size = std::max(count, n);
    std::vector<float> source(size);
    for (int i = 0; i < count; ++i)
        source[i] = static_cast<float>(30000.0 * std::exp(-i / 8000.0) * std::sin(0.3 * i));
    std::vector<float> left(size), right(size);
    for (auto _ : state) {
        // The refill gives every round the same input, even if the call overwrites its arrays, and
        // the pause keeps the copying out of the reported time.
        state.PauseTiming();
        std::copy(source.begin(), source.end(), left.begin());
        std::copy(source.begin(), source.end(), right.begin());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ResampleImpulse(nullptr, left.data(), right.data(), count, n));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResampleImpulse)->Args({1000, 2177})->Args({88200, 44100})->Unit(benchmark::kMicrosecond);
