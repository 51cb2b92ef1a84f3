// The FFT's inner loops for SSE2, present on every x86-64 processor.
#include "engine/FftKernels.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace {

// Two complex points per register, so a group of four points spans two vectors and AcrossGroups
// transposes twice per tile.
struct Sse2 {
    using T = __m128;
    static constexpr uint32_t kW = 2;

    static T Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, T v) { _mm_storeu_ps(p, v); }
    static T Add(T a, T b) { return _mm_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T Scale(T a, float f) { return _mm_mul_ps(a, _mm_set1_ps(f)); }
    // _mm_set_epi32 lists the highest lane first, so the sign bits land in lanes 0 and 2, the real
    // parts.
    static T EvenSign() { return _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN)); }
    static T OddSign() { return _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)); }
    static T Swap(T a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static T Re(T w) { return _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0)); }
    static T Im(T w) { return _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)); }
    static T Times(T a, T b) { return _mm_mul_ps(a, b); }
    // SSE2 has no alternating add and subtract, so the cross product's sign is flipped in the even
    // lanes before a plain add. Each product is rounded on its own, so the last bits can differ
    // from the fused AVX2 result.
    static T Mul(T a, T w) {
        return _mm_add_ps(_mm_mul_ps(a, Re(w)), _mm_xor_ps(_mm_mul_ps(Swap(a), Im(w)), EvenSign()));
    }
    static T MulConj(T a, T w) {
        return _mm_add_ps(_mm_mul_ps(a, Re(w)), _mm_xor_ps(_mm_mul_ps(Swap(a), Im(w)), OddSign()));
    }
    static T MulI(T a) { return _mm_xor_ps(Swap(a), EvenSign()); }
    static T MulNegI(T a) { return _mm_xor_ps(Swap(a), OddSign()); }
    static T Conj(T a) { return _mm_xor_ps(a, OddSign()); }
    static T Reverse(T a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)); }
    static void Transpose(T* r) {
        // Kept because r[0] is overwritten before its high point goes into r[1].
        const T first = r[0];
        r[0] = _mm_movelh_ps(first, r[1]);
        r[1] = _mm_movehl_ps(r[1], first);
    }
};

}  // namespace

#include "engine/FftPasses.h"

const FftKernels& FftSse2Kernels() {
    // Constant-initialised with static lifetime, so the returned reference stays valid between
    // calls.
    static constexpr FftKernels kernels = MakeKernels<Sse2>();
    return kernels;
}
