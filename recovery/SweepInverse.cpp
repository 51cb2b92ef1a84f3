#include "recovery/SweepInverse.h"

#include "engine/Fft.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInBand = 1e-7;          // lambda inside the band, of the band's mean power
constexpr double kEdgeOctaves = 1.0 / 3;  // lambda rises over this much outside each edge

// lambda's weight at f: kInBand inside lowHz..highHz, 1 beyond a third of an
// octave outside, a raised cosine in log frequency between.
double Weight(double f, double lowHz, double highHz) {
    double octaves = 0;
    if (f < lowHz)
        octaves = f > 0 ? std::log2(lowHz / f) : kEdgeOctaves;
    else if (f > highHz)
        octaves = std::log2(f / highHz);
    if (octaves <= 0)
        return kInBand;
    if (octaves >= kEdgeOctaves)
        return 1.0;
    const double rise = 0.5 - 0.5 * std::cos(kPi * octaves / kEdgeOctaves);
    return kInBand + (1.0 - kInBand) * rise;
}

// |H(f)| of a fourth-order Butterworth high-pass at cutoff; with zero
// phase nothing above the cutoff turns, unlike the recursive filter.
double HighPassMagnitude(double f, double cutoff) {
    if (cutoff <= 0)
        return 1.0;
    return f > 0 ? 1.0 / std::sqrt(1.0 + std::pow(cutoff / f, 8)) : 0.0;
}

}  // namespace

SweepInverse::SweepInverse(FftContext* context, const float* sweep, uint32_t count, uint32_t n, uint32_t sampleRate,
                           double lowHz, double highHz, double lowCutHz)
    : context_(context), n_(n), inverse_(n, 0.0f) {
    std::copy(sweep, sweep + std::min(count, n), inverse_.begin());
    RealFftForward(context_, inverse_.data(), n_, 1.0f);

    // Packed bins: [0] DC, [1] Nyquist, then (Re, Im) of bins 1..n/2-1.
    const uint32_t bins = n_ / 2;
    const double binHz = double(sampleRate) / n_;
    std::vector<double> power(bins + 1);
    power[0] = double(inverse_[0]) * inverse_[0];
    power[bins] = double(inverse_[1]) * inverse_[1];
    for (uint32_t k = 1; k < bins; ++k)
        power[k] = double(inverse_[2 * k]) * inverse_[2 * k] + double(inverse_[2 * k + 1]) * inverse_[2 * k + 1];
    double bandPower = 0;
    uint32_t bandBins = 0;
    for (uint32_t k = 0; k <= bins; ++k) {
        const double f = k * binHz;
        if (f >= lowHz && f <= highHz) {
            bandPower += power[k];
            ++bandBins;
        }
    }
    const double mean = bandBins ? bandPower / bandBins : 1.0;

    // Forward(h) = Y / X / n for the unscaled inverse transform that Apply uses.
    auto divide = [&](uint32_t k) {
        const double f = k * binHz;
        return HighPassMagnitude(f, lowCutHz) / (n_ * (power[k] + mean * Weight(f, lowHz, highHz)));
    };
    inverse_[0] = static_cast<float>(inverse_[0] * divide(0));
    inverse_[1] = static_cast<float>(inverse_[1] * divide(bins));
    for (uint32_t k = 1; k < bins; ++k) {
        const double scale = divide(k);
        inverse_[2 * k] = static_cast<float>(inverse_[2 * k] * scale);
        inverse_[2 * k + 1] = static_cast<float>(-inverse_[2 * k + 1] * scale);
    }
}

bool SweepInverse::Apply(float* buffer) const {
    if (!RealFftForward(context_, buffer, n_, 1.0f))
        return false;
    MultiplyPackedSpectra(buffer, inverse_.data(), n_);
    return RealFftInverse(context_, buffer, n_, 1.0f) != 0;
}
