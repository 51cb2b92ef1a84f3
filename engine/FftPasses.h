// The FFT's inner loops, written once over a vector type V of V::W complex
// points. Included by one file per instruction set, after that file has set
// its target options and defined V; everything here has internal linkage so
// that each file keeps the copy compiled for its own instruction set.
//
// V provides: T, W, Load, Store, Add, Sub, Scale (by a float), Mul (a x w),
// MulConj (a x conj w), MulI (i a), MulNegI (-i a), Conj, Re and Im (each
// point's real or imaginary part in both of its lanes), Times (lane by lane),
// Reverse (order of the points within a vector), Transpose (W vectors as a
// W x W matrix of points, in place).
#pragma once

#include "engine/FftKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Stages of span 1 and 2 on four points p0..p3: the twiddles are 1 and
// +-i, so the pass needs no general multiplication.
template <class V, bool Inverse>
inline void FirstPass(typename V::T& p0, typename V::T& p1, typename V::T& p2, typename V::T& p3) {
    using T = typename V::T;
    const T b0 = V::Add(p0, p1);
    const T b1 = V::Sub(p0, p1);
    const T b2 = V::Add(p2, p3);
    const T b3 = QuarterTurn<V, Inverse>(V::Sub(p2, p3));
    p0 = V::Add(b0, b2);
    p1 = V::Add(b1, b3);
    p2 = V::Sub(b0, b2);
    p3 = V::Sub(b1, b3);
}

// What a bit-reversal tile does to each group of four points on their way:
// the first pass, or nothing.
template <class V, bool Inverse>
struct WithFirstPass {
    static void Run(typename V::T& p0, typename V::T& p1, typename V::T& p2, typename V::T& p3) {
        FirstPass<V, Inverse>(p0, p1, p2, p3);
    }
};

template <class V>
struct PermutationOnly {
    static void Run(typename V::T&, typename V::T&, typename V::T&, typename V::T&) {}
};

// One tile of the bit reversal: 2^Bits rows of 2^Bits adjacent points, rows
// strideIn floats apart. Destination row h takes, at column l, the source
// point at row rev(l), column rev(h): the rows are read in reversed order,
// the tile is transposed in registers and each column is written to the
// reversed row. Destination columns 4g..4g+3 are source rows, so the first
// pass, if any, runs across registers before the transposition. All loads
// precede all stores, so source and destination may be the same tile.
template <class V, class Stages, int Bits>
inline void ExchangeTile(const float* in, size_t strideIn, float* out, size_t strideOut) {
    using T = typename V::T;
    constexpr uint32_t side = 1u << Bits;
    constexpr uint32_t perRow = side / V::kW;
    T x[side][perRow];
    for (uint32_t l = 0; l < side; ++l) {
        for (uint32_t v = 0; v < perRow; ++v) {
            x[l][v] = V::Load(in + FftReverseBits(l, Bits) * strideIn + 2 * V::kW * v);
        }
    }
    for (uint32_t g = 0; g < side; g += 4) {
        for (uint32_t v = 0; v < perRow; ++v) {
            Stages::Run(x[g][v], x[g + 1][v], x[g + 2][v], x[g + 3][v]);
        }
    }
    for (uint32_t block = 0; block < side / V::kW; ++block) {
        for (uint32_t v = 0; v < perRow; ++v) {
            T columns[V::kW];
            for (uint32_t i = 0; i < V::kW; ++i) {
                columns[i] = x[block * V::kW + i][v];
            }
            V::Transpose(columns);
            for (uint32_t i = 0; i < V::kW; ++i) {
                V::Store(out + FftReverseBits(v * V::kW + i, Bits) * strideOut + 2 * V::kW * block, columns[i]);
            }
        }
    }
}

// In-place bit reversal as exchanges of square tiles: with the index split
// into high, middle and low fields of Bits, q and Bits bits, the tile of
// middle value a and the tile of middle value rev(a) trade places, each
// transposed with both outer fields reversed. Every cache line read is used
// whole, and the stages run on the points on their way.
template <class V, class Stages, int Bits>
void ExchangeTiles(float* z, uint32_t points, int q) {
    constexpr uint32_t side = 1u << Bits;
    const size_t stride = 2 * static_cast<size_t>(points >> Bits);
    float held[side * side * 2];
    for (uint32_t a = 0; a < (1u << q); ++a) {
        const uint32_t ra = FftReverseBits(a, q);
        if (ra < a) {
            continue;
        }
        float* tileA = z + 2 * (static_cast<size_t>(a) << Bits);
        float* tileB = z + 2 * (static_cast<size_t>(ra) << Bits);
        if (ra == a) {
            ExchangeTile<V, Stages, Bits>(tileA, stride, tileA, stride);
            continue;
        }
        ExchangeTile<V, Stages, Bits>(tileA, stride, held, 2 * side);
        ExchangeTile<V, Stages, Bits>(tileB, stride, tileA, stride);
        for (uint32_t row = 0; row < side; ++row) {
            std::memcpy(tileB + row * stride, held + 2 * side * row, 2 * side * sizeof(float));
        }
    }
}

// Bit reversal of all points (at least 16), with the stages on the way.
template <class V, class Stages>
void ReversePoints(float* z, uint32_t points) {
    int m = 0;
    while ((1u << m) < points) {
        ++m;
    }
    if (m >= 6) {
        ExchangeTiles<V, Stages, 3>(z, points, m - 6);
    } else {
        ExchangeTiles<V, Stages, 2>(z, points, m - 4);
    }
}

template <class V, bool Inverse>
void BitReverseFirstPass(float* z, uint32_t points) {
    ReversePoints<V, WithFirstPass<V, Inverse>>(z, points);
}

template <class V>
void BitReverse(float* z, uint32_t points) {
    ReversePoints<V, PermutationOnly<V>>(z, points);
}

// Calls body(p, j) for every W twiddle indices j.. of every group of radix
// rows s points apart, p at the group's first row.
template <class V, uint32_t Radix, class Body>
inline void ForEachButterfly(float* z, uint32_t count, uint32_t s, Body body) {
    const size_t span = 2 * static_cast<size_t>(s);
    float* const end = z + 2 * static_cast<size_t>(count);
    for (float* p0 = z; p0 != end; p0 += Radix * span) {
        uint32_t j = 0;
        for (float* p = p0; p != p0 + span; p += 2 * V::kW, j += V::kW) {
            body(p, j);
        }
    }
}

// Stages of span s and 2s on groups g, g + s, g + 2s, g + 3s, written as one
// radix-4 butterfly: with w = e^(i pi / 2s), the four inputs are weighted by
// 1, w^2j, w^j, w^3j and combined with +-1 and +-i.
template <class V, bool Inverse>
void Radix4Pass(float* z, uint32_t count, uint32_t s, const float* tw) {
    using T = typename V::T;
    const size_t span = 2 * static_cast<size_t>(s);
    ForEachButterfly<V, 4>(z, count, s, [=](float* p, uint32_t j) {
        const float* w = tw + FftRadix4Offset(j, 1);
        const T a0 = V::Load(p);
        const T t1 = Twiddled<V, Inverse>(V::Load(p + span), V::Load(w + 8));
        const T t2 = Twiddled<V, Inverse>(V::Load(p + 2 * span), V::Load(w));
        const T t3 = Twiddled<V, Inverse>(V::Load(p + 3 * span), V::Load(w + 16));
        const T u0 = V::Add(a0, t1);
        const T u1 = V::Sub(a0, t1);
        const T u2 = V::Add(t2, t3);
        const T u3 = QuarterTurn<V, Inverse>(V::Sub(t2, t3));
        V::Store(p, V::Add(u0, u2));
        V::Store(p + span, V::Add(u1, u3));
        V::Store(p + 2 * span, V::Sub(u0, u2));
        V::Store(p + 3 * span, V::Sub(u1, u3));
    });
}

template <class V, bool Inverse>
void Radix2Pass(float* z, uint32_t count, uint32_t s, const float* tw, float scale) {
    using T = typename V::T;
    const size_t span = 2 * static_cast<size_t>(s);
    ForEachButterfly<V, 2>(z, count, s, [=](float* p, uint32_t j) {
        const T a = V::Load(p);
        const T t = Twiddled<V, Inverse>(V::Load(p + span), V::Load(tw + 2 * j));
        V::Store(p, V::Scale(V::Add(a, t), scale));
        V::Store(p + span, V::Scale(V::Sub(a, t), scale));
    });
}

// The stages of span points / 2 of a forward transform by decimation in
// frequency, on points whose upper half is zero: a + b is a, (a - b) w is a w.
template <class V>
void Radix2DifHalfPass(float* z, uint32_t points, const float* tw, float scale) {
    using T = typename V::T;
    const size_t span = static_cast<size_t>(points);
    const float* w = tw;
    for (float* p = z; p != z + span; p += 2 * V::kW, w += 2 * V::kW) {
        const T a = V::Scale(V::Load(p), scale);
        V::Store(p, a);
        V::Store(p + span, V::Mul(a, V::Load(w)));
    }
}

template <class V>
void Radix2DifPass(float* z, uint32_t count, uint32_t s, const float* tw, float scale) {
    using T = typename V::T;
    const size_t span = 2 * static_cast<size_t>(s);
    ForEachButterfly<V, 2>(z, count, s, [=](float* p, uint32_t j) {
        const T a = V::Load(p);
        const T b = V::Load(p + span);
        V::Store(p, V::Scale(V::Add(a, b), scale));
        V::Store(p + span, V::Scale(V::Mul(V::Sub(a, b), V::Load(tw + 2 * j)), scale));
    });
}

// The transpose of Radix4Pass in the forward direction: the four inputs
// combined with +-1 and +-i, then weighted by 1, w^2j, w^j, w^3j.
template <class V>
void Radix4DifPass(float* z, uint32_t count, uint32_t s, const float* tw) {
    using T = typename V::T;
    const size_t span = 2 * static_cast<size_t>(s);
    ForEachButterfly<V, 4>(z, count, s, [=](float* p, uint32_t j) {
        const float* w = tw + FftRadix4Offset(j, 1);
        const T x0 = V::Load(p);
        const T x1 = V::Load(p + span);
        const T x2 = V::Load(p + 2 * span);
        const T x3 = V::Load(p + 3 * span);
        const T a = V::Add(x0, x2);
        const T b = V::Sub(x0, x2);
        const T c = V::Add(x1, x3);
        const T d = V::MulI(V::Sub(x1, x3));
        V::Store(p, V::Add(a, c));
        V::Store(p + span, V::Mul(V::Sub(a, c), V::Load(w + 8)));
        V::Store(p + 2 * span, V::Mul(V::Add(b, d), V::Load(w)));
        V::Store(p + 3 * span, V::Mul(V::Sub(b, d), V::Load(w + 16)));
    });
}

// Runs pass(p0, p1, p2, p3) on every group of four consecutive points, W
// groups at a time: their 4 W points, transposed in registers, give each
// pass input as one vector across the groups.
template <class V, class GroupPass>
inline void AcrossGroups(float* z, uint32_t count, GroupPass pass) {
    using T = typename V::T;
    constexpr uint32_t perGroup = 4 / V::kW;
    for (float* tile = z; tile != z + 2 * static_cast<size_t>(count); tile += 8 * V::kW) {
        T x[4];
        T columns[V::kW];
        for (uint32_t q = 0; q < perGroup; ++q) {
            for (uint32_t g = 0; g < V::kW; ++g) {
                columns[g] = V::Load(tile + 8 * g + 2 * V::kW * q);
            }
            V::Transpose(columns);
            for (uint32_t i = 0; i < V::kW; ++i) {
                x[q * V::kW + i] = columns[i];
            }
        }
        pass(x[0], x[1], x[2], x[3]);
        for (uint32_t q = 0; q < perGroup; ++q) {
            for (uint32_t i = 0; i < V::kW; ++i) {
                columns[i] = x[q * V::kW + i];
            }
            V::Transpose(columns);
            for (uint32_t g = 0; g < V::kW; ++g) {
                V::Store(tile + 8 * g + 2 * V::kW * q, columns[g]);
            }
        }
    }
}

template <class V>
void LastDifPass(float* z, uint32_t count) {
    using T = typename V::T;
    AcrossGroups<V>(z, count, [](T& x0, T& x1, T& x2, T& x3) {
        const T a = V::Add(x0, x2);
        const T b = V::Sub(x0, x2);
        const T c = V::Add(x1, x3);
        const T d = V::MulI(V::Sub(x1, x3));
        x0 = V::Add(a, c);
        x1 = V::Sub(a, c);
        x2 = V::Add(b, d);
        x3 = V::Sub(b, d);
    });
}

template <class V>
void FirstPassInverse(float* z, uint32_t count) {
    AcrossGroups<V>(z, count, FirstPass<V, true>);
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
    for (; k + V::kW <= quarter; k += V::kW) {
        float* pa = z + 2 * k;
        float* pb = z + 2 * (half - k - V::kW + 1);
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

// Forward split, spectrum product and inverse split of the fast
// convolution in one sweep, on bit-reversed points: place p holds the point
// of frequency rev(p), and the frequencies k and n/2 - k sit at places p and
// 3B - 1 - p of the same octave [B, 2B). With u the point at p, v the
// conjugate of its partner, w = e^(i pi k / (n/2)) = c + i s, and the pair's
// spectrum folded into E = (S_k + conj S_(n/2-k)) / 2 and
// O = (S_k - conj S_(n/2-k)) / 2, the three steps together are
//   point p           = E u + O (s u + i c v)
//   conj(its partner) = E v - O (s v + i c u),
// four complex products per pair. The octave of B = 1 holds the middle
// point, which pairs with itself and is multiplied alone.
inline void MultiplyPoint(float* x, const float* s) {
    const float xr = x[0], xi = x[1];
    x[0] = s[0] * xr - s[1] * xi;
    x[1] = s[0] * xi + s[1] * xr;
}

inline void ProductPair(float* a, float* b, const float* even, const float* odd, const float* w) {
    const float ur = a[0], ui = a[1], vr = b[0], vi = -b[1];
    const float c = w[0], s = w[1];
    // e = s u + i c v, f = s v + i c u
    const float er = s * ur - c * vi, ei = s * ui + c * vr;
    const float fr = s * vr - c * ui, fi = s * vi + c * ur;
    a[0] = (even[0] * ur - even[1] * ui) + (odd[0] * er - odd[1] * ei);
    a[1] = (even[0] * ui + even[1] * ur) + (odd[0] * ei + odd[1] * er);
    const float gr = (even[0] * vr - even[1] * vi) - (odd[0] * fr - odd[1] * fi);
    const float gi = (even[0] * vi + even[1] * vr) - (odd[0] * fi + odd[1] * fr);
    b[0] = gr;
    b[1] = -gi;
}

template <class V>
void ProductBitReversed(float* z, const float* spectrum, uint32_t n, const float* tw) {
    using T = typename V::T;
    const float r0 = z[0], i0 = z[1];
    const float dc = (r0 + i0) * spectrum[0];
    const float nyquist = (r0 - i0) * spectrum[1];
    z[0] = 0.5f * (dc + nyquist);
    z[1] = 0.5f * (dc - nyquist);
    MultiplyPoint(z + 2, spectrum + 2);
    for (uint32_t B = 2; B < n / 2; tw += B, B *= 2) {
        const uint32_t half = B / 2;
        const float* even = spectrum + 2 * B;
        const float* odd = spectrum + 3 * B;
        uint32_t i = 0;
        for (; i + V::kW <= half; i += V::kW) {
            float* pa = z + 2 * (B + i);
            float* pb = z + 2 * (2 * B - i - V::kW);
            const T w = V::Load(tw + 2 * i);
            const T c = V::Re(w);
            const T s = V::Im(w);
            const T u = V::Load(pa);
            const T v = V::Conj(V::Reverse(V::Load(pb)));
            const T e = V::Add(V::Times(s, u), V::Times(c, V::MulI(v)));
            const T f = V::Add(V::Times(s, v), V::Times(c, V::MulI(u)));
            const T E = V::Load(even + 2 * i);
            const T O = V::Load(odd + 2 * i);
            V::Store(pa, V::Add(V::Mul(u, E), V::Mul(e, O)));
            V::Store(pb, V::Reverse(V::Conj(V::Sub(V::Mul(v, E), V::Mul(f, O)))));
        }
        for (; i < half; ++i) {
            ProductPair(z + 2 * (B + i), z + 2 * (2 * B - 1 - i), even + 2 * i, odd + 2 * i, tw + 2 * i);
        }
    }
}

template <class V>
void Multiply(float* buffer, const float* spectrum, uint32_t n) {
    const float dc = buffer[0] * spectrum[0];
    const float nyquist = buffer[1] * spectrum[1];
    uint32_t i = 0;
    for (; i + 2 * V::kW <= n; i += 2 * V::kW) {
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

// RealSplit's pairs in bit-reversed order: place B + i of the octave
// [B, 2B) and its partner 2B - 1 - i, with the pair's twiddle at tw + 2i.
template <class V, bool Inverse>
void SplitBitReversed(float* z, uint32_t n, const float* tw) {
    using T = typename V::T;
    for (uint32_t B = 2; B < n / 2; tw += B, B *= 2) {
        const uint32_t half = B / 2;
        uint32_t i = 0;
        for (; i + V::kW <= half; i += V::kW) {
            float* pa = z + 2 * (B + i);
            float* pb = z + 2 * (2 * B - i - V::kW);
            const T a = V::Load(pa);
            const T b = V::Conj(V::Reverse(V::Load(pb)));
            const T h1 = V::Scale(V::Add(a, b), 0.5f);
            const T d = V::Scale(V::Sub(a, b), 0.5f);
            const T e = Twiddled<V, Inverse>(d, V::Load(tw + 2 * i));
            const T t = Inverse ? V::MulI(e) : V::MulNegI(e);
            V::Store(pa, V::Add(h1, t));
            V::Store(pb, V::Reverse(V::Conj(V::Sub(h1, t))));
        }
        for (; i < half; ++i) {
            RealSplitPair<Inverse>(z + 2 * (B + i), z + 2 * (2 * B - 1 - i), tw + 2 * i);
        }
    }
}

template <class V>
void MultiplyAdd(float* acc, const float* a, const float* b, uint32_t n) {
    const float dc = acc[0] + a[0] * b[0];
    const float nyquist = acc[1] + a[1] * b[1];
    uint32_t i = 0;
    for (; i + 2 * V::kW <= n; i += 2 * V::kW) {
        V::Store(acc + i, V::Add(V::Load(acc + i), V::Mul(V::Load(a + i), V::Load(b + i))));
    }
    for (; i < n; i += 2) {
        const float xr = a[i], xi = a[i + 1], sr = b[i], si = b[i + 1];
        acc[i] += sr * xr - si * xi;
        acc[i + 1] += sr * xi + si * xr;
    }
    acc[0] = dc;
    acc[1] = nyquist;
}

template <class V>
void CrossMultiply(float* left, float* right, const float* ll, const float* lr, const float* rl, const float* rr,
                   uint32_t n) {
    for (uint32_t k = 0; k < 2; ++k) {
        const float a = left[k], b = right[k];
        left[k] = a * ll[k] + b * rl[k];
        right[k] = a * lr[k] + b * rr[k];
    }
    uint32_t i = 2;
    for (; i + 2 * V::kW <= n; i += 2 * V::kW) {
        const typename V::T a = V::Load(left + i), b = V::Load(right + i);
        V::Store(left + i, V::Add(V::Mul(a, V::Load(ll + i)), V::Mul(b, V::Load(rl + i))));
        V::Store(right + i, V::Add(V::Mul(a, V::Load(lr + i)), V::Mul(b, V::Load(rr + i))));
    }
    for (; i < n; i += 2) {
        const float ar = left[i], ai = left[i + 1], br = right[i], bi = right[i + 1];
        left[i] = (ll[i] * ar - ll[i + 1] * ai) + (rl[i] * br - rl[i + 1] * bi);
        left[i + 1] = (ll[i] * ai + ll[i + 1] * ar) + (rl[i] * bi + rl[i + 1] * br);
        right[i] = (lr[i] * ar - lr[i + 1] * ai) + (rr[i] * br - rr[i + 1] * bi);
        right[i + 1] = (lr[i] * ai + lr[i + 1] * ar) + (rr[i] * bi + rr[i + 1] * br);
    }
}

template <class V>
constexpr FftKernels MakeKernels() {
    return FftKernels{
        {BitReverseFirstPass<V, false>, BitReverseFirstPass<V, true>},
        {Radix4Pass<V, false>, Radix4Pass<V, true>},
        {Radix2Pass<V, false>, Radix2Pass<V, true>},
        {RealSplit<V, false>, RealSplit<V, true>},
        Multiply<V>,
        Radix2DifHalfPass<V>,
        Radix2DifPass<V>,
        Radix4DifPass<V>,
        LastDifPass<V>,
        FirstPassInverse<V>,
        ProductBitReversed<V>,
        BitReverse<V>,
        {SplitBitReversed<V, false>, SplitBitReversed<V, true>},
        MultiplyAdd<V>,
        CrossMultiply<V>,
    };
}

}  // namespace
