// In-place single-precision FFT of power-of-two sizes: a complex transform,
// the real transforms built on it with a packed spectrum layout, the spectrum
// product and the fast convolution that chains them on one buffer.
//
// Packed spectrum of n real values, in the same n floats:
//   [0] X[0] (real), [1] X[n/2] (real), [2k], [2k+1] = Re, Im of X[k], k = 1..n/2-1.
// Convention: forward with scale a gives X[k] = (a/n) sum x[m] e^(+2 pi i k m / n);
// inverse with scale b gives y[m] = b sum X[k] e^(-2 pi i k m / n) over the
// conjugate-symmetric extension. Forward(1) then inverse(1) is the identity;
// forward(x, 1) x forward(h, 1), inverse(b) is (b/n) times the linear convolution.
#pragma once

#include <cstdint>

struct FftContext;
struct FftTwiddleRows;

// Returns nonzero to let the transform go on, 0 to abort it.
typedef int (*FftProgressCallback)(uintptr_t userData, FftContext* context, uint32_t progressTotal,
                                   uint32_t stageCount);

// Called by FftConvolve between the transforms with the packed spectrum in
// buffer; returns nonzero to go on, 0 to abort.
typedef int (*FftProductCallback)(FftContext* context, float* buffer, uint32_t n, void* data);

enum FftDirection { FftForward, FftInverse };

struct FftContext {
    uintptr_t UserData;
    uint32_t Size;
    uint32_t ProgressTotal;
    uint32_t StageCount;
    FftProgressCallback Callback;
    uint32_t Interval;     // ms between callback calls
    uint32_t NextReport;   // ms clock value before which the callback is not called
    FftTwiddleRows* Rows;  // per-stage twiddles, built once at creation
};

// Number of entries of the twiddle table.
constexpr int kFftTwiddleCount = 30;

// Entry k: (cos(pi / 2^k) - 1, sin(pi / 2^k)), the rotation step of the
// butterfly stage whose span is 2^k complex points.
struct FftTwiddle {
    float CosMinusOne;
    float Sin;
};
extern const FftTwiddle TwiddleTable[kFftTwiddleCount];

// A context for transforms of every power-of-two size from 4 up to n (n a
// power of two, at least 4). Returns nullptr when n is not such a size or
// memory is short.
FftContext* FftCreateContext(uintptr_t userData, uint32_t n, FftProgressCallback callback);
void FftFreeContext(FftContext* context);

// Adds units to ProgressTotal and consults the callback at most once per
// Interval. Returns nonzero to go on, 0 when the callback asked to abort.
int FftProgress(FftContext* context, uint32_t units);

// The functions below work in place on n floats, n a power of two from 4 up
// to the context's Size. They return nonzero on completion and 0 when the
// progress callback aborted them (the buffer is then partly transformed) or
// n is not a size the context serves (the buffer is then untouched).

// n/2 interleaved complex points; forward scales by a / n, inverse by 2 b.
int ComplexFft(FftContext* context, float* buffer, uint32_t n, FftDirection direction, float scale);
int RealFftForward(FftContext* context, float* buffer, uint32_t n, float scale);
int RealFftInverse(FftContext* context, float* buffer, uint32_t n, float scale);
int FftConvolve(FftContext* context, float* buffer, uint32_t n, float forwardScale, float inverseScale,
                FftProductCallback product, void* data);

// buffer = buffer x spectrum, both packed spectra of n values.
void MultiplyPackedSpectra(float* buffer, const float* spectrum, uint32_t n);

// The fast convolution as the engine runs it, free of the two bit-reversal
// permutations: the forward transform leaves the points in bit-reversed
// order (point m at the place of point rev(m) over log2(n/2) bits), the
// spectrum product runs in that order, and the inverse transform takes it so.
// The signal is the first n/2 floats of buffer; the upper half is not read.
// spectrum is a packed spectrum made ready by PrepareConvolutionSpectrum.
// The result equals FftConvolve with MultiplyPackedSpectra up to rounding;
// returns as FftConvolve does.
int FftConvolveBitReversed(FftContext* context, float* buffer, uint32_t n, float forwardScale, float inverseScale,
                           const float* spectrum);

// Makes a packed spectrum of n values ready for FftConvolveBitReversed, in
// place: its points in bit-reversed order, and each pair of frequencies k and
// n/2 - k held as its even and odd parts. Does nothing to a size the context
// does not serve.
void PrepareConvolutionSpectrum(FftContext* context, float* spectrum, uint32_t n);

// The real transforms of the partitioned convolution: the packed spectrum
// with its points in the bit-reversed order FftConvolveBitReversed uses, so
// that neither direction permutes. Spectra made so multiply point by point
// (MultiplyAddPackedSpectra); only the inverse needs to read them back. The
// forward transform reads the first n/2 floats, the upper half taken as
// zero. n at least 32; return as RealFftForward and RealFftInverse do.
int RealFftForwardBitReversed(FftContext* context, float* buffer, uint32_t n, float scale);
int RealFftInverseBitReversed(FftContext* context, float* buffer, uint32_t n, float scale);

// acc += a x b, packed spectra of n values in the same order.
void MultiplyAddPackedSpectra(float* acc, const float* a, const float* b, uint32_t n);

// The true-stereo product in place: left, right = left x ll + right x rl,
// left x lr + right x rr, packed spectra of n values in the same order.
void CrossMultiplyPackedSpectra(float* left, float* right, const float* ll, const float* lr, const float* rl,
                                const float* rr, uint32_t n);
