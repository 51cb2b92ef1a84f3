/*
 * Grades spikes against the recording's own noise and measures how far apart two of them lie. The
 * floor from RecordingNoiseFloor is the yardstick FindSpike needs, and the positions of two peaks
 * are the whole-sample start from which MeasureSpikeDistance refines.
 */
#include "recovery/TimingSpikes.h"

#include "recovery/FractionalReader.h"

#include <algorithm>
#include <cmath>

namespace {

// A spike below 18 dB over the floor cannot be told from noise; below 30 dB
// it is doubtful.
constexpr float kMissingRatio = 8.0f;
constexpr float kLowRatio = 31.6f;

// The stretch of each response that is compared: a little before the peak
// (a response may rise before its largest sample) and the early response.
constexpr uint32_t kBefore = 64;
constexpr uint32_t kAfter = 4096;

// Sums the products of the two stretches, reading the second at fractional positions. The sum is
// not normalised, so values compare only between shifts of the same stretches.
double Correlation(const float* x, uint32_t count, uint32_t first, uint32_t second, double shift, uint32_t length,
                   const FractionalReader& reader) {
    double sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += double(x[first + i]) * reader.At(x, count, double(second) + i + shift);
    return sum;
}

}  // namespace

float RecordingNoiseFloor(const float* x, uint32_t count, uint32_t sampleRate) {
    const uint32_t block = std::max<uint32_t>(1, sampleRate / 20);
    // Negative means no block measured yet. A recording shorter than one block keeps it and gets
    // the minimum floor of 1; a partial last block is ignored.
    double quietest = -1;
    for (uint32_t start = 0; start + block <= count; start += block) {
        double energy = 0;
        for (uint32_t i = start; i < start + block; ++i)
            energy += double(x[i]) * x[i];
        if (quietest < 0 || energy < quietest)
            quietest = energy;
    }
    const double rms = quietest < 0 ? 0 : std::sqrt(quietest / block);
    return static_cast<float>(std::max(rms, 1.0));
}

SpikePeak FindSpike(const float* x, uint32_t count, uint32_t from, uint32_t to, float noiseFloor) {
    SpikePeak peak;
    to = std::min(to, count);
    for (uint32_t i = from; i < to; ++i) {
        // The strict comparison keeps the earliest of equal peaks; an empty or silent range leaves
        // magnitude 0, which grades as Missing.
        if (std::fabs(x[i]) > peak.Magnitude) {
            peak.Magnitude = std::fabs(x[i]);
            peak.Position = i;
        }
    }
    const float ratio = peak.Magnitude / noiseFloor;
    peak.Level = ratio < kMissingRatio ? SpikeLevel::Missing : ratio < kLowRatio ? SpikeLevel::Low : SpikeLevel::Clear;
    return peak;
}

double MeasureSpikeDistance(const float* x, uint32_t count, uint32_t first, uint32_t second,
                            const FractionalReader& reader) {
    // Both starts move back equally, which preserves their distance, and no further than the
    // recording's start: with first at 10, both move by 10.
    const uint32_t before = std::min({kBefore, first, second});
    first -= before;
    second -= before;
    const uint32_t length = std::min<uint32_t>(kAfter + before, count - second);
    auto at = [&](double shift) { return Correlation(x, count, first, second, shift, length, reader); };

    // The best whole shift near the peaks, then the fraction by golden section.
    int bestShift = 0;
    double best = at(0);
    for (int shift = -3; shift <= 3; ++shift) {
        const double value = at(shift);
        if (value > best) {
            best = value;
            bestShift = shift;
        }
    }
    // Golden section reuses one inner point, so each round costs one correlation. The bracket of 2
    // samples falls below 1e-4 after 21 rounds.
    const double golden = 0.6180339887498949;
    double lo = bestShift - 1.0, hi = bestShift + 1.0;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double fa = at(a), fb = at(b);
    while (hi - lo > 1e-4) {
        if (fa > fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - golden * (hi - lo);
            fa = at(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + golden * (hi - lo);
            fb = at(b);
        }
    }
    // A positive shift means the second response lies later than its peak index suggests.
    return double(second) - double(first) + 0.5 * (lo + hi);
}
