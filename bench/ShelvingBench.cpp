// Both shelves on, stereo, in blocks of the engine's sizes: time per sample.
#include "engine/ShelvingFilters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

static void BM_RunShelvesBoth(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    ShelfSettings settings{1, 120, 60, 1, 6000, -45};
    ShelvingFilters shelves;
    DesignShelves(shelves, settings, 44100);
    std::vector<float> source(block);
    for (int i = 0; i < block; ++i)
        source[i] = static_cast<float>(1000.0 * std::sin(0.01 * i));
    std::vector<float> left(block), right(block);
    // Each round filters a fresh copy (a few percent of the time) so that the
    // levels stay those of a real signal.
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), left.begin());
        std::copy(source.begin(), source.end(), right.begin());
        RunShelves(shelves, left.data(), channels == 2 ? right.data() : nullptr, block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // Items are samples (frames x channels), so the report gives time per sample.
    state.SetItemsProcessed(state.iterations() * block * channels);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(block) * channels,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunShelvesBoth)->Args({4096, 1})->Args({4096, 2})->Args({65536, 2});
