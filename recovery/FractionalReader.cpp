/*
 * Tabulates a windowed-sinc kernel once, then reads a signal between its samples as a weighted sum
 * of the samples around the position. At blends two neighbouring table rows, and Resample calls it
 * along evenly spaced positions. The table does not change after construction, so one reader can
 * serve several channels.
 */
#include "recovery/FractionalReader.h"

#include <cmath>

namespace {

constexpr int kHalfWidth = 48;
constexpr int kTaps = 2 * kHalfWidth;
constexpr int kPhases = 512;
constexpr double kBeta = 9.0;  // stop band about 90 dB down
constexpr double kPi = 3.14159265358979323846;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

double Kernel(double t) {
    const double u = t / kHalfWidth;
    if (std::fabs(u) >= 1.0)
        return 0.0;
    const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
    return sinc * BesselI0(kBeta * std::sqrt(1.0 - u * u)) / BesselI0(kBeta);
}

}  // namespace

// Row p holds the taps for the fraction p / kPhases: tap j (0..kTaps-1) weighs
// sample floor(position) + j - kHalfWidth + 1 at distance j - kHalfWidth + 1 - fraction.
FractionalReader::FractionalReader() : table_(size_t{kPhases + 1} * kTaps) {
    // The extra row, for a fraction of exactly 1, gives phase 511 a following row to blend with.
    for (int p = 0; p <= kPhases; ++p) {
        const double fraction = double(p) / kPhases;
        for (int j = 0; j < kTaps; ++j)
            table_[size_t(p) * kTaps + j] = static_cast<float>(Kernel(j - kHalfWidth + 1 - fraction));
    }
}

float FractionalReader::At(const float* x, uint32_t count, double position) const {
    const double whole = std::floor(position);
    const double scaled = (position - whole) * kPhases;
    // A position of -1e-20 has floor -1 and a difference that rounds to 1, so scaled is 512. Phase
    // then stays at 511 and mix becomes 1, which keeps row b inside the table.
    const int phase = scaled < kPhases ? static_cast<int>(scaled) : kPhases - 1;
    const float mix = static_cast<float>(scaled - phase);
    const float* a = &table_[size_t(phase) * kTaps];
    const float* b = a + kTaps;
    const int64_t start = static_cast<int64_t>(whole) - kHalfWidth + 1;
    // Taps outside the signal are skipped, which equals reading zeros. At position 10.25 start is
    // -37, so the sum begins with tap 37.
    const int jFirst = start < 0 ? static_cast<int>(-start) : 0;
    const int64_t beyond = start + kTaps - int64_t{count};
    const int jEnd = beyond > 0 ? static_cast<int>(kTaps - beyond) : kTaps;
    float sum = 0.0f;
    for (int j = jFirst; j < jEnd; ++j)
        sum += x[start + j] * (a[j] + mix * (b[j] - a[j]));
    return sum;
}

void FractionalReader::Resample(const float* x, uint32_t count, double origin, double step, int64_t first, float* out,
                                uint32_t frames) const {
    // Computing each position from its index keeps rounding errors from adding up over a long
    // stretch.
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = At(x, count, origin + double(first + int64_t{i}) * step);
}
