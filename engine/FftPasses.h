// The FFT's inner loops, written once over a vector type V of V::W complex
// points. Included by one file per instruction set, after that file has set
// its target options and defined V; everything here has internal linkage so
// that each file keeps the copy compiled for its own instruction set.
//
// V provides: T, W, Load, Store, Add, Sub, Scale (by a float), Mul (a x w),
// MulConj (a x conj w), MulI (i a), MulNegI (-i a), Conj, Reverse (order of
// the points within a vector).
#pragma once

#include "engine/FftKernels.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace {

template <class V, bool Inverse>
inline typename V::T Twiddled(typename V::T a, typename V::T w) {
    return Inverse ? V::MulConj(a, w) : V::Mul(a, w);
}

// e^(+i pi / 2) forward, e^(-i pi / 2) inverse.
template <class V, bool Inverse>
inline typename V::T QuarterTurn(typename V::T a) {
    return Inverse ? V::MulNegI(a) : V::MulI(a);
}

inline uint32_t ReverseBits(uint32_t x, int bits) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    x = (x >> 16) | (x << 16);
    return bits == 0 ? 0 : x >> (32 - bits);
}

// Stages of span 1 and 2 on four consecutive points p0..p3: the twiddles are
// 1 and +-i, so the pass needs no general multiplication.
template <bool Inverse>
inline void FirstPassGroup(const float* in, float* out) {
    const __m128 highNeg = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, 0, 0));
    const __m128 p01 = _mm_loadu_ps(in);
    const __m128 p23 = _mm_loadu_ps(in + 4);
    // (p0 + p1, p0 - p1) and (p2 + p3, p2 - p3)
    const __m128 b01 = _mm_add_ps(_mm_movelh_ps(p01, p01), _mm_xor_ps(_mm_movehl_ps(p01, p01), highNeg));
    const __m128 b23 = _mm_add_ps(_mm_movelh_ps(p23, p23), _mm_xor_ps(_mm_movehl_ps(p23, p23), highNeg));
    // (b2, +-i b3)
    const __m128 swapped = _mm_shuffle_ps(b23, b23, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 sign = Inverse ? _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, 0, 0))
                                : _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, 0));
    const __m128 r = _mm_xor_ps(swapped, sign);
    _mm_storeu_ps(out, _mm_add_ps(b01, r));
    _mm_storeu_ps(out + 4, _mm_sub_ps(b01, r));
}

// In-place bit reversal as exchanges of square tiles: with the index split
// into high, middle and low fields of t, q and t bits, the tile of middle
// value a (2^t rows of 2^t adjacent points) and the tile of middle value
// rev(a) trade places, each transposed with both fields reversed. Both tiles
// are read whole before either is written, so every cache line is used in
// full; the first pass runs on each destination row on its way out.
template <bool Inverse>
void BitReverseFirstPass(float* z, uint32_t points) {
    int m = 0;
    while ((1u << m) < points) {
        ++m;
    }
    const int t = m >= 6 ? 3 : 2;
    const int q = m - 2 * t;
    const uint32_t side = 1u << t;
    const uint32_t rowStride = points >> t;
    float tileA[8][16];
    float tileB[8][16];
    float row[16];
    uint32_t revLow[8];
    for (uint32_t i = 0; i < side; ++i) {
        revLow[i] = ReverseBits(i, t);
    }
    auto load = [&](float (*tile)[16], uint32_t mid) {
        for (uint32_t hi = 0; hi < side; ++hi) {
            std::memcpy(tile[hi], z + 2 * (hi * rowStride + (mid << t)), side * 2 * sizeof(float));
        }
    };
    // Destination row h of a tile takes, at column l, the source point at
    // row rev(l), column rev(h).
    auto store = [&](float (*source)[16], uint32_t mid) {
        for (uint32_t h = 0; h < side; ++h) {
            const uint32_t column = 2 * revLow[h];
            for (uint32_t l = 0; l < side; ++l) {
                row[2 * l] = source[revLow[l]][column];
                row[2 * l + 1] = source[revLow[l]][column + 1];
            }
            float* out = z + 2 * (h * rowStride + (mid << t));
            for (uint32_t g = 0; g < side; g += 4) {
                FirstPassGroup<Inverse>(row + 2 * g, out + 2 * g);
            }
        }
    };
    for (uint32_t a = 0; a < (1u << q); ++a) {
        const uint32_t ra = ReverseBits(a, q);
        if (ra < a) {
            continue;
        }
        load(tileA, a);
        if (ra == a) {
            store(tileA, a);
        } else {
            load(tileB, ra);
            store(tileA, ra);
            store(tileB, a);
        }
    }
}

// Stages of span s and 2s on groups g, g + s, g + 2s, g + 3s, written as one
// radix-4 butterfly: with w = e^(i pi / 2s), the four inputs are weighted by
// 1, w^2j, w^j, w^3j and combined with +-1 and +-i.
template <class V, bool Inverse>
void Radix4Pass(float* z, uint32_t count, uint32_t s, const float* tw) {
    using T = typename V::T;
    for (uint32_t g = 0; g < count; g += 4 * s) {
        float* p0 = z + 2 * g;
        float* p1 = p0 + 2 * s;
        float* p2 = p1 + 2 * s;
        float* p3 = p2 + 2 * s;
        for (uint32_t j = 0; j < s; j += V::W) {
            const float* w = tw + FftRadix4Offset(j, 1);
            const T a0 = V::Load(p0 + 2 * j);
            const T t1 = Twiddled<V, Inverse>(V::Load(p1 + 2 * j), V::Load(w + 8));
            const T t2 = Twiddled<V, Inverse>(V::Load(p2 + 2 * j), V::Load(w));
            const T t3 = Twiddled<V, Inverse>(V::Load(p3 + 2 * j), V::Load(w + 16));
            const T u0 = V::Add(a0, t1);
            const T u1 = V::Sub(a0, t1);
            const T u2 = V::Add(t2, t3);
            const T u3 = QuarterTurn<V, Inverse>(V::Sub(t2, t3));
            V::Store(p0 + 2 * j, V::Add(u0, u2));
            V::Store(p1 + 2 * j, V::Add(u1, u3));
            V::Store(p2 + 2 * j, V::Sub(u0, u2));
            V::Store(p3 + 2 * j, V::Sub(u1, u3));
        }
    }
}

template <class V, bool Inverse>
void Radix2Pass(float* z, uint32_t count, uint32_t s, const float* tw, float scale) {
    using T = typename V::T;
    for (uint32_t g = 0; g < count; g += 2 * s) {
        float* p0 = z + 2 * g;
        float* p1 = p0 + 2 * s;
        for (uint32_t j = 0; j < s; j += V::W) {
            const T a = V::Load(p0 + 2 * j);
            const T t = Twiddled<V, Inverse>(V::Load(p1 + 2 * j), V::Load(tw + 2 * j));
            V::Store(p0 + 2 * j, V::Scale(V::Add(a, t), scale));
            V::Store(p1 + 2 * j, V::Scale(V::Sub(a, t), scale));
        }
    }
}

// Point k and point n/2 - k are rebuilt together from their even part
// h1 = (a + conj b) / 2 and their odd part d = (a - conj b) / 2 turned by
// the twiddle: forward t = -i w d, inverse t = +i conj(w) d; then
// point k = h1 + t and point n/2 - k = conj(h1 - t). The middle point
// n/4 pairs with itself and is left as it is.
template <bool Inverse>
inline void RealSplitPair(float* pa, float* pb, const float* w) {
    const float ar = pa[0], ai = pa[1], br = pb[0], bi = pb[1];
    const float h1r = 0.5f * (ar + br), h1i = 0.5f * (ai - bi);
    const float dr = 0.5f * (ar - br), di = 0.5f * (ai + bi);
    const float wi = Inverse ? -w[1] : w[1];
    const float er = w[0] * dr - wi * di, ei = w[0] * di + wi * dr;
    const float tr = Inverse ? -ei : ei, ti = Inverse ? er : -er;
    pa[0] = h1r + tr;
    pa[1] = h1i + ti;
    pb[0] = h1r - tr;
    pb[1] = ti - h1i;
}

template <class V, bool Inverse>
void RealSplit(float* z, uint32_t n, const float* tw) {
    using T = typename V::T;
    const uint32_t half = n / 2;
    const uint32_t quarter = n / 4;
    uint32_t k = 1;
    for (; k + V::W <= quarter; k += V::W) {
        float* pa = z + 2 * k;
        float* pb = z + 2 * (half - k - V::W + 1);
        const T a = V::Load(pa);
        const T b = V::Conj(V::Reverse(V::Load(pb)));
        const T h1 = V::Scale(V::Add(a, b), 0.5f);
        const T d = V::Scale(V::Sub(a, b), 0.5f);
        const T e = Twiddled<V, Inverse>(d, V::Load(tw + 2 * k));
        const T t = Inverse ? V::MulI(e) : V::MulNegI(e);
        V::Store(pa, V::Add(h1, t));
        V::Store(pb, V::Reverse(V::Conj(V::Sub(h1, t))));
    }
    for (; k < quarter; ++k) {
        RealSplitPair<Inverse>(z + 2 * k, z + 2 * (half - k), tw + 2 * k);
    }
}

template <class V>
void Multiply(float* buffer, const float* spectrum, uint32_t n) {
    const float dc = buffer[0] * spectrum[0];
    const float nyquist = buffer[1] * spectrum[1];
    uint32_t i = 0;
    for (; i + 2 * V::W <= n; i += 2 * V::W) {
        V::Store(buffer + i, V::Mul(V::Load(buffer + i), V::Load(spectrum + i)));
    }
    for (; i < n; i += 2) {
        const float xr = buffer[i], xi = buffer[i + 1], sr = spectrum[i], si = spectrum[i + 1];
        buffer[i] = sr * xr - si * xi;
        buffer[i + 1] = sr * xi + si * xr;
    }
    buffer[0] = dc;
    buffer[1] = nyquist;
}

template <class V>
constexpr FftKernels MakeKernels() {
    return FftKernels{
        {BitReverseFirstPass<false>, BitReverseFirstPass<true>},
        {Radix4Pass<V, false>, Radix4Pass<V, true>},
        {Radix2Pass<V, false>, Radix2Pass<V, true>},
        {RealSplit<V, false>, RealSplit<V, true>},
        Multiply<V>,
    };
}

} // namespace
