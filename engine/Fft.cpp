#include "engine/Fft.h"

#include "engine/FftClock.h"
#include "engine/FftKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

const FftTwiddle TwiddleTable[kFftTwiddleCount] = {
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
// double precision by the table's step evaluated in double; every other row
// is an exact subsample of it (w^m j beyond the half turn is the negated
// point a half turn back). The longest row itself keeps only the half the
// split reads.
bool BuildRows(FftTwiddleRows& rows, uint32_t size) {
    const int top = Log2(size) - 1;
    const uint32_t span = 1u << top;
    const uint32_t splitPoints = span >= 2 ? span / 2 - 1 : 0;
    size_t total = span + 2 * size_t{splitPoints};
    for (int k = 0; k < top; ++k) {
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
        next += k < top ? size_t{2} << k : size_t{span};
    }
    for (int k = 2; (uint64_t{1} << k) < size / 4; k += 2) {
        rows.Radix4[k] = radix4[k] = next;
        next += size_t{6} << k;
    }
    float* split = next;
    rows.SplitBitReversed = split;

    const double theta = 3.14159265358979323846 / span;
    const double half = std::sin(theta / 2);
    const double stepCos = -2 * half * half;
    const double stepSin = std::sin(theta);
    double wr = 1;
    double wi = 0;
    for (uint32_t j = 0; j < span; ++j) {
        const float r = static_cast<float>(wr);
        const float i = static_cast<float>(wi);
        if (j < span / 2) {
            radix2[top][2 * j] = r;
            radix2[top][2 * j + 1] = i;
        }
        for (int k = top - 1; k >= 0 && (j & ((1u << (top - k)) - 1)) == 0; --k) {
            radix2[k][2 * (j >> (top - k))] = r;
            radix2[k][2 * (j >> (top - k)) + 1] = i;
        }
        // j = odd x 2^low sits at rev(j), in the octave 2^(top - 1 - low),
        // in its lower half when bit low + 1 of j is clear.
        const int low = j == 0 ? top : __builtin_ctz(j);
        if (low + 2 <= top && ((j >> (low + 1)) & 1u) == 0) {
            const uint32_t octave = 1u << (top - 1 - low);
            const uint32_t at = octave / 2 - 1 + FftReverseBits(j, top) - octave;
            split[2 * at] = r;
            split[2 * at + 1] = i;
        }
        const double rotated = wr + (wr * stepCos - wi * stepSin);
        wi = wi + (wr * stepSin + wi * stepCos);
        wr = rotated;
    }
    for (int k = 2; (uint64_t{1} << k) < size / 4; k += 2) {
        float* row = radix4[k];
        const uint32_t s = 1u << k;
        const float* full = radix2[k + 1];
        for (uint32_t j = 0; j < s; ++j) {
            for (uint32_t m = 1; m <= 3; ++m) {
                const uint32_t index = m * j;
                const float sign = index < 2 * s ? 1.0f : -1.0f;
                const uint32_t at = index < 2 * s ? index : index - 2 * s;
                row[FftRadix4Offset(j, m)] = sign * full[2 * at];
                row[FftRadix4Offset(j, m) + 1] = sign * full[2 * at + 1];
            }
        }
    }
    return true;
}

void BitReverse(float* z, uint32_t points) {
    const int bits = Log2(points);
    for (uint32_t m = 0; m < points; ++m) {
        const uint32_t r = FftReverseBits(m, bits);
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

enum PassKind { FirstStages, Radix4Stages, Radix2Stage };

struct Pass {
    PassKind Kind;
    uint32_t Span;
    float Scale;
    uint32_t Units;
};

// The passes of the radix-4 form in the order of decimation in time: stages
// of span 1 and 2, fused pairs of stages, one radix-2 stage where a pair
// would overshoot, and the last stage with the output scaling. Returns their
// number.
int PlanPasses(uint32_t points, float lastScale, uint32_t lastUnits, Pass* passes) {
    int count = 0;
    passes[count++] = {FirstStages, 1, 1.0f, 2};
    for (uint32_t s = 4; s < points / 2; s *= 4) {
        if (2 * s == points / 2) {
            passes[count++] = {Radix2Stage, s, 1.0f, 1};
            break;
        }
        passes[count++] = {Radix4Stages, s, 1.0f, 2};
    }
    passes[count++] = {Radix2Stage, points / 2, lastScale, lastUnits};
    return count;
}

uint32_t BlockOf(const Pass& pass) {
    switch (pass.Kind) {
    case FirstStages:
        return 4;
    case Radix4Stages:
        return 4 * pass.Span;
    case Radix2Stage:
        break;
    }
    return 2 * pass.Span;
}

// The number of leading passes whose blocks fit in one cache block of the
// transform.
int CachedPasses(const Pass* passes, int count, uint32_t block) {
    int cached = 0;
    while (cached < count && BlockOf(passes[cached]) <= block) {
        ++cached;
    }
    return cached;
}

// A pass of decimation in time on count points; FirstStages is run only by
// the inverse, on points already in bit-reversed order.
void RunDitPass(const FftTwiddleRows& rows, float* z, uint32_t count, const Pass& pass, FftDirection direction) {
    const int k = Log2(pass.Span);
    switch (pass.Kind) {
    case FirstStages:
        rows.Kernels->FirstPassInverse(z, count);
        break;
    case Radix4Stages:
        rows.Kernels->Radix4Pass[direction](z, count, pass.Span, rows.Radix4[k]);
        break;
    case Radix2Stage:
        rows.Kernels->Radix2Pass[direction](z, count, pass.Span, rows.Radix2[k], pass.Scale);
        break;
    }
}

// The forward pass of decimation in frequency that is the transpose of the
// given one; halfZero for the first, on points whose upper half is zero.
void RunDifPass(const FftTwiddleRows& rows, float* z, uint32_t count, const Pass& pass, bool halfZero) {
    const int k = Log2(pass.Span);
    switch (pass.Kind) {
    case FirstStages:
        rows.Kernels->LastDifPass(z, count);
        break;
    case Radix4Stages:
        rows.Kernels->Radix4DifPass(z, count, pass.Span, rows.Radix4[k]);
        break;
    case Radix2Stage:
        if (halfZero) {
            rows.Kernels->Radix2DifHalfPass(z, count, rows.Radix2[k], pass.Scale);
        } else {
            rows.Kernels->Radix2DifPass(z, count, pass.Span, rows.Radix2[k], pass.Scale);
        }
        break;
    }
}

// Runs passes[first, end) of decimation in time: the leading ones that fit
// in kCachePoints block by block, all of them on one block while it is in
// the first-level cache, then the others; the progress steps follow in
// order.
int RunDitPasses(FftContext* context, float* z, uint32_t points, const Pass* passes, int first, int end,
                 FftDirection direction) {
    const FftTwiddleRows& rows = *context->Rows;
    const uint32_t block = points < kCachePoints ? points : kCachePoints;
    const int cached = first + CachedPasses(passes + first, end - first, block);
    for (uint32_t start = 0; cached > first && start < points; start += block) {
        for (int i = first; i < cached; ++i) {
            RunDitPass(rows, z + 2 * start, block, passes[i], direction);
        }
    }
    for (int i = first; i < end; ++i) {
        if (i >= cached) {
            RunDitPass(rows, z, points, passes[i], direction);
        }
        if (passes[i].Units && !FftProgress(context, passes[i].Units)) {
            return 0;
        }
    }
    return 1;
}

// Stages of span 1 and 2 fused with the bit reversal, then the other passes.
int Radix4Form(FftContext* context, float* z, uint32_t n, FftDirection direction, float scale) {
    const uint32_t points = n / 2;
    if (direction == FftInverse && !FftProgress(context, 1)) {
        return 0;
    }
    context->Rows->Kernels->BitReverseFirstPass[direction](z, points);
    if (!FftProgress(context, 1) || !FftProgress(context, 2)) {
        return 0;
    }
    const float factor = direction == FftForward ? scale / static_cast<float>(n) : 2.0f * scale;
    Pass passes[32];
    const int count = PlanPasses(points, factor, direction == FftForward ? 1u : 0u, passes);
    return RunDitPasses(context, z, points, passes, 1, count, direction);
}

// The forward complex transform of n / 2 points whose upper half is zero,
// by decimation in frequency: the passes of the radix-4 form transposed and
// in reverse order, the trailing ones that fit in kCachePoints block by
// block. Leaves the points in bit-reversed order.
int ForwardToBitReversed(FftContext* context, float* z, uint32_t n, float scale) {
    const FftTwiddleRows& rows = *context->Rows;
    const uint32_t points = n / 2;
    Pass passes[32];
    const int count = PlanPasses(points, scale / static_cast<float>(n), 1, passes);
    const uint32_t block = points < kCachePoints ? points : kCachePoints;
    const int cached = CachedPasses(passes, count, block);
    for (int i = count - 1; i >= cached; --i) {
        RunDifPass(rows, z, points, passes[i], i == count - 1);
        if (!FftProgress(context, passes[i].Units)) {
            return 0;
        }
    }
    for (uint32_t start = 0; start < points; start += block) {
        for (int i = cached - 1; i >= 0; --i) {
            RunDifPass(rows, z + 2 * start, block, passes[i], i == count - 1);
        }
    }
    for (int i = cached - 1; i >= 0; --i) {
        if (!FftProgress(context, passes[i].Units)) {
            return 0;
        }
    }
    return 1;
}

// The inverse complex transform of n / 2 points given in bit-reversed order,
// by decimation in time without the permutation; natural order out.
int InverseFromBitReversed(FftContext* context, float* z, uint32_t n, float scale) {
    const uint32_t points = n / 2;
    if (!FftProgress(context, 1)) {
        return 0;
    }
    Pass passes[32];
    const int count = PlanPasses(points, 2.0f * scale, 0, passes);
    return RunDitPasses(context, z, points, passes, 0, count, FftInverse);
}

// The packed spectrum's DC and Nyquist terms from the transform's first
// point, and back.
void PackEnds(float* buffer) {
    const float r0 = buffer[0];
    const float i0 = buffer[1];
    buffer[0] = r0 + i0;
    buffer[1] = r0 - i0;
}

void UnpackEnds(float* buffer) {
    const float dc = buffer[0];
    const float nyquist = buffer[1];
    buffer[0] = 0.5f * (dc + nyquist);
    buffer[1] = 0.5f * (dc - nyquist);
}

}  // namespace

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
    return n < 32 ? Radix2Form(context, buffer, n, direction, scale) : Radix4Form(context, buffer, n, direction, scale);
}

int RealFftForward(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (!ComplexFft(context, buffer, n, FftForward, scale)) {
        return 0;
    }
    context->Rows->Kernels->RealSplit[FftForward](buffer, n, context->Rows->Radix2[Log2(n / 2)]);
    PackEnds(buffer);
    return 1;
}

int RealFftInverse(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (!Serves(context, buffer, n)) {
        return 0;
    }
    UnpackEnds(buffer);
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

void PrepareConvolutionSpectrum(FftContext* context, float* spectrum, uint32_t n) {
    if (!Serves(context, spectrum, n)) {
        return;
    }
    if (n >= 32) {
        context->Rows->Kernels->BitReverse(spectrum, n / 2);
    } else {
        BitReverse(spectrum, n / 2);
    }
    // In each octave, the partners of the lower half's points, turned into
    // the same order, then each pair folded into its even and odd parts.
    for (uint32_t B = 2; B < n / 2; B *= 2) {
        float* lower = spectrum + 2 * B;
        float* upper = spectrum + 3 * B;
        for (uint32_t i = 0, j = B / 2 - 1; i < j; ++i, --j) {
            std::swap(upper[2 * i], upper[2 * j]);
            std::swap(upper[2 * i + 1], upper[2 * j + 1]);
        }
        for (uint32_t i = 0; i < B / 2; ++i) {
            const float sr = lower[2 * i], si = lower[2 * i + 1];
            const float pr = upper[2 * i], pi = -upper[2 * i + 1];
            lower[2 * i] = 0.5f * (sr + pr);
            lower[2 * i + 1] = 0.5f * (si + pi);
            upper[2 * i] = 0.5f * (sr - pr);
            upper[2 * i + 1] = 0.5f * (si - pi);
        }
    }
}

int FftConvolveBitReversed(FftContext* context, float* buffer, uint32_t n, float forwardScale, float inverseScale,
                           const float* spectrum) {
    if (!spectrum || !Serves(context, buffer, n)) {
        return 0;
    }
    const FftKernels& kernels = *context->Rows->Kernels;
    if (n < 32) {
        // The radix-2 form's sizes: the complex transforms in natural order.
        std::fill(buffer + n / 2, buffer + n, 0.0f);
        if (!ComplexFft(context, buffer, n, FftForward, forwardScale)) {
            return 0;
        }
        BitReverse(buffer, n / 2);
        kernels.ProductBitReversed(buffer, spectrum, n, context->Rows->SplitBitReversed);
        BitReverse(buffer, n / 2);
        return FftProgress(context, 1) && FftProgress(context, 1) &&
               ComplexFft(context, buffer, n, FftInverse, inverseScale);
    }
    if (!ForwardToBitReversed(context, buffer, n, forwardScale)) {
        return 0;
    }
    kernels.ProductBitReversed(buffer, spectrum, n, context->Rows->SplitBitReversed);
    if (!FftProgress(context, 1) || !FftProgress(context, 1)) {
        return 0;
    }
    return InverseFromBitReversed(context, buffer, n, inverseScale);
}

int RealFftForwardBitReversed(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (n < 32 || !Serves(context, buffer, n) || !ForwardToBitReversed(context, buffer, n, scale)) {
        return 0;
    }
    context->Rows->Kernels->SplitBitReversed[FftForward](buffer, n, context->Rows->SplitBitReversed);
    PackEnds(buffer);
    return 1;
}

int RealFftInverseBitReversed(FftContext* context, float* buffer, uint32_t n, float scale) {
    if (n < 32 || !Serves(context, buffer, n)) {
        return 0;
    }
    UnpackEnds(buffer);
    context->Rows->Kernels->SplitBitReversed[FftInverse](buffer, n, context->Rows->SplitBitReversed);
    return InverseFromBitReversed(context, buffer, n, scale);
}

void MultiplyAddPackedSpectra(float* acc, const float* a, const float* b, uint32_t n) {
    BestKernels().MultiplyAdd(acc, a, b, n);
}

void CrossMultiplyPackedSpectra(float* left, float* right, const float* ll, const float* lr, const float* rl,
                                const float* rr, uint32_t n) {
    BestKernels().CrossMultiply(left, right, ll, lr, rl, rr, n);
}
