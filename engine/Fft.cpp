#include "engine/Fft.h"

#include "engine/FftClock.h"
#include "engine/FftKernels.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

const FftTwiddle TwiddleTable[FftTwiddleCount] = {
    {-2.0f, 0.0f},
    {-1.0f, 1.0f},
    {-0.292893231f, 0.707106769f},
    {-0.076120466f, 0.382683426f},
    {-0.0192147195f, 0.195090324f},
    {-0.00481527345f, 0.0980171412f},
    {-0.00120454375f, 0.0490676761f},
    {-0.00030118131f, 0.024541229f},
    {-7.52981578e-05f, 0.0122715384f},
    {-1.88247177e-05f, 0.00613588467f},
    {-4.70619034e-06f, 0.00306795677f},
    {-1.17654827e-06f, 0.00153398013f},
    {-2.94137124e-07f, 0.000766990299f},
    {-7.35342809e-08f, 0.000383495179f},
    {-1.83835702e-08f, 0.000191747604f},
    {-4.59589256e-09f, 9.58738019e-05f},
    {-1.14897314e-09f, 4.7936901e-05f},
    {-2.87243285e-10f, 2.39684505e-05f},
    {-7.18108212e-11f, 1.19842252e-05f},
    {-1.79527053e-11f, 5.99211262e-06f},
    {-4.48817632e-12f, 2.99605631e-06f},
    {-1.12204408e-12f, 1.49802815e-06f},
    {-2.8051102e-13f, 7.49014077e-07f},
    {-7.01277551e-14f, 3.74507039e-07f},
    {-1.75319388e-14f, 1.87253519e-07f},
    {-4.38298469e-15f, 9.36267597e-08f},
    {-1.09574617e-15f, 4.68133798e-08f},
    {-2.73936543e-16f, 2.34066899e-08f},
    {-6.84841358e-17f, 1.1703345e-08f},
    {-1.71210339e-17f, 5.85167248e-09f},
};

namespace {

constexpr uint32_t kInterval = 128;

// The passes whose blocks fit in this many points run block by block, all of
// them on one block while it is in the first-level cache, before the next.
constexpr uint32_t kCachePoints = 2048;

int Log2(uint32_t n) {
    int bits = 0;
    while (n > 1) {
        n >>= 1;
        ++bits;
    }
    return bits;
}

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool Serves(const FftContext* context, const float* buffer, uint32_t n) {
    return context && context->Rows && buffer && n >= 4 && IsPowerOfTwo(n) && n <= context->Size;
}

// Chosen once: the block convolution multiplies through it on every block.
const FftKernels& BestKernels() {
    static const FftKernels& best = [] {
        const FftKernels* avx2 = FftAvx2Kernels();
        return avx2 ? *avx2 : FftSse2Kernels();
    }();
    return best;
}

// Rows for every span up to size / 2 points. The longest row is rotated in
// double precision by the table's step evaluated in double; the shorter rows
// and the radix-4 rows are exact subsamples of it (w^m j beyond the half turn
// is the negated point a half turn back).
bool BuildRows(FftTwiddleRows& rows, uint32_t size) {
    const int top = Log2(size) - 1;
    size_t total = 0;
    for (int k = 0; k <= top; ++k) {
        total += size_t{2} << k;
    }
    for (int k = 2; (uint64_t{1} << k) < size / 4; k += 2) {
        total += size_t{6} << k;
    }
    rows.Storage = static_cast<float*>(::operator new[](total * sizeof(float), std::align_val_t{64}, std::nothrow));
    if (!rows.Storage) {
        return false;
    }
    float* radix2[32] = {};
    float* radix4[32] = {};
    float* next = rows.Storage;
    for (int k = 0; k <= top; ++k) {
        rows.Radix2[k] = radix2[k] = next;
        next += size_t{2} << k;
    }
    for (int k = 2; (uint64_t{1} << k) < size / 4; k += 2) {
        rows.Radix4[k] = radix4[k] = next;
        next += size_t{6} << k;
    }

    float* longest = radix2[top];
    const uint32_t span = 1u << top;
    const double theta = 3.14159265358979323846 / span;
    const double half = std::sin(theta / 2);
    const double stepCos = -2 * half * half;
    const double stepSin = std::sin(theta);
    double wr = 1;
    double wi = 0;
    for (uint32_t j = 0; j < span; ++j) {
        longest[2 * j] = static_cast<float>(wr);
        longest[2 * j + 1] = static_cast<float>(wi);
        const double r = wr + (wr * stepCos - wi * stepSin);
        wi = wi + (wr * stepSin + wi * stepCos);
        wr = r;
    }
    for (int k = 0; k < top; ++k) {
        float* row = radix2[k];
        for (uint32_t j = 0; j < (1u << k); ++j) {
            row[2 * j] = longest[2 * (j << (top - k))];
            row[2 * j + 1] = longest[2 * (j << (top - k)) + 1];
        }
    }
    for (int k = 2; (uint64_t{1} << k) < size / 4; k += 2) {
        float* row = radix4[k];
        const uint32_t s = 1u << k;
        const uint32_t stride = span / (2 * s);
        for (uint32_t j = 0; j < s; ++j) {
            for (uint32_t m = 1; m <= 3; ++m) {
                const uint32_t index = m * j * stride;
                const float sign = index < span ? 1.0f : -1.0f;
                const uint32_t at = index < span ? index : index - span;
                row[FftRadix4Offset(j, m)] = sign * longest[2 * at];
                row[FftRadix4Offset(j, m) + 1] = sign * longest[2 * at + 1];
            }
        }
    }
    return true;
}

void BitReverse(float* z, uint32_t points) {
    const int bits = Log2(points);
    for (uint32_t m = 0; m < points; ++m) {
        uint32_t r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((m >> b) & 1u) << (bits - 1 - b);
        }
        if (m < r) {
            std::swap(z[2 * m], z[2 * r]);
            std::swap(z[2 * m + 1], z[2 * r + 1]);
        }
    }
}

// Decimation in time, one stage per pass, twiddles rotated from the table.
int Radix2Form(FftContext* context, float* z, uint32_t n, FftDirection direction, float scale) {
    const uint32_t points = n / 2;
    if (direction == FftInverse && !FftProgress(context, 1)) {
        return 0;
    }
    BitReverse(z, points);
    if (!FftProgress(context, 1)) {
        return 0;
    }
    for (uint32_t s = 1, k = 0; s < points; s *= 2, ++k) {
        const float stepCos = 1.0f + TwiddleTable[k].CosMinusOne;
        const float stepSin = direction == FftInverse ? -TwiddleTable[k].Sin : TwiddleTable[k].Sin;
        float wr = 1.0f;
        float wi = 0.0f;
        for (uint32_t j = 0; j < s; ++j) {
            for (uint32_t g = j; g < points; g += 2 * s) {
                float* a = z + 2 * g;
                float* b = z + 2 * (g + s);
                const float tr = wr * b[0] - wi * b[1];
                const float ti = wr * b[1] + wi * b[0];
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
            const float r = wr * stepCos - wi * stepSin;
            wi = wr * stepSin + wi * stepCos;
            wr = r;
        }
        if (!FftProgress(context, 1)) {
            return 0;
        }
    }
    const float factor = direction == FftForward ? scale / static_cast<float>(n) : 2.0f * scale;
    for (uint32_t i = 0; i < n; ++i) {
        z[i] *= factor;
    }
    if (direction == FftForward && !FftProgress(context, 1)) {
        return 0;
    }
    return 1;
}

struct Pass {
    bool Radix4;
    uint32_t Span;
    float Scale;
    uint32_t Units;
};

uint32_t BlockOf(const Pass& pass) { return pass.Radix4 ? 4 * pass.Span : 2 * pass.Span; }

void RunPass(const FftTwiddleRows& rows, float* z, uint32_t count, const Pass& pass, FftDirection direction) {
    const int k = Log2(pass.Span);
    if (pass.Radix4) {
        rows.Kernels->Radix4Pass[direction](z, count, pass.Span, rows.Radix4[k]);
    } else {
        rows.Kernels->Radix2Pass[direction](z, count, pass.Span, rows.Radix2[k], pass.Scale);
    }
}

// Stages of span 1 and 2 fused with the bit reversal, then fused pairs of
// stages, one radix-2 stage where a pair would overshoot, and the last stage
// with the output scaling. The leading passes whose blocks fit in
// kCachePoints run together, block by block; their progress steps follow in
// order once all of them are done.
int Radix4Form(FftContext* context, float* z, uint32_t n, FftDirection direction, float scale) {
    const FftTwiddleRows& rows = *context->Rows;
    const uint32_t points = n / 2;
    if (direction == FftInverse && !FftProgress(context, 1)) {
        return 0;
    }
    rows.Kernels->BitReverseFirstPass[direction](z, points);
    if (!FftProgress(context, 1) || !FftProgress(context, 2)) {
        return 0;
    }

    Pass passes[32];
    int count = 0;
    for (uint32_t s = 4; s < points / 2; s *= 4) {
        if (2 * s == points / 2) {
            passes[count++] = {false, s, 1.0f, 1};
            break;
        }
        passes[count++] = {true, s, 1.0f, 2};
    }
    const float factor = direction == FftForward ? scale / static_cast<float>(n) : 2.0f * scale;
    passes[count++] = {false, points / 2, factor, direction == FftForward ? 1u : 0u};

    const uint32_t block = points < kCachePoints ? points : kCachePoints;
    int cached = 0;
    while (cached < count && BlockOf(passes[cached]) <= block) {
        ++cached;
    }
    for (uint32_t start = 0; cached > 0 && start < points; start += block) {
        for (int i = 0; i < cached; ++i) {
            RunPass(rows, z + 2 * start, block, passes[i], direction);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (i >= cached) {
            RunPass(rows, z, points, passes[i], direction);
        }
        if (passes[i].Units && !FftProgress(context, passes[i].Units)) {
            return 0;
        }
    }
    return 1;
}

} // namespace

FftTwiddleRows::~FftTwiddleRows() { ::operator delete[](Storage, std::align_val_t{64}); }

FftContext* FftCreateContext(uintptr_t userData, uint32_t n, FftProgressCallback callback) {
    if (n < 4 || !IsPowerOfTwo(n)) {
        return nullptr;
    }
    std::unique_ptr<FftContext> context(new (std::nothrow) FftContext{});
    std::unique_ptr<FftTwiddleRows> rows(new (std::nothrow) FftTwiddleRows);
    if (!context || !rows || !BuildRows(*rows, n)) {
        return nullptr;
    }
    rows->Kernels = &BestKernels();
    context->UserData = userData;
    context->Size = n;
    context->ProgressTotal = 0;
    context->StageCount = 1 + static_cast<uint32_t>(Log2(n));
    context->Callback = callback;
    context->Interval = kInterval;
    context->NextReport = FftMilliseconds() + kInterval;
    context->Rows = rows.release();
    return context.release();
}

void FftFreeContext(FftContext* context) {
    if (context) {
        delete context->Rows;
        delete context;
    }
}

int FftProgress(FftContext* context, uint32_t units) {
    if (!context->Callback) {
        return 1;
    }
    context->ProgressTotal += units;
    const uint32_t now = FftMilliseconds();
    // Compared as a signed distance so that the clock's wrap after 49.7 days
    // neither silences the callback nor calls it on every step.
    if (static_cast<int32_t>(now - context->NextReport) < 0) {
        return 1;
    }
    context->NextReport = now + context->Interval;
    return context->Callback(context->UserData, context, context->ProgressTotal, context->StageCount);
}

int ComplexFft(FftContext* context, float* buffer, uint32_t n, FftDirection direction, float scale) {
    if (!Serves(context, buffer, n)) {
        return 0;
    }
    return n < 32 ? Radix2Form(context, buffer, n, direction, scale)
                  : Radix4Form(context, buffer, n, direction, scale);
}

int RealFftForward(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (!ComplexFft(context, buffer, n, FftForward, scale)) {
        return 0;
    }
    context->Rows->Kernels->RealSplit[FftForward](buffer, n, context->Rows->Radix2[Log2(n / 2)]);
    const float r0 = buffer[0];
    const float i0 = buffer[1];
    buffer[0] = r0 + i0;
    buffer[1] = r0 - i0;
    return 1;
}

int RealFftInverse(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (!Serves(context, buffer, n)) {
        return 0;
    }
    const float dc = buffer[0];
    const float nyquist = buffer[1];
    buffer[0] = 0.5f * (dc + nyquist);
    buffer[1] = 0.5f * (dc - nyquist);
    context->Rows->Kernels->RealSplit[FftInverse](buffer, n, context->Rows->Radix2[Log2(n / 2)]);
    return ComplexFft(context, buffer, n, FftInverse, scale);
}

int FftConvolve(FftContext* context, float* buffer, uint32_t n, float forwardScale, float inverseScale,
                FftProductCallback product, void* data) {
    if (!product || !Serves(context, buffer, n)) {
        return 0;
    }
    if (!RealFftForward(context, buffer, n, forwardScale) || !FftProgress(context, 1) ||
        !product(context, buffer, n, data) || !FftProgress(context, 1)) {
        return 0;
    }
    return RealFftInverse(context, buffer, n, inverseScale);
}

void MultiplyPackedSpectra(float* buffer, const float* spectrum, uint32_t n) {
    BestKernels().Multiply(buffer, spectrum, n);
}
