// Real-time factor of the engine (seconds of audio per CPU second, all threads)
// for a 2-second stereo impulse on a stereo 44.1 kHz stream, float and
// 16-bit, qualities 1 to 5, dry on and off; beside it the same algorithm at
// quality 5 written with FFTW (B positions per block, one FFT round trip of
// N = 2B per block and channel, the same mixing), and the engine's memory.
#include "engine/ConvoEngine.h"
#include "soundfile/WaveFormat.h"
#include "soundfile/WaveReader.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sys/resource.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kImpulseLength = 2 * kRate;
constexpr uint32_t kChunkFrames = 4410;  // 100 ms per media sample
// Comes to 44100 frames, exactly one second of stream at kRate, so the real-time factor is simply
// iterations per CPU second.
constexpr uint32_t kFramesPerIteration = 10 * kChunkFrames;

// The envelope falls from 1 to about exp(-6) = 0.0025, so peaks near 20000 end near 50. Rounding
// gives whole numbers within 16-bit range, so the file the engine loads and the arrays the FFTW
// reference reads can hold the same impulse. The fixed seed makes runs comparable.
std::vector<float> Decaying(uint32_t frames, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-20000.0f, 20000.0f);
    std::vector<float> h(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        h[i] = std::round(dist(gen) * std::exp(-6.0f * float(i) / float(frames)));
    }
    return h;
}

struct Impulse {
    std::vector<float> left = Decaying(kImpulseLength, 1);
    std::vector<float> right = Decaying(kImpulseLength, 2);
    std::string path;

    // left and right are filled by their member initialisers before this body writes them out.
    Impulse() {
        path = (std::filesystem::temp_directory_path() / "kv_engine_bench_hall.wav").string();
        WaveWrite16(path.c_str(), left.data(), right.data(), kImpulseLength, kRate, 2);
    }
    ~Impulse() { std::remove(path.c_str()); }
};

// Built on the first call and kept until the process exits, so the file is there for each Rig, and
// the destructor then removes it.
const Impulse& HallImpulse() {
    static const Impulse impulse;
    return impulse;
}

template <typename Sample>
std::vector<Sample> Noise(size_t samples) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<Sample> x(samples);
    for (Sample& v : x) {
        // A two-byte sample type means 16-bit PCM and gets whole-number amplitudes up to 8000;
        // float gets up to 0.5.
        v = static_cast<Sample>(dist(gen) * (sizeof(Sample) == 2 ? 8000.0f : 0.5f));
    }
    return x;
}

struct Rig {
    // Declared before the engine, which is given its address: members are built in this order and
    // destroyed in reverse, so the owner outlives the engine.
    StandaloneOwner outer;
    ConvoEngine engine{&outer};

    Rig(int quality, bool dry, bool pcm16) {
        engine.SetParams(&kBuiltInPresets[0].Params);
        engine.SetImpulseFile(HallImpulse().path.c_str());
        engine.SetQuality(quality);
        engine.SetDryLevel(dry ? 0 : -800);
        WAVEFORMATEX f = pcm16 ? MakeWaveFormat(WAVE_FORMAT_PCM, 2, kRate, 16)
                               : MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32);
        engine.StartEngine(&f, &f);
    }
};

// kIsRate divides the audio seconds by the measured time: 10 iterations in 0.05 CPU seconds give
// 200.
void SetRealTimeFactor(benchmark::State& state) {
    state.counters["rtf"] =
        benchmark::Counter(double(state.iterations()) * kFramesPerIteration / kRate, benchmark::Counter::kIsRate);
}

template <typename Sample>
void EngineRealTime(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const bool dry = state.range(1) != 0;
    Rig rig(quality, dry, sizeof(Sample) == 2);
    // Output room in frames for one call: two blocks plus the chunk. Each call writes from the
    // start of out again, so out never has to hold a whole iteration.
    const uint32_t room = 2 * rig.engine.Layout().BlockSize + kChunkFrames;
    const std::vector<Sample> in = Noise<Sample>(2 * size_t(kFramesPerIteration));
    std::vector<Sample> out(2 * size_t(room));
    for (auto _ : state) {
        for (uint32_t at = 0; at < kFramesPerIteration;) {
            // Both counts are passed by address and set afresh for each call; inFrames is read
            // back below to advance the input.
            uint32_t inFrames = kChunkFrames, outFrames = room;
            // Must be if constexpr: the two entry points take different sample pointers, so the
            // branch not chosen must be discarded in each instantiation.
            if constexpr (sizeof(Sample) == 2) {
                rig.engine.ProcessBlockPcm16(ProcessContinuous, in.data() + 2 * size_t(at), &inFrames, out.data(),
                                             &outFrames);
            } else {
                rig.engine.ProcessBlock(ProcessContinuous, in.data() + 2 * size_t(at), &inFrames, out.data(),
                                        &outFrames);
            }
            at += inFrames;
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTimeFactor(state);
}

// The quality-5 algorithm with FFTW: blocks of B positions, per block and
// channel one real transform of N = 2B and its inverse, overlap-add of
// B - 1 values, then the general mix (dry on) or plain copies (dry off).
class FftwReference {
public:
    explicit FftwReference(bool dry) : dry_(dry) {
        const Impulse& h = HallImpulse();
        uint32_t n = 1;
        // The smallest power of two holding 2L - 1 values: L = 88200 needs 176399, so N = 262144
        // and B = 131072. B is then at least L, and a block's convolution, B + L - 1 = 219271
        // values, fits in N without wrapping around.
        while (n < 2 * kImpulseLength - 1) {
            n <<= 1;
        }
        n_ = n;
        b_ = n / 2;
        // The larger of the two channels' root sums of squares scales both, which keeps their
        // balance: norms of 3 and 4 divide both channels by 4.
        double e = 0.0;
        for (const std::vector<float>* c : {&h.left, &h.right}) {
            double sum = 0.0;
            for (float v : *c) {
                sum += double(v) * v;
            }
            e = std::max(e, std::sqrt(sum));
        }
        // One allocation per channel: a second spectrum right behind the
        // first would start 8 bytes off the alignment the plans were made
        // for, which FFTW's SIMD codelets may not take.
        for (fftwf_complex*& s : spectrum_) {
            s = fftwf_alloc_complex(n_ / 2 + 1);
        }
        bins_ = fftwf_alloc_complex(n_ / 2 + 1);
        for (int c = 0; c < 2; ++c) {
            work_[c] = fftwf_alloc_real(n_);
            overlap_[c].assign(b_, 0.0f);
            dryBlock_[c].assign(b_, 0.0f);
        }
        // FFTW_MEASURE overwrites the arrays while planning, so the plans come before any data is
        // put into work_.
        forward_ = fftwf_plan_dft_r2c_1d(int(n_), work_[0], bins_, FFTW_MEASURE);
        inverse_ = fftwf_plan_dft_c2r_1d(int(n_), bins_, work_[0], FFTW_MEASURE);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& src = c == 0 ? h.left : h.right;
            std::fill(work_[c], work_[c] + n_, 0.0f);
            for (uint32_t i = 0; i < kImpulseLength; ++i) {
                // FFTW's forward and inverse transforms together multiply by N. Dividing the
                // impulse by it once here spares a scaling pass per block.
                work_[c][i] = static_cast<float>(src[i] / e / n_);
            }
            fftwf_execute_dft_r2c(forward_, work_[c], spectrum_[c]);
            std::fill(work_[c], work_[c] + n_, 0.0f);
        }
    }
    ~FftwReference() {
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(inverse_);
        for (fftwf_complex* s : spectrum_) {
            fftwf_free(s);
        }
        fftwf_free(bins_);
        for (float* w : work_) {
            fftwf_free(w);
        }
    }

    uint32_t BlockSize() const { return b_; }

    // Returns the frames written.
    uint32_t Process(const float* in, uint32_t frames, float* out) {
        uint32_t written = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            work_[0][pos_] = in[2 * f];
            work_[1][pos_] = in[2 * f + 1];
            // The inverse transform overwrites work_, so the dry signal needs its own copy for
            // Mix.
            if (dry_) {
                dryBlock_[0][pos_] = in[2 * f];
                dryBlock_[1][pos_] = in[2 * f + 1];
            }
            if (++pos_ == b_) {
                ConvolveBlock();
                written += Mix(out + 2 * size_t(written));
                pos_ = 0;
            }
        }
        return written;
    }

private:
    void ConvolveBlock() {
        for (int c = 0; c < 2; ++c) {
            float* w = work_[c];
            // The upper half still holds the previous block's tail and must be zero again, or it
            // would be convolved as input.
            std::fill(w + b_, w + n_, 0.0f);
            fftwf_execute_dft_r2c(forward_, w, bins_);
            const fftwf_complex* s = spectrum_[c];
            for (uint32_t k = 0; k <= n_ / 2; ++k) {
                // Both parts are computed before either is stored, since each needs the old bin:
                // (1 + 2i)(3 + 4i) gives -5 + 10i.
                const float re = bins_[k][0] * s[k][0] - bins_[k][1] * s[k][1];
                const float im = bins_[k][0] * s[k][1] + bins_[k][1] * s[k][0];
                bins_[k][0] = re;
                bins_[k][1] = im;
            }
            // The complex-to-real transform may destroy bins_, which is refilled for each channel;
            // the impulse spectra are never passed to it.
            fftwf_execute_dft_c2r(inverse_, bins_, w);
            float* o = overlap_[c].data();
            // Adds the tail kept from the previous block, then keeps this one's. With B = 4 and a
            // 4-value impulse the result has 7 values, so the tail is the 3 at indices 4 to 6.
            for (uint32_t i = 0; i + 1 < b_; ++i) {
                w[i] += o[i];
                o[i] = w[b_ + i];
            }
        }
    }

    uint32_t Mix(float* out) {
        const float* wl = work_[0];
        const float* wr = work_[1];
        if (!dry_) {
            for (uint32_t p = 0; p < b_; ++p) {
                out[2 * p] = wl[p];
                out[2 * p + 1] = wr[p];
            }
            return b_;
        }
        // With c at 0 the cross terms add nothing to the sound but stay in the arithmetic: wet 0.2
        // and dry 0.5 give 0.7.
        const float c = 0.0f, g = 1.0f;
        for (uint32_t p = 0; p < b_; ++p) {
            out[2 * p] = (wl[p] + c * wr[p]) + g * dryBlock_[0][p];
            out[2 * p + 1] = (wr[p] + c * wl[p]) + g * dryBlock_[1][p];
        }
        return b_;
    }

    bool dry_;
    uint32_t n_ = 0, b_ = 0, pos_ = 0;
    fftwf_complex* spectrum_[2] = {nullptr, nullptr};
    fftwf_complex* bins_ = nullptr;
    float* work_[2] = {nullptr, nullptr};
    std::vector<float> overlap_[2];
    std::vector<float> dryBlock_[2];
    fftwf_plan forward_ = nullptr;
    fftwf_plan inverse_ = nullptr;
};

void FftwReferenceRealTime(benchmark::State& state) {
    // Planning and the impulse's transform happen here, outside the timed loop. A block spans
    // almost three iterations, so its cost is spread over them.
    FftwReference reference(state.range(0) != 0);
    const std::vector<float> in = Noise<float>(2 * size_t(kFramesPerIteration));
    std::vector<float> out(2 * size_t(reference.BlockSize() + kChunkFrames));
    for (auto _ : state) {
        for (uint32_t at = 0; at < kFramesPerIteration; at += kChunkFrames) {
            reference.Process(in.data() + 2 * size_t(at), kChunkFrames, out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTimeFactor(state);
}

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
// freed.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Registered first, while the process has not yet held a quality-5 engine:
// the growth of the peak resident size against the engine's buffer table.
void EngineMemoryAtQuality5(benchmark::State& state) {
    // Builds the shared impulse before the first reading, so that its memory is not counted as the
    // engine's growth.
    HallImpulse();
    const long before = PeakKilobytes();
    size_t buffers = 0;
    for (auto _ : state) {
        Rig rig(5, state.range(0) != 0, false);
        const std::vector<float> in = Noise<float>(2 * size_t(kChunkFrames));
        std::vector<float> out(2 * size_t(kChunkFrames));
        uint32_t inFrames = kChunkFrames, outFrames = kChunkFrames;
        rig.engine.ProcessBlock(ProcessContinuous, in.data(), &inFrames, out.data(), &outFrames);
        buffers = rig.engine.BufferBytes();
    }
    state.counters["buffer_MB"] = double(buffers) / 1e6;
    // The growth also takes in what else the loop allocates, such as the two sample vectors of
    // 35280 bytes each.
    state.counters["peak_growth_MB"] = double(PeakKilobytes() - before) * 1024 / 1e6;
}

}  // namespace

// A single iteration, because a second engine could reuse freed memory and would hardly raise the
// peak.
BENCHMARK(EngineMemoryAtQuality5)->ArgName("dry")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
// The reference does its work on the calling thread, so the default CPU clock already covers it.
BENCHMARK(FftwReferenceRealTime)->ArgName("dry")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The CPU time of every thread: a stereo stream also runs on the engine's worker.
BENCHMARK_TEMPLATE(EngineRealTime, float)
    ->ArgNames({"quality", "dry"})
    ->ArgsProduct({{5, 4, 3, 2, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EngineRealTime, int16_t)
    ->ArgNames({"quality", "dry"})
    ->ArgsProduct({{5, 4, 3, 2, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
