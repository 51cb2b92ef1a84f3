/*
 * Designs a low and a high shelf as two-pole recursive sections and runs them in place over one or
 * two channels. DesignShelves turns the settings into coefficients and gives both channels the
 * same design; RunShelves then passes each sample through the low section and on to the high one.
 * Each channel's sections carry their own state from buffer to buffer, so a new design in
 * mid-stream drops that history.
 */
#include "engine/ShelvingFilters.h"

#include <cmath>

// Decibels at multiples of 1000/44100 of the sampling rate, from index 0 up;
// HighShelfCorrectionGain interpolates between neighbours.
const double HighShelfCorrection[16] = {0, -1, -2, -3, -4, -5, -5, -6, -7, -8, -9, -10, -11, -12, -12, -13};

namespace {

// The tuning constants are the design's own values, kept as written so that
// coefficients come out the same everywhere.
constexpr double kTwoPi = 6.28318530718;
constexpr double kPi = 3.14159265356;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kFiveElevenths = 0.45454545454545453;
constexpr double kTenThirtyThirds = 0.30303030303030304;
constexpr double kLowCutBreak = 0.011337868480725623;  // 500 / 44100
constexpr double kCorrectionStep = 1000.0 / 44100.0;

double Limit(double f, double low, double high) {
    if (f < low)
        return low;
    if (f > high)
        return high;
    return f;
}

// The two-pole section tuned at f' with quality q; the state starts at 0.
void TuneSection(ShelfSection& s, double tuning, double q) {
    const double f = Limit(tuning, 0.0003, 0.49);
    const double theta = kTwoPi * f;
    // r is the pole radius. With f and q positive it stays below 1, which keeps the recursion
    // stable.
    const double r = std::exp(-kPi * f / q);
    s.A1 = 2.0 * r * std::cos(theta);
    s.A2 = r * r;
    s.B0 = 1.0 - s.A1 + s.A2;  // unity gain at zero frequency
    s.Y1 = 0.0;
    s.Y2 = 0.0;
}

ShelfSection DesignLowShelf(int on, int freq, int gain, int rate) {
    ShelfSection s;
    if (!on || gain == 0)
        return s;
    const double db = gain / 10.0;
    const double f = static_cast<double>(freq) / rate;
    if (gain > 0) {
        s.Kind = ShelfBoost;
        TuneSection(s, f * kTwoThirds, 0.7);
        s.GainDirect = 1.0;
        // The section passes zero frequency unchanged, so the gain there is the sum of both
        // factors: a gain of 60 gives db 6 and 1 + 0.41.
        s.GainFiltered = std::pow(10.0, db / 40.0) - 1.0;
    } else {
        s.Kind = ShelfCut;
        TuneSection(s, f < kLowCutBreak ? f * kFiveElevenths : f * kTenThirtyThirds, 0.1);
        s.GainDirect = db <= -15.0 ? 0.0 : std::pow(10.0, db / 40.0);
        // A cut filters v - y, which vanishes at zero frequency and leaves GainDirect alone; far
        // above the tuning y fades and the two factors add up to 1.
        s.GainFiltered = 1.0 - s.GainDirect;
    }
    return s;
}

ShelfSection DesignHighShelf(int on, int freq, int gain, int rate) {
    ShelfSection s;
    if (!on || gain == 0)
        return s;
    const double db = gain / 10.0;
    const double f = static_cast<double>(freq) / rate;
    double tuning;
    if (gain > 0) {
        s.Kind = ShelfBoost;
        tuning = Limit(f, 0.0003, 0.49);
        TuneSection(s, tuning, 0.7);
        s.GainFiltered = std::pow(10.0, db / 20.0) - 1.0;
    } else {
        s.Kind = ShelfCut;
        const double f1 = Limit(f, 0.0004, 0.49);
        // The two branches meet at f1 0.125, where both give 0.05; at the upper limit of 0.49 the
        // tuning reaches about 0.482.
        tuning = f1 < 0.125 ? 0.4 * f1 : f1 * (0.4 + 1.6 * (f1 - 0.125));
        TuneSection(s, tuning, 0.3);
        s.GainFiltered = db <= -15.0 ? -1.0 : std::pow(10.0, db / 20.0) - 1.0;
    }
    s.K = HighShelfCorrectionGain(tuning);
    s.GainDirect = 1.0;
    return s;
}

// Runs one channel's pair of sections over a buffer, with the state held in
// locals for the length of the loop.
void RunChannel(ShelfSection& low, ShelfSection& high, float* x, int count) {
    const bool lowOn = low.Kind != ShelfOff;
    const bool highOn = high.Kind != ShelfOff;
    if (!lowOn && !highOn)
        return;
    const bool lowCut = low.Kind == ShelfCut;
    double ly1 = low.Y1, ly2 = low.Y2;
    double hy1 = high.Y1, hy2 = high.Y2;
    for (int i = 0; i < count; ++i) {
        double v = x[i];
        if (lowOn) {
            const double y = low.A1 * ly1 - low.A2 * ly2 + low.B0 * v;
            ly2 = ly1;
            ly1 = y;
            const double u = lowCut ? v - y : y;
            v = low.GainFiltered * u + low.GainDirect * v;
        }
        if (highOn) {
            const double y = high.A1 * hy1 - high.A2 * hy2 + high.K * v;
            // The second difference is zero for a constant signal, so low frequencies pass with
            // GainDirect alone. It needs the two older outputs, so the state shifts afterwards.
            const double u = y - 2.0 * hy1 + hy2;
            v = high.GainFiltered * u + high.GainDirect * v;
            hy2 = hy1;
            hy1 = y;
        }
        x[i] = static_cast<float>(v);
    }
    // The state goes back so that the next buffer continues where this one ended.
    low.Y1 = ly1;
    low.Y2 = ly2;
    high.Y1 = hy1;
    high.Y2 = hy2;
}

}  // namespace

double HighShelfCorrectionGain(double tuning) {
    const double fc = Limit(tuning, 0.0003, 0.49);
    int i = 1;
    double h = kCorrectionStep;
    // Finds the segment that holds fc. For 0.05 the loop stops at i 3, and v is -2 less 0.205 of a
    // step, about -2.2 dB or a factor of 0.78; 44.1 is one over the step.
    while (h < fc && i < 16) {
        h += kCorrectionStep;
        ++i;
    }
    if (i == 16)
        i = 15;  // above the table the last segment is extended
    const double v = HighShelfCorrection[i - 1] +
                     (fc - (i - 1) * kCorrectionStep) * 44.1 * (HighShelfCorrection[i] - HighShelfCorrection[i - 1]);
    return std::pow(10.0, v / 20.0);
}

void DesignShelves(ShelvingFilters& shelves, const ShelfSettings& settings, int rate) {
    ShelfSection low, high;
    // Without a processing rate there is no frequency to tune at: no filtering.
    if (rate > 0) {
        low = DesignLowShelf(settings.LowShelfOn, settings.LowShelfFreq, settings.LowShelfGain, rate);
        high = DesignHighShelf(settings.HighShelfOn, settings.HighShelfFreq, settings.HighShelfGain, rate);
    }
    for (int ch = 0; ch < 2; ++ch) {
        shelves.Low[ch] = low;
        shelves.High[ch] = high;
    }
}

void RunShelves(ShelvingFilters& shelves, float* left, float* right, int count) {
    RunChannel(shelves.Low[0], shelves.High[0], left, count);
    if (right)
        RunChannel(shelves.Low[1], shelves.High[1], right, count);
}
