/*
 * Builds a repeatable room impulse, convolves a tone with it into a simulated recording, and
 * measures how far a recovered impulse lies from the known one. Convolution, band limiting and
 * correlation all run through Forward and Transform, which work on power-of-two lengths; the
 * callers pad with zeros so that circular results do not wrap into the samples they keep. The
 * measurement band-limits both impulses, aligns them to a fraction of a sample, fits a gain and
 * compares what is left. Nothing is shared between calls, and the random generators start from
 * fixed seeds.
 */
#include "tools/SyntheticRoom.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace {

using Spectrum = std::vector<std::complex<double>>;
constexpr double kPi = 3.14159265358979323846;

// X[k] = sum x[n] e^(-2 pi i k n / N) in place, N a power of two; the
// inverse scales by 1 / N.
void Transform(Spectrum& x, bool inverse) {
    const size_t n = x.size();
    // Bit-reversal order: j counts up from the top bit while i counts from the bottom one. For n =
    // 8, i = 1, 2, 3 gives j = 4, 2, 6; the test i < j swaps each pair once instead of swapping it
    // back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Butterflies join neighbouring transforms of len / 2 into one of len, until a single one
    // spans the array.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, (inverse ? 2 : -2) * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                // Exact twiddles every 64 steps keep the rounding of the recurrence small.
                w = (k + 1) % 64 ? w * step : std::polar(1.0, (inverse ? 2 : -2) * kPi * double(k + 1) / double(len));
            }
        }
    }
    if (inverse)
        for (auto& v : x)
            v /= double(n);
}

// A power of two is returned unchanged, 1024 for 1024 and 2048 for 1025; 0 gives 1.
size_t PowerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

// Pads x with zeros to n, or cuts it there if it is longer.
Spectrum Forward(const RoomSignal& x, size_t n) {
    Spectrum s(n);
    for (size_t i = 0; i < std::min(n, x.size()); ++i)
        s[i] = x[i];
    Transform(s, false);
    return s;
}

// The frequency of bin b of n in radians per sample, negative above n / 2.
double BinOmega(size_t b, size_t n) { return 2 * kPi * (b <= n / 2 ? double(b) : double(b) - double(n)) / double(n); }

// With 40 and 18522 Hz at a rate of 44100, the gain rises from 32 to 40 Hz (0.5 at 36 Hz) and
// falls from 18522 to 19404 Hz.
double BandGain(double f, uint32_t rate, double lowHz, double highHz) {
    const double lowStart = 0.8 * lowHz, highEnd = highHz + 0.02 * rate;
    if (f <= lowStart || f >= highEnd)
        return 0;
    if (f < lowHz)
        return 0.5 - 0.5 * std::cos(kPi * (f - lowStart) / (lowHz - lowStart));
    if (f > highHz)
        return 0.5 + 0.5 * std::cos(kPi * (f - highHz) / (highEnd - highHz));
    return 1;
}

// y at n / (1 + fast) for a recorder whose clock runs `fast` too fast: a
// Kaiser-windowed sinc of 256 taps from a table of 4096 phases, interpolated,
// far below the noise the measurements add.
RoomSignal Resample(const RoomSignal& y, double fast, size_t count) {
    const int half = 128, taps = 2 * half, phases = 4096;
    const double beta = 14;
    // The power series of the modified Bessel function of order zero, which shapes the Kaiser
    // window. Its argument is at most beta here, so the terms have died out long before the last
    // one.
    auto bessel = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 80; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    // Row p, tap j weighs sample floor(p) + j - half + 1 at distance j - half + 1 - p / phases.
    std::vector<double> table(size_t(phases + 1) * taps);
    for (int p = 0; p <= phases; ++p)
        for (int j = 0; j < taps; ++j) {
            const double t = j - half + 1 - double(p) / phases;
            const double u = t / half;
            const double sinc = t == 0 ? 1 : std::sin(kPi * t) / (kPi * t);
            // The distance t runs from -128 to 128; the two ends are the window's edges and weigh
            // 0.
            table[size_t(p) * taps + j] =
                std::fabs(u) >= 1 ? 0 : sinc * bessel(beta * std::sqrt(1 - u * u)) / bessel(beta);
        }
    RoomSignal out(count, 0.0);
    for (size_t n = 0; n < count; ++n) {
        // At 100 ppm fast, recorded sample 1000100 falls on the player's sample 1000000.
        const double p = double(n) / (1 + fast);
        const double whole = std::floor(p);
        const double scaled = (p - whole) * phases;
        // The bound keeps the following row b inside the table.
        const int phase = std::min(int(scaled), phases - 1);
        const double mix = scaled - phase;
        const double* a = &table[size_t(phase) * taps];
        const double* b = a + taps;
        const int64_t start = int64_t(whole) - half + 1;
        double sum = 0;
        for (int j = 0; j < taps; ++j) {
            const int64_t at = start + j;
            // Samples outside y count as silence.
            if (at >= 0 && at < int64_t(y.size()))
                sum += y[size_t(at)] * (a[j] + mix * (b[j] - a[j]));
        }
        out[n] = sum;
    }
    return out;
}

}  // namespace

// At 48000 Hz and 0.8 s the direct sound is sample 240 and the impulse is 240 + 57600 samples
// long. The length must reach past the last reflection, 42 ms after the direct sound.
RoomSignal MakeSyntheticRoom(uint32_t rate, double rt60) {
    const double fs = rate;
    const size_t direct = size_t(std::lround(kRoomDirectSeconds * fs));
    RoomSignal h(direct + size_t(1.5 * rt60 * fs), 0.0);
    h[direct] = 1.0;
    static const double reflections[][2] = {{0.0031, 0.61}, {0.0073, -0.47}, {0.0119, 0.40}, {0.0172, -0.33},
                                            {0.0235, 0.28}, {0.0310, -0.22}, {0.0420, 0.18}};
    for (const auto& r : reflections)
        h[direct + size_t(std::lround(r[0] * fs))] += r[1];
    // Amplitude falls 60 dB (a factor 1000) in rt60 seconds.
    const double decay = 3 * std::log(10.0) / rt60;
    // The seed and the order of the draws define the room: a comparison rebuilds the tail the
    // recording was made with, so changing either makes existing recordings belong to another
    // room.
    std::mt19937 random(20261221);
    std::normal_distribution<double> noise(0.0, 0.04);
    for (size_t i = direct + size_t(0.002 * fs); i < h.size(); ++i) {
        const double t = double(i - direct) / fs;
        const double onset = std::min(1.0, t / 0.02);  // the diffuse field builds up over 20 ms
        h[i] += noise(random) * onset * std::exp(-decay * t);
    }
    return h;
}

RoomSignal RecordInRoom(const RoomSignal& tone, const RoomSignal& room, uint32_t rate,
                        const RoomRecordingOptions& options) {
    // The full length of a linear convolution; a transform shorter than this would fold the
    // reverberation's end onto the start.
    const size_t length = tone.size() + room.size() - 1;
    const size_t n = PowerOfTwoAtLeast(length);
    Spectrum y = Forward(tone, n);
    const Spectrum h = Forward(room, n);
    for (size_t k = 0; k < n; ++k)
        y[k] *= h[k];
    Transform(y, true);
    // The player's time line, from the lead before the tone to the tail after it.
    const size_t lead = size_t(options.LeadSeconds * rate);
    const size_t played = lead + tone.size() + size_t(options.TailSeconds * rate);
    RoomSignal heard(played, 0.0);
    // Reverberation that outlasts the tail is cut off, as when a recorder is stopped.
    for (size_t i = 0; i < std::min(length, played - lead); ++i)
        heard[lead + i] = y[i].real();
    const double fast = options.ClockPpm * 1e-6;
    // The sample count grows with the clock, so the recording still covers the same stretch of the
    // player's time.
    RoomSignal recorded = fast != 0 ? Resample(heard, fast, size_t(double(played) * (1 + fast))) : heard;
    double peak = 0;
    for (double v : recorded)
        peak = std::max(peak, std::fabs(v));
    // The peak is taken after resampling and before the noise: -1 dBFS puts it near 29205. The
    // noise level refers to full scale and not to the tone, so -60 dBFS is about 32.8 RMS.
    const double scale = 32768 * std::pow(10.0, options.PeakDbfs / 20) / peak;
    std::mt19937 random(4711);
    std::normal_distribution<double> noise(0.0, 32768 * std::pow(10.0, options.NoiseDbfs / 20));
    for (double& v : recorded)
        v = v * scale + noise(random);
    return recorded;
}

void BandLimitRoom(RoomSignal& x, uint32_t rate, double lowHz, double highHz) {
    // A zero-phase filter rings both ways in time. What rings before the start wraps to the end of
    // the padding, which is dropped.
    const size_t n = PowerOfTwoAtLeast(2 * x.size());
    Spectrum s = Forward(x, n);
    // Using the absolute frequency gives a bin and its mirror the same gain, which keeps the
    // result real.
    for (size_t b = 0; b < n; ++b)
        s[b] *= BandGain(std::fabs(BinOmega(b, n)) * rate / (2 * kPi), rate, lowHz, highHz);
    Transform(s, true);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = s[i].real();
}

ImpulseError MeasureImpulseError(const RoomSignal& recovered, const RoomSignal& known, uint32_t rate, double lowHz,
                                 double highHz, double seconds) {
    ImpulseError result;
    RoomSignal r = recovered, k = known;
    BandLimitRoom(r, rate, lowHz, highHz);
    BandLimitRoom(k, rate, lowHz, highHz);
    const size_t begin = size_t(std::lround((kRoomDirectSeconds - 0.001) * rate));
    // Shortened when the known impulse ends first; at 48000 Hz, 0.5 s asks for 24048 samples.
    const size_t window = std::min(k.size() - begin, size_t(seconds * rate + 0.001 * rate));
    const RoomSignal reference(k.begin() + int64_t(begin), k.begin() + int64_t(begin + window));

    // The lag of the reference in r: the correlation's largest value, then
    // its fraction by ternary search on the band-limited correlation.
    const size_t n = PowerOfTwoAtLeast(r.size() + window);
    const Spectrum rs = Forward(r, n);
    const Spectrum ks = Forward(reference, n);
    Spectrum cross(n);
    for (size_t b = 0; b < n; ++b)
        cross[b] = std::conj(ks[b]) * rs[b];
    Spectrum correlation = cross;
    Transform(correlation, true);
    size_t best = 0;
    for (size_t l = 0; l < n; ++l)
        if (correlation[l].real() > correlation[best].real())
            best = l;
    // The correlation at any fractional lag, summed from its spectrum. The factor 1 / n is left
    // out because the values are only compared with one another.
    auto at = [&](double lag) {
        double sum = 0;
        for (size_t b = 0; b < n; ++b)
            sum += (cross[b] * std::polar(1.0, BinOmega(b, n) * lag)).real();
        return sum;
    };
    double lo = double(best) - 1, hi = double(best) + 1;
    // Each round keeps two thirds of the bracket, so 50 rounds narrow 2 samples to about 3e-9.
    // This relies on a single peak within one sample of the best whole lag.
    for (int i = 0; i < 50; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (at(a) > at(b))
            hi = b;
        else
            lo = a;
    }
    const double lag = 0.5 * (lo + hi);
    // A lag in the upper half is a negative one: with n = 65536, 65526 means -10.
    result.LagSamples = lag > double(n / 2) ? lag - double(n) : lag;

    // Advances r by the lag, so that moved[i] lines up with reference[i].
    Spectrum moved = rs;
    for (size_t b = 0; b < n; ++b)
        moved[b] *= std::polar(1.0, BinOmega(b, n) * lag);
    // The bin at half the rate has no mirror, so a fractional shift would leave it an imaginary
    // part and the signal would not be real.
    moved[n / 2] = moved[n / 2].real();
    Transform(moved, true);
    double crossSum = 0, energy = 0, referenceEnergy = 0;
    for (size_t i = 0; i < window; ++i) {
        crossSum += reference[i] * moved[i].real();
        energy += moved[i].real() * moved[i].real();
        referenceEnergy += reference[i] * reference[i];
    }
    // The factor that minimises the squared error, so the level of the recovery does not count: an
    // exact impulse at half level gets gain 2 and no error. A silent one gets 0, which leaves the
    // whole reference as error, 0 dB.
    const double gain = energy > 0 ? crossSum / energy : 0;
    RoomSignal error(window);
    double errorEnergy = 0;
    for (size_t i = 0; i < window; ++i) {
        error[i] = gain * moved[i].real() - reference[i];
        errorEnergy += error[i] * error[i];
    }
    // The floor keeps a perfect match from taking the logarithm of zero.
    result.TotalDb = 10 * std::log10(std::max(errorEnergy, 1e-300) / referenceEnergy);

    // The same ratio in octave bands, from the spectra of the windowed signals.
    const size_t m = PowerOfTwoAtLeast(window);
    const Spectrum es = Forward(error, m);
    const Spectrum fs = Forward(reference, m);
    // From 40 to 18522 Hz the lower edges are 40, 80, and so on to 10240, and the last band ends
    // at 18522 instead of 20480.
    for (double edge = lowHz; edge < highHz; edge *= 2) {
        const double top = std::min(2 * edge, highHz);
        double e = 0, f = 0;
        for (size_t b = 1; b < m / 2; ++b) {
            const double hz = double(b) * rate / double(m);
            if (hz >= edge && hz < top) {
                e += std::norm(es[b]);
                f += std::norm(fs[b]);
            }
        }
        result.BandHz.push_back(edge);
        // A band without reference energy still gets an entry, so that BandDb stays parallel to
        // BandHz.
        result.BandDb.push_back(f > 0 ? 10 * std::log10(std::max(e, 1e-300) / f) : 0);
    }
    return result;
}
