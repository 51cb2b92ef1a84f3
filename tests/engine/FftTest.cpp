#include "engine/Fft.h"

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/FftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// e^(+2 pi i j / n) for j = 0..n-1, each from its own sine and cosine.
std::vector<Complex> Roots(size_t n) {
    std::vector<Complex> roots(n);
    for (size_t j = 0; j < n; ++j) {
        roots[j] = std::polar(1.0, 2 * kPi * static_cast<double>(j) / static_cast<double>(n));
    }
    return roots;
}

// out[k] = sum over m of in[m stride] e^(+2 pi i k m / n), recursively by
// halves; roots[j rootStride] is e^(+2 pi i j / n).
void RecursiveDft(const Complex* in, size_t stride, Complex* out, size_t n, const Complex* roots, size_t rootStride) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    RecursiveDft(in, 2 * stride, out, n / 2, roots, 2 * rootStride);
    RecursiveDft(in + stride, 2 * stride, out + n / 2, n / 2, roots, 2 * rootStride);
    for (size_t k = 0; k < n / 2; ++k) {
        const Complex t = roots[k * rootStride] * out[k + n / 2];
        out[k + n / 2] = out[k] - t;
        out[k] += t;
    }
}

// The spectrum X[0..n/2] of real x under the transform's convention
// (positive exponent, 1/n), in double precision: a direct DFT for small n,
// the recursive FFT above for large n.
std::vector<Complex> ReferenceSpectrum(const std::vector<float>& x, bool direct) {
    const size_t n = x.size();
    const std::vector<Complex> roots = Roots(n);
    std::vector<Complex> spectrum(n / 2 + 1);
    if (direct) {
        for (size_t k = 0; k <= n / 2; ++k) {
            Complex sum = 0;
            for (size_t m = 0; m < n; ++m) {
                sum += static_cast<double>(x[m]) * roots[(k * m) % n];
            }
            spectrum[k] = sum / static_cast<double>(n);
        }
        return spectrum;
    }
    std::vector<Complex> in(x.begin(), x.end());
    std::vector<Complex> out(n);
    RecursiveDft(in.data(), 1, out.data(), n, roots.data(), 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        spectrum[k] = out[k] / static_cast<double>(n);
    }
    return spectrum;
}

// Relative RMS distance of a packed spectrum from X[0..n/2].
double SpectrumError(const std::vector<float>& packed, const std::vector<Complex>& reference) {
    const size_t n = packed.size();
    double error = std::norm(Complex(packed[0]) - reference[0]) + std::norm(Complex(packed[1]) - reference[n / 2]);
    double energy = std::norm(reference[0]) + std::norm(reference[n / 2]);
    for (size_t k = 1; k < n / 2; ++k) {
        error += std::norm(Complex(packed[2 * k], packed[2 * k + 1]) - reference[k]);
        energy += std::norm(reference[k]);
    }
    return std::sqrt(error / energy);
}

double SignalError(const std::vector<float>& y, const std::vector<double>& reference) {
    double error = 0;
    double energy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        error += (y[i] - reference[i]) * (y[i] - reference[i]);
        energy += reference[i] * reference[i];
    }
    return std::sqrt(error / energy);
}

class FftKernelSetTest : public testing::TestWithParam<KernelSet> {};

INSTANTIATE_TEST_SUITE_P(Kernels, FftKernelSetTest, testing::ValuesIn(AvailableKernelSets()), KernelSetName);

// For every n from 4 to 2^19: the forward transform's distance from the
// double-precision spectrum and the round trip's distance from the input,
// both as relative RMS errors.
TEST_P(FftKernelSetTest, ForwardMatchesReferenceAndRoundTripRestoresInput) {
    for (int bits = 2; bits <= 19; ++bits) {
        const uint32_t n = 1u << bits;
        SCOPED_TRACE("n = " + std::to_string(n));
        ContextPtr context = MakeContext(n, GetParam().Kernels);
        ASSERT_NE(context, nullptr);
        const std::vector<float> x = RandomSignal(n, n);
        const std::vector<Complex> reference = ReferenceSpectrum(x, n <= 1024);
        const double limit = 1e-6 * bits;

        std::vector<float> buffer = x;
        ASSERT_NE(RealFftForward(context.get(), buffer.data(), n, 1.0f), 0);
        EXPECT_LT(SpectrumError(buffer, reference), limit);

        ASSERT_NE(RealFftInverse(context.get(), buffer.data(), n, 1.0f), 0);
        EXPECT_LT(SignalError(buffer, std::vector<double>(x.begin(), x.end())), limit);
    }
}

TEST(FftReference, RecursiveAgreesWithDirect) {
    const std::vector<float> x = RandomSignal(1024, 7);
    const std::vector<Complex> direct = ReferenceSpectrum(x, true);
    const std::vector<Complex> recursive = ReferenceSpectrum(x, false);
    for (size_t k = 0; k < direct.size(); ++k) {
        EXPECT_LT(std::abs(direct[k] - recursive[k]), 1e-14) << k;
    }
}

int MultiplyBySpectrum(FftContext*, float* buffer, uint32_t n, void* data) {
    MultiplyPackedSpectra(buffer, static_cast<const float*>(data), n);
    return 1;
}

// As the engine uses it: the impulse's spectrum made once, then one fast
// convolution of a block: (b / n) times the linear convolution, n - 1 values,
// the last position empty. Both forms: through the product callback in
// natural order, and in bit-reversed order, where the block's upper half
// holds garbage that must not be read and the context serves a larger size.
TEST_P(FftKernelSetTest, ConvolveMatchesDirectConvolution) {
    for (bool bitReversed : {false, true}) {
        for (uint32_t n : {16u, 32u, 64u, 128u, 1024u, 8192u, 16384u}) {
            SCOPED_TRACE("n = " + std::to_string(n) + (bitReversed ? ", bit-reversed" : ", natural"));
            ContextPtr context = MakeContext(bitReversed ? 2 * n : n, GetParam().Kernels);
            ASSERT_NE(context, nullptr);
            std::vector<float> x = RandomSignal(n / 2, 2 * n);
            std::vector<float> h = RandomSignal(n / 2, 2 * n + 1);
            std::vector<double> direct(n, 0.0);
            for (uint32_t i = 0; i < n / 2; ++i) {
                for (uint32_t j = 0; j < n / 2; ++j) {
                    direct[i + j] += static_cast<double>(x[i]) * h[j];
                }
            }
            const float b = 0.75f;
            for (double& v : direct) {
                v *= b / n;
            }
            x.resize(n, bitReversed ? 1e30f : 0.0f);
            h.resize(n, 0.0f);
            ASSERT_NE(RealFftForward(context.get(), h.data(), n, 1.0f), 0);
            if (bitReversed) {
                PrepareConvolutionSpectrum(context.get(), h.data(), n);
                ASSERT_NE(FftConvolveBitReversed(context.get(), x.data(), n, 1.0f, b, h.data()), 0);
            } else {
                ASSERT_NE(FftConvolve(context.get(), x.data(), n, 1.0f, b, MultiplyBySpectrum, h.data()), 0);
            }
            EXPECT_LT(SignalError(x, direct), 1e-6 * std::log2(n));
            double peak = 0;
            for (double v : direct) {
                peak = std::max(peak, std::fabs(v));
            }
            EXPECT_LT(std::fabs(x[n - 1]), 1e-5 * peak);
        }
    }
}

// The true-stereo convolution in its steps: each output is (b / n) times
// the sum of both inputs' linear convolutions with its two impulses (left
// out: ll and rl, right out: lr and rr), the inputs' upper halves garbage
// that must not be read, the two halves of the product run in either order.
TEST_P(FftKernelSetTest, TrueStereoConvolutionMatchesDirectConvolutions) {
    for (uint32_t n : {32u, 64u, 128u, 1024u, 4096u}) {
        for (int firstHalf : {0, 1}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", first half " + std::to_string(firstHalf));
            ContextPtr context = MakeContext(2 * n, GetParam().Kernels);
            ASSERT_NE(context, nullptr);
            std::vector<float> x[2] = {RandomSignal(n / 2, 3 * n), RandomSignal(n / 2, 3 * n + 1)};
            std::vector<float> h[4];  // ll, lr, rl, rr
            for (uint32_t m = 0; m < 4; ++m) {
                h[m] = RandomSignal(n / 2, 3 * n + 2 + m);
            }
            const float b = 0.75f;
            std::vector<double> direct[2] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
            for (uint32_t o = 0; o < 2; ++o) {
                for (uint32_t in = 0; in < 2; ++in) {
                    const std::vector<float>& path = h[2 * in + o];
                    for (uint32_t i = 0; i < n / 2; ++i) {
                        for (uint32_t j = 0; j < n / 2; ++j) {
                            direct[o][i + j] += static_cast<double>(x[in][i]) * path[j] * b / n;
                        }
                    }
                }
            }
            const float* spectra[4];
            for (uint32_t m = 0; m < 4; ++m) {
                h[m].resize(n, 0.0f);
                ASSERT_NE(RealFftForward(context.get(), h[m].data(), n, 1.0f), 0);
                PrepareConvolutionSpectrum(context.get(), h[m].data(), n);
                spectra[m] = h[m].data();
            }
            for (std::vector<float>& v : x) {
                v.resize(n, 1e30f);
                ASSERT_NE(ConvolutionForwardBitReversed(context.get(), v.data(), n, 1.0f), 0);
            }
            CrossProductBitReversed(context.get(), x[0].data(), x[1].data(), spectra, n, firstHalf);
            CrossProductBitReversed(context.get(), x[0].data(), x[1].data(), spectra, n, 1 - firstHalf);
            for (uint32_t o = 0; o < 2; ++o) {
                ASSERT_NE(ConvolutionInverseBitReversed(context.get(), x[o].data(), n, b), 0);
                EXPECT_LT(SignalError(x[o], direct[o]), 1e-6 * std::log2(n)) << "output " << o;
            }
        }
    }
}

// The tile exchange of the bit reversal: point m trades places with point
// rev(m), the values travelling whole; each point is tagged with its index.
TEST_P(FftKernelSetTest, BitReversalMovesEveryPointToItsReversedIndex) {
    for (uint32_t points : {16u, 32u, 64u, 2048u, 131072u}) {
        SCOPED_TRACE("points = " + std::to_string(points));
        const int bits = static_cast<int>(std::log2(points));
        std::vector<float> buffer(2 * points);
        for (uint32_t m = 0; m < points; ++m) {
            buffer[2 * m] = static_cast<float>(m);
            buffer[2 * m + 1] = -static_cast<float>(m);
        }
        GetParam().Kernels->BitReverse(buffer.data(), points);
        for (uint32_t m = 0; m < points; ++m) {
            uint32_t r = 0;
            for (int b = 0; b < bits; ++b) {
                r = (r << 1) | ((m >> b) & 1u);
            }
            ASSERT_EQ(buffer[2 * m], static_cast<float>(r)) << m;
            ASSERT_EQ(buffer[2 * m + 1], -static_cast<float>(r)) << m;
        }
    }
}

TEST_P(FftKernelSetTest, UnitImpulseHasFlatSpectrum) {
    for (uint32_t n : {4u, 8u, 16u, 32u, 64u, 128u, 1024u, 65536u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        ContextPtr context = MakeContext(n, GetParam().Kernels);
        std::vector<float> buffer(n, 0.0f);
        buffer[0] = 1.0f;
        ASSERT_NE(RealFftForward(context.get(), buffer.data(), n, 1.0f), 0);
        const float level = 1.0f / static_cast<float>(n);
        EXPECT_EQ(buffer[0], level);
        EXPECT_EQ(buffer[1], level);
        for (uint32_t k = 1; k < n / 2; ++k) {
            ASSERT_FLOAT_EQ(buffer[2 * k], level) << k;
            ASSERT_NEAR(buffer[2 * k + 1], 0.0f, 1e-7f * level) << k;
        }
    }
}

// The complex transform's own scales: forward a / n, inverse 2 b; a unit
// impulse at point 1 turns forward by +2 pi k / (n/2) per point.
TEST_P(FftKernelSetTest, ComplexTransformScalesAndSign) {
    for (uint32_t n : {8u, 16u, 32u, 64u, 256u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        ContextPtr context = MakeContext(n, GetParam().Kernels);
        const uint32_t points = n / 2;
        std::vector<float> buffer(n, 0.0f);
        buffer[2] = 1.0f;
        ASSERT_NE(ComplexFft(context.get(), buffer.data(), n, FftForward, 3.0f), 0);
        for (uint32_t k = 0; k < points; ++k) {
            const double angle = 2 * kPi * k / points;
            EXPECT_NEAR(buffer[2 * k], 3.0 / n * std::cos(angle), 1e-7) << k;
            EXPECT_NEAR(buffer[2 * k + 1], 3.0 / n * std::sin(angle), 1e-7) << k;
        }
        ASSERT_NE(ComplexFft(context.get(), buffer.data(), n, FftInverse, 0.5f), 0);
        // Inverse of forward: points x (a / n) x 2b = 3 / 2 at point 1.
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(buffer[i], i == 2 ? 1.5f : 0.0f, 1e-6f) << i;
        }
    }
}

TEST_P(FftKernelSetTest, MultiplyPackedSpectraIsPointwiseComplexProduct) {
    for (uint32_t n : {4u, 8u, 16u, 64u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<float> buffer = RandomSignal(n, 11);
        const std::vector<float> spectrum = RandomSignal(n, 12);
        const std::vector<float> original = buffer;
        GetParam().Kernels->Multiply(buffer.data(), spectrum.data(), n);
        EXPECT_FLOAT_EQ(buffer[0], original[0] * spectrum[0]);
        EXPECT_FLOAT_EQ(buffer[1], original[1] * spectrum[1]);
        for (uint32_t k = 1; k < n / 2; ++k) {
            const std::complex<float> expected = std::complex<float>(original[2 * k], original[2 * k + 1]) *
                                                 std::complex<float>(spectrum[2 * k], spectrum[2 * k + 1]);
            EXPECT_NEAR(buffer[2 * k], expected.real(), 1e-6f) << k;
            EXPECT_NEAR(buffer[2 * k + 1], expected.imag(), 1e-6f) << k;
        }
    }
}

// A context serves every power of two up to its own size.
TEST(Fft, LargerContextServesSmallerSizes) {
    ContextPtr context(FftCreateContext(0, 1u << 14, nullptr));
    ASSERT_NE(context, nullptr);
    for (uint32_t n : {4u, 16u, 32u, 64u, 2048u, 8192u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<float> x = RandomSignal(n, 3 * n);
        std::vector<float> buffer = x;
        ASSERT_NE(RealFftForward(context.get(), buffer.data(), n, 1.0f), 0);
        EXPECT_LT(SpectrumError(buffer, ReferenceSpectrum(x, n <= 1024)), 1e-6 * std::log2(n));
    }
}

TEST(Fft, SizesTheContextDoesNotServeAreRefusedUntouched) {
    ContextPtr context(FftCreateContext(0, 64, nullptr));
    ASSERT_NE(context, nullptr);
    for (uint32_t n : {0u, 2u, 48u, 128u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<float> x = RandomSignal(128, 5);
        std::vector<float> buffer = x;
        EXPECT_EQ(ComplexFft(context.get(), buffer.data(), n, FftForward, 1.0f), 0);
        EXPECT_EQ(RealFftForward(context.get(), buffer.data(), n, 1.0f), 0);
        EXPECT_EQ(RealFftInverse(context.get(), buffer.data(), n, 1.0f), 0);
        EXPECT_EQ(FftConvolve(context.get(), buffer.data(), n, 1.0f, 1.0f, MultiplyBySpectrum, buffer.data()), 0);
        EXPECT_EQ(buffer, x);
    }
}

}  // namespace
