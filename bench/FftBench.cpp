// The FFT beside FFTW's single-precision real plans (FFTW_MEASURE, one
// thread) at the engine's sizes: a forward and inverse round trip, and a fast
// convolution (forward, spectrum product, inverse). "per_sample" is the time
// per real sample of one round trip or convolution.
#include "engine/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kSizes[] = {10, 14, 18};

std::vector<float> Noise(uint32_t n, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) {
        v = uniform(generator);
    }
    return x;
}

// A packed spectrum of unit magnitude and random phase: convolving with it
// keeps the signal's energy, so repeated convolutions neither die away into
// denormals nor overflow.
std::vector<float> AllPassSpectrum(uint32_t n) {
    std::mt19937 generator(4);
    std::uniform_real_distribution<float> phase(-3.14159265f, 3.14159265f);
    std::vector<float> spectrum(n);
    spectrum[0] = 1.0f;
    spectrum[1] = -1.0f;
    for (uint32_t k = 1; k < n / 2; ++k) {
        const float angle = phase(generator);
        spectrum[2 * k] = std::cos(angle);
        spectrum[2 * k + 1] = std::sin(angle);
    }
    return spectrum;
}

void Report(benchmark::State& state, uint32_t n) {
    state.counters["per_sample"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int MultiplyBySpectrum(FftContext*, float* buffer, uint32_t n, void* data) {
    MultiplyPackedSpectra(buffer, static_cast<const float*>(data), n);
    return 1;
}

void KorventaRoundTrip(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    FftContext* context = FftCreateContext(0, n, nullptr);
    std::vector<float> buffer = Noise(n, 1);
    for (auto _ : state) {
        RealFftForward(context, buffer.data(), n, 1.0f);
        RealFftInverse(context, buffer.data(), n, 1.0f);
        benchmark::DoNotOptimize(buffer.data());
    }
    FftFreeContext(context);
    Report(state, n);
}

void KorventaConvolve(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    FftContext* context = FftCreateContext(0, n, nullptr);
    std::vector<float> spectrum = AllPassSpectrum(n);
    std::vector<float> buffer = Noise(n, 3);
    for (auto _ : state) {
        FftConvolve(context, buffer.data(), n, 1.0f, 1.0f, MultiplyBySpectrum, spectrum.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    FftFreeContext(context);
    Report(state, n);
}

// As the engine convolves: the spectrum in bit-reversed order, a new block
// copied into the buffer's lower half each time (repeated convolutions of
// one block would grow or die away).
void KorventaConvolveBitReversed(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    FftContext* context = FftCreateContext(0, n, nullptr);
    std::vector<float> spectrum = AllPassSpectrum(n);
    PrepareConvolutionSpectrum(context, spectrum.data(), n);
    const std::vector<float> block = Noise(n / 2, 3);
    std::vector<float> buffer(n);
    for (auto _ : state) {
        std::copy(block.begin(), block.end(), buffer.begin());
        FftConvolveBitReversed(context, buffer.data(), n, 1.0f, 1.0f, spectrum.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    FftFreeContext(context);
    Report(state, n);
}

struct FftwPlans {
    explicit FftwPlans(uint32_t n)
        : Real(fftwf_alloc_real(n)),
          Spectrum(fftwf_alloc_complex(n / 2 + 1)),
          Forward(fftwf_plan_dft_r2c_1d(static_cast<int>(n), Real, Spectrum, FFTW_MEASURE)),
          Inverse(fftwf_plan_dft_c2r_1d(static_cast<int>(n), Spectrum, Real, FFTW_MEASURE)) {}
    ~FftwPlans() {
        fftwf_destroy_plan(Inverse);
        fftwf_destroy_plan(Forward);
        fftwf_free(Spectrum);
        fftwf_free(Real);
    }
    FftwPlans(const FftwPlans&) = delete;
    FftwPlans& operator=(const FftwPlans&) = delete;

    float* Real;
    fftwf_complex* Spectrum;
    fftwf_plan Forward;
    fftwf_plan Inverse;
};

void FftwRoundTrip(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    FftwPlans plans(n);
    const std::vector<float> x = Noise(n, 1);
    std::copy(x.begin(), x.end(), plans.Real);
    for (auto _ : state) {
        fftwf_execute(plans.Forward);
        fftwf_execute(plans.Inverse);
        benchmark::DoNotOptimize(plans.Real);
    }
    Report(state, n);
}

void FftwConvolve(benchmark::State& state) {
    const uint32_t n = 1u << state.range(0);
    FftwPlans plans(n);
    // The same all-pass spectrum in FFTW's layout, with the 1/n that its
    // unnormalised transforms leave out.
    const std::vector<float> packed = AllPassSpectrum(n);
    std::vector<float> spectrum(n + 2, 0.0f);
    spectrum[0] = packed[0] / n;
    spectrum[n] = packed[1] / n;
    for (uint32_t i = 2; i < n; ++i) {
        spectrum[i] = packed[i] / n;
    }
    const std::vector<float> x = Noise(n, 3);
    std::copy(x.begin(), x.end(), plans.Real);
    for (auto _ : state) {
        fftwf_execute(plans.Forward);
        float* z = reinterpret_cast<float*>(plans.Spectrum);
        for (uint32_t i = 0; i < n + 2; i += 2) {
            const float xr = z[i], xi = z[i + 1], sr = spectrum[i], si = spectrum[i + 1];
            z[i] = sr * xr - si * xi;
            z[i + 1] = sr * xi + si * xr;
        }
        fftwf_execute(plans.Inverse);
        benchmark::DoNotOptimize(plans.Real);
    }
    Report(state, n);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int bits : kSizes) {
        b->Arg(bits);
    }
}

}  // namespace

BENCHMARK(KorventaRoundTrip)->Apply(Sizes);
BENCHMARK(FftwRoundTrip)->Apply(Sizes);
BENCHMARK(KorventaConvolve)->Apply(Sizes);
BENCHMARK(KorventaConvolveBitReversed)->Apply(Sizes);
BENCHMARK(FftwConvolve)->Apply(Sizes);
