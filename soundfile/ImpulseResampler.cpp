#include "soundfile/ImpulseResampler.h"

#include "soundfile/BufferAllocation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kTaps = 9;
constexpr int kHalfWidth = 4;
constexpr int kKernelSteps = 800;              // table entries per input sample
constexpr int kKernelLast = 5 * kKernelSteps;  // index of the entry at argument 5
constexpr int kKernelAllocated = kKernelLast + 3;
constexpr int kProgressInterval = 2001;
constexpr double kPi = 3.14159265356;  // the kernel's own constant, kept as designed

// sinc(a) times a four-term Blackman-Harris window that is 1 at a = 0 and
// reaches its end value at a = 5. The last two allocated entries stay 0.
std::unique_ptr<float[]> BuildKernel() {
    std::unique_ptr<float[]> table = AllocateBuffer<float>(kKernelAllocated);
    if (!table)
        return table;
    table[0] = 1.0f;
    for (int k = 1; k < kKernelLast; ++k) {
        const double a = static_cast<double>(k) / kKernelSteps;
        const double sinc = std::sin(kPi * a) / (kPi * a);
        const double c = std::cos(kPi + kPi * a / 5.0);
        const double c2 = 2.0 * c * c - 1.0;
        const double c3 = (4.0 * c * c - 3.0) * c;
        const double w = 0.35875 - 0.48829 * c + 0.14128 * c2 - 0.01168 * c3;
        table[k] = static_cast<float>(sinc * w);
    }
    table[kKernelLast] = table[kKernelLast - 1];
    return table;
}

// a is in [0, 5): the 9 taps sit within half-width 4 of an offset below 1.
double Kernel(const float* table, double a) {
    const double p = kKernelSteps * a;
    const int i = static_cast<int>(p);
    const double t0 = table[i];
    return t0 + (table[i + 1] - t0) * (p - i);
}

// The input samples around the current output, newest or earliest first
// depending on the direction. Each sample is stored twice, at j and j + 9,
// so that the 9 taps starting at any j are contiguous.
struct Ring {
    float Values[2 * kTaps] = {};

    void Put(int j, float v) {
        Values[j] = v;
        Values[j + kTaps] = v;
    }
};

class Resampler {
public:
    Resampler(const float* kernel, float* left, float* right, int count)
        : kernel_(kernel), buffers_{left, right}, channels_(right ? 2 : 1), count_(count) {}

    int Shrink(ResampleProgress* progress, int n);
    int Grow(ResampleProgress* progress, int n);

private:
    float Input(int ch, int index) const { return index >= 0 && index < count_ ? buffers_[ch][index] : 0.0f; }

    // Advances the ring position by one step backwards (wrapping 0 to 8) and
    // stores input sample e there.
    void Take(int& j, int e) {
        j = j == 0 ? kTaps - 1 : j - 1;
        for (int ch = 0; ch < channels_; ++ch)
            rings_[ch].Put(j, Input(ch, e));
    }

    // Output sample l from the taps at ring position j, with the kernel
    // centred u positions into the ring.
    void Emit(int j, double u, int l) {
        double w[kTaps];
        for (int m = 0; m < kTaps; ++m)
            w[m] = Kernel(kernel_, std::fabs(u - m));
        for (int ch = 0; ch < channels_; ++ch) {
            const float* r = rings_[ch].Values + j;
            double y = 0.0;
            for (int m = 0; m < kTaps; ++m)
                y += w[m] * r[m];
            buffers_[ch][l] = static_cast<float>(y);
        }
    }

    int Percent(long long done) const {
        if (count_ == 0)
            return 0;
        return static_cast<int>(std::clamp(done * 100 / count_, 0LL, 100LL));
    }

    const float* kernel_;
    float* buffers_[2];
    Ring rings_[2];
    int channels_;
    int count_;
};

// Outputs from first to last; output l lies at input position d * l. The
// ring runs ahead of l, so writing output l never overwrites an input still
// to be read.
int Resampler::Shrink(ResampleProgress* progress, int n) {
    const double d = n > 0 ? static_cast<double>(count_) / n : 0.0;
    for (int ch = 0; ch < channels_; ++ch)
        for (int m = 0; m <= kHalfWidth; ++m)
            rings_[ch].Put(m, Input(ch, kHalfWidth - m));
    int j = 0;           // ring position of the newest input sample
    int e = kHalfWidth;  // that sample's index
    double f = 0.0;      // whole input samples consumed
    for (int l = 0; l < n; ++l) {
        if (progress && l % kProgressInterval == 0 && !progress->Step(Percent(e)))
            return ResampleCancelled;
        const double t = d * l;
        const int c = static_cast<int>(t - f);
        if (c > 0) {
            f += c;
            for (int k = 0; k < c; ++k)
                Take(j, ++e);
        }
        Emit(j, kHalfWidth - (t - f), l);
    }
    for (int ch = 0; ch < channels_; ++ch)
        std::fill(buffers_[ch] + n, buffers_[ch] + count_, 0.0f);
    return ResampleDone;
}

// Outputs from last to first; output l lies at input position d * (l + 1) - 1,
// the last output on the last input sample. The ring runs behind l, so
// writing output l never overwrites an input still to be read.
int Resampler::Grow(ResampleProgress* progress, int n) {
    const double d = static_cast<double>(count_) / n;
    for (int ch = 0; ch < channels_; ++ch)
        for (int m = 0; m <= kHalfWidth; ++m)
            rings_[ch].Put(m, Input(ch, count_ - 1 - kHalfWidth + m));
    int j = 0;                        // ring position of the earliest input sample held
    int e = count_ - 1 - kHalfWidth;  // that sample's index
    double f = d * (n - 1);
    for (int l = n - 1; l >= 0; --l) {
        if (progress && (n - 1 - l) % kProgressInterval == 0 &&
            !progress->Step(Percent(count_ - static_cast<long long>(e))))
            return ResampleCancelled;
        const double t = d * l;
        const int c = static_cast<int>(f - t);
        if (c > 0) {
            f -= c;
            for (int k = 0; k < c; ++k)
                Take(j, --e);
        }
        Emit(j, kHalfWidth - (f - t), l);
    }
    return ResampleDone;
}

}  // namespace

int ResampleImpulse(ResampleProgress* progress, float* left, float* right, int count, int n) {
    if (!left || count < 0 || n < 0)
        return ResampleFailed;
    if (n == count)
        return ResampleDone;
    const std::unique_ptr<float[]> kernel = BuildKernel();
    if (!kernel)
        return ResampleCancelled;
    Resampler resampler(kernel.get(), left, right, count);
    return n < count ? resampler.Shrink(progress, n) : resampler.Grow(progress, n);
}
