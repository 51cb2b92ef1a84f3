// Inner loops of the FFT, one set per instruction set, and the twiddle rows
// they read. Private to engine/Fft*.
#pragma once

#include "engine/Fft.h"

#include <cstdint>

// Each entry is indexed by FftDirection. Buffers are interleaved complex
// points; "count" is a number of points, a multiple of the pass's block.
struct FftKernels {
    // Bit-reversal permutation of all points, fused with the first pass
    // (stages of span 1 and 2 on each group of four consecutive points).
    void (*BitReverseFirstPass[2])(float* z, uint32_t points);
    // Stages of span s and 2s fused; tw is the pass's row (FftRadix4Offset).
    void (*Radix4Pass[2])(float* z, uint32_t count, uint32_t s, const float* tw);
    // One stage of span s, outputs multiplied by scale; tw holds e^(i pi j / s).
    void (*Radix2Pass[2])(float* z, uint32_t count, uint32_t s, const float* tw, float scale);
    // The split between n/2 complex points and the packed spectrum of n real
    // values, points 1..n/2-1 (DC and Nyquist are the caller's); tw holds
    // e^(i pi k / (n/2)).
    void (*RealSplit[2])(float* z, uint32_t n, const float* tw);
    void (*Multiply)(float* buffer, const float* spectrum, uint32_t n);

    // The fast convolution's own order: a forward transform by decimation in
    // frequency takes the points in natural order and leaves them
    // bit-reversed, the inverse by decimation in time takes them so, and
    // neither permutes. The forward passes are the transposes of the inverse
    // ones: combine first, weight after.
    // The first forward stage (span points / 2) on points whose upper half is
    // zero, outputs multiplied by scale; the upper half is not read.
    void (*Radix2DifHalfPass)(float* z, uint32_t points, const float* tw, float scale);
    void (*Radix2DifPass)(float* z, uint32_t count, uint32_t s, const float* tw, float scale);
    void (*Radix4DifPass)(float* z, uint32_t count, uint32_t s, const float* tw);
    // Forward stages of span 2 and 1 on each group of four consecutive points.
    void (*LastDifPass)(float* z, uint32_t count);
    // Inverse stages of span 1 and 2 on each group of four consecutive points.
    void (*FirstPassInverse)(float* z, uint32_t count);
    // On the complex transform of n real values in bit-reversed order: the
    // split to the packed spectrum, the product with spectrum (as
    // PrepareConvolutionSpectrum leaves it) and the split back, DC and
    // Nyquist included; tw is FftTwiddleRows::SplitBitReversed.
    void (*ProductBitReversed)(float* z, const float* spectrum, uint32_t n, const float* tw);
    // The bit-reversal permutation alone, of at least 16 points.
    void (*BitReverse)(float* z, uint32_t points);
    // RealSplit on bit-reversed points, pairs found as ProductBitReversed
    // finds them; tw is FftTwiddleRows::SplitBitReversed.
    void (*SplitBitReversed[2])(float* z, uint32_t n, const float* tw);
    // acc += a x b, packed spectra of n values in the same order.
    void (*MultiplyAdd)(float* acc, const float* a, const float* b, uint32_t n);
    // ProductBitReversed for true stereo on z = {left, right}: left, right =
    // ll x left + rl x right, lr x left + rr x right, spectra = {ll, lr, rl,
    // rr}; the octaves of B in [from, to), from 1 with the DC, Nyquist and
    // middle points.
    void (*CrossProductBitReversed)(float* const* z, const float* const* spectra, uint32_t n, const float* tw,
                                    uint32_t from, uint32_t to);
};

const FftKernels& FftSse2Kernels();
// nullptr when the processor lacks AVX2 and FMA.
const FftKernels* FftAvx2Kernels();

// Twiddle rows of a context, computed once at creation. Rotation by the
// table's steps in single precision loses about one ulp of angle per step,
// far too much for the long stages; the rows are instead rotated in double
// precision from the same steps and rounded once, so every twiddle is within
// half an ulp and the transforms read them without any per-index work.
struct FftTwiddleRows {
    const FftKernels* Kernels = nullptr;
    // Radix2[k]: 2^k points e^(i pi j / 2^k), j = 0..2^k-1, for 2^k < Size/2;
    // the row of 2^k = Size/2 holds only its first half, all the split reads.
    const float* Radix2[32] = {};
    // Radix4[k], s = 2^k = 4, 16, 64, ... below Size/4: with w = e^(i pi / 2s),
    // the twiddles w^j, w^2j, w^3j for j = 0..s-1, laid out by FftRadix4Offset.
    const float* Radix4[32] = {};
    // e^(i pi k / (Size/2)) for the split of bit-reversed points: place p of
    // the octave [B, 2B) pairs with place 3B - 1 - p, so only the lower half
    // of each octave needs its twiddle, k the frequency held at p. Octaves
    // follow one another from B = 2, each B / 2 points long; a smaller size's
    // row is this row's beginning.
    const float* SplitBitReversed = nullptr;
    float* Storage = nullptr;

    FftTwiddleRows() = default;
    FftTwiddleRows(const FftTwiddleRows&) = delete;
    FftTwiddleRows& operator=(const FftTwiddleRows&) = delete;
    ~FftTwiddleRows();
};

// x with its low `bits` bits in reverse order (the others cleared).
inline uint32_t FftReverseBits(uint32_t x, int bits) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    x = (x >> 16) | (x << 16);
    return bits == 0 ? 0 : x >> (32 - bits);
}

// Offset in floats of twiddle w^(m j) (m = 1, 2, 3) in a radix-4 row: groups
// of four indices, each group holding its four w^j, then its four w^2j, then
// its four w^3j, so that one vector load fetches consecutive indices.
constexpr uint32_t FftRadix4Offset(uint32_t j, uint32_t m) { return (j & ~3u) * 6 + (m - 1) * 8 + (j & 3u) * 2; }
