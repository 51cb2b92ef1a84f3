// The FFT's inner loops for AVX2 with FMA, compiled for that instruction set
// alone and chosen at run time, so the library still runs on any x86-64.
#include "engine/FftKernels.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace {

// Stateless operations on four complex points, real parts in the even lanes and imaginary parts in
// the odd; the pass templates take them as their V.
struct Avx2 {
    using T = __m256;
    static constexpr uint32_t kW = 4;

    // Unaligned, because RealSplit starts its vectors at point 1, 8 bytes into the buffer.
    static T Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T Add(T a, T b) { return _mm256_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T Scale(T a, float f) { return _mm256_mul_ps(a, _mm256_set1_ps(f)); }
    // Bit 31 of each 64-bit point is the sign of its real part; OddSign takes bit 63, the sign of
    // the imaginary part.
    static T EvenSign() { return _mm256_castsi256_ps(_mm256_set1_epi64x(0x80000000ll)); }
    static T OddSign() { return _mm256_castsi256_ps(_mm256_set1_epi64x(INT64_MIN)); }
    static T Swap(T a) { return _mm256_permute_ps(a, 0xB1); }
    static T Re(T w) { return _mm256_moveldup_ps(w); }
    static T Im(T w) { return _mm256_movehdup_ps(w); }
    static T Times(T a, T b) { return _mm256_mul_ps(a, b); }
    // fmaddsub subtracts in the even lanes and adds in the odd: 1+2i times 3+4i gives 3-8 and 6+4,
    // that is -5+10i.
    static T Mul(T a, T w) { return _mm256_fmaddsub_ps(a, Re(w), _mm256_mul_ps(Swap(a), Im(w))); }
    static T MulConj(T a, T w) { return _mm256_fmsubadd_ps(a, Re(w), _mm256_mul_ps(Swap(a), Im(w))); }
    static T MulI(T a) { return _mm256_xor_ps(Swap(a), EvenSign()); }
    static T MulNegI(T a) { return _mm256_xor_ps(Swap(a), OddSign()); }
    static T Conj(T a) { return _mm256_xor_ps(a, OddSign()); }
    static T Reverse(T a) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(a), 0x1B)); }
    // The unpacks pair points only within 128-bit halves; permute2f128 then joins the low halves
    // into rows 0 and 1 and the high ones into 2 and 3. All rows are read before the first is
    // written.
    static void Transpose(T* r) {
        const __m256d t0 = _mm256_unpacklo_pd(_mm256_castps_pd(r[0]), _mm256_castps_pd(r[1]));
        const __m256d t1 = _mm256_unpackhi_pd(_mm256_castps_pd(r[0]), _mm256_castps_pd(r[1]));
        const __m256d t2 = _mm256_unpacklo_pd(_mm256_castps_pd(r[2]), _mm256_castps_pd(r[3]));
        const __m256d t3 = _mm256_unpackhi_pd(_mm256_castps_pd(r[2]), _mm256_castps_pd(r[3]));
        r[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
        r[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
        r[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
        r[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
    }
};

}  // namespace

#include "engine/FftPasses.h"

namespace {
// A compile-time constant, so building the table runs no AVX2 code ahead of the processor check.
constexpr FftKernels kAvx2Kernels = MakeKernels<Avx2>();
}

#pragma GCC pop_options

// Stands after pop_options so that the check itself can run on processors without AVX2.
const FftKernels* FftAvx2Kernels() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        return nullptr;
    }
    return &kAvx2Kernels;
}
