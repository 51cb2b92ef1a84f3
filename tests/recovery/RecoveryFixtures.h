// Signals for the recovery tests, computed independently of the code under
// test: a double-precision FFT, a synthetic stereo room, the recording of a
// tone in it (with the recorder's clock off and room noise) and the error
// between a recovered impulse and the known one after the best gain and
// fractional delay. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "recovery/TestTone.h"
#include "soundfile/WaveReader.h"

namespace recoveryfixtures {

using Signal = std::vector<double>;
using Spectrum = std::vector<std::complex<double>>;
constexpr double kPi = 3.14159265358979323846;

// In place, size a power of two; X[k] = sum x[n] e^(-2 pi i k n / N), the
// inverse with 1/N.
inline void Fft(Spectrum& x, bool inverse) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2 : -2) * kPi / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * k);
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
    if (inverse)
        for (auto& v : x)
            v /= double(n);
}

inline size_t PowerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

inline Spectrum Transform(const Signal& x, size_t n) {
    Spectrum spectrum(n);
    for (size_t i = 0; i < std::min(n, x.size()); ++i)
        spectrum[i] = x[i];
    Fft(spectrum, false);
    return spectrum;
}

inline Signal Convolve(const Signal& a, const Signal& b) {
    const size_t length = a.size() + b.size() - 1;
    const size_t n = PowerOfTwoAtLeast(length);
    Spectrum x = Transform(a, n);
    const Spectrum y = Transform(b, n);
    for (size_t k = 0; k < n; ++k)
        x[k] *= y[k];
    Fft(x, true);
    Signal out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = x[i].real();
    return out;
}

// Zero-phase raised-cosine band edges: nothing below lowStart, all from
// lowEnd up to highStart, nothing above highEnd (Hz).
inline Signal BandLimit(const Signal& x, double rate, double lowStart, double lowEnd, double highStart,
                        double highEnd) {
    const size_t n = PowerOfTwoAtLeast(2 * x.size());
    Spectrum s = Transform(x, n);
    for (size_t k = 0; k < n; ++k) {
        const double f = std::min(k, n - k) * rate / n;
        double gain = 1;
        if ((lowStart > 0 && f <= lowStart) || f >= highEnd)
            gain = 0;
        else if (f < lowEnd)
            gain = 0.5 - 0.5 * std::cos(kPi * (f - lowStart) / (lowEnd - lowStart));
        else if (f > highStart)
            gain = 0.5 + 0.5 * std::cos(kPi * (f - highStart) / (highEnd - highStart));
        s[k] *= gain;
    }
    Fft(s, true);
    Signal out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = s[i].real();
    return out;
}

// The direct sound sits this far into the room's response, room for the
// band limit's ringing before it.
constexpr size_t kDirect = 256;

// A room as one ear hears it: the direct sound, early reflections that
// differ per ear, and a decaying noise tail (about 0.8 s to -60 dB), band
// limited to what a sweep of 20 Hz..0.45 of the rate measures. lowStart 0
// keeps the lows.
inline Signal SyntheticRoom(double rate, int ear, double lowStart = 30) {
    Signal h(kDirect + size_t(rate), 0.0);
    h[kDirect] = 1.0;
    static const double reflections[2][5][2] = {
        {{0.0043, 0.55}, {0.0117, -0.42}, {0.0190, 0.33}, {0.0281, -0.27}, {0.0433, 0.21}},
        {{0.0051, 0.50}, {0.0109, 0.38}, {0.0213, -0.35}, {0.0267, 0.25}, {0.0459, -0.19}},
    };
    for (const auto& r : reflections[ear])
        h[kDirect + size_t(r[0] * rate)] += r[1];
    std::mt19937 random(1234 + ear);
    std::normal_distribution<double> noise(0.0, 0.06);
    for (size_t i = kDirect + size_t(0.008 * rate); i < h.size(); ++i) {
        const double t = double(i - kDirect) / rate;
        h[i] += noise(random) * std::exp(-t / 0.115);
    }
    return BandLimit(h, rate, lowStart, lowStart * 1.5, 0.40 * rate, 0.43 * rate);
}

// The tone as the written file holds it (16-bit), and without its spikes.
struct Tone {
    std::string Path;
    Signal Samples;
    Signal Sweep;  // the spikes zeroed
};

inline Signal ReadChannel(const std::string& path, uint32_t channel = 0) {
    WaveReader reader;
    if (WaveOpen(path.c_str(), reader) != 0)
        return {};
    const uint32_t frames = reader.FrameCount, channels = reader.Channels;
    WaveClose(reader);
    std::vector<float> left(frames), right(frames);
    const int32_t read = LoadWaveImpulse(path.c_str(), left.data(), channels > 1 ? right.data() : nullptr, frames, 0);
    if (read < 0)
        return {};
    const std::vector<float>& chosen = channel ? right : left;
    return Signal(chosen.begin(), chosen.begin() + read);
}

inline Tone MakeTone(const std::string& path, uint32_t rate, double seconds) {
    Tone tone;
    tone.Path = path;
    EXPECT_EQ(WriteTestTone(path.c_str(), rate, seconds, 1), 0);
    tone.Samples = ReadChannel(path);
    tone.Sweep = tone.Samples;
    tone.Sweep.front() = 0;
    tone.Sweep.back() = 0;
    return tone;
}

// What a microphone in the room picks up while the tone plays: the sweep's
// response plus each spike's, scaled by firstSpike and endSpike.
inline Signal RoomResponse(const Tone& tone, const Signal& sweepResponse, const Signal& room, double firstSpike,
                           double endSpike) {
    Signal y = sweepResponse;
    const size_t end = tone.Samples.size() - 1;
    for (size_t i = 0; i < room.size(); ++i) {
        y[i] += firstSpike * tone.Samples.front() * room[i];
        y[end + i] += endSpike * tone.Samples.back() * room[i];
    }
    return y;
}

// The signal as a recorder whose clock runs `fast` (0.00005 for 50 ppm) too
// fast samples it: y at n / (1 + fast), by a Blackman-windowed sinc of 64 taps.
inline Signal Drift(const Signal& y, double fast) {
    if (fast == 0)
        return y;
    const int half = 32;
    const size_t count = size_t(double(y.size()) * (1 + fast));
    Signal out(count, 0.0);
    for (size_t n = 0; n < count; ++n) {
        const double p = double(n) / (1 + fast);
        const double whole = std::floor(p), f = p - whole;
        const int64_t i = int64_t(whole);
        double sum = 0;
        for (int j = -half + 1; j <= half; ++j) {
            const int64_t at = i + j;
            if (at < 0 || at >= int64_t(y.size()))
                continue;
            const double t = j - f;
            const double sinc = t == 0 ? 1 : std::sin(kPi * t) / (kPi * t);
            const double u = t / half;
            const double window = 0.42 + 0.5 * std::cos(kPi * u) + 0.08 * std::cos(2 * kPi * u);
            sum += y[size_t(at)] * sinc * window;
        }
        out[n] = sum;
    }
    return out;
}

inline void AddNoise(Signal& x, double rms, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, rms);
    for (double& v : x)
        v += noise(random);
}

inline Signal Slice(const Signal& x, int64_t from, int64_t to) {
    Signal out(size_t(to - from), 0.0);
    for (int64_t i = from; i < to; ++i)
        if (i >= 0 && i < int64_t(x.size()))
            out[size_t(i - from)] = x[size_t(i)];
    return out;
}

inline void WriteWave(const std::string& path, const std::vector<Signal>& channels, uint32_t rate) {
    std::vector<std::vector<float>> samples;
    for (const Signal& channel : channels)
        samples.emplace_back(channel.begin(), channel.end());
    ASSERT_EQ(WaveWrite16(path.c_str(), samples[0].data(), samples.back().data(), uint32_t(samples[0].size()), rate,
                          uint32_t(channels.size())),
              0);
}

// 10 log10 of the error energy over the known response's energy, over the
// known response from just before its direct sound to `seconds` after it,
// with one gain and one fractional delay for all channels, both chosen to fit
// best.
inline double ImpulseErrorDb(const std::vector<Signal>& recovered, const std::vector<Signal>& known, double rate,
                             double seconds) {
    const size_t begin = kDirect - 64;
    const size_t window = size_t(seconds * rate) + 64;
    const size_t n = PowerOfTwoAtLeast(recovered[0].size() + window + 4096);
    std::vector<Spectrum> r, k;
    for (size_t c = 0; c < known.size(); ++c) {
        r.push_back(Transform(recovered[c], n));
        k.push_back(Transform(Slice(known[c], int64_t(begin), int64_t(begin + window)), n));
    }
    // The correlation of the known window with the recovered response at lag
    // l: sum over k of conj(K) R e^(2 pi i k l / N) / N, band-limited in l.
    Spectrum cross(n);
    for (size_t c = 0; c < known.size(); ++c)
        for (size_t b = 0; b < n; ++b)
            cross[b] += std::conj(k[c][b]) * r[c][b];
    Spectrum correlation = cross;
    Fft(correlation, true);
    size_t bestLag = 0;
    for (size_t l = 0; l < n; ++l)
        if (correlation[l].real() > correlation[bestLag].real())
            bestLag = l;
    auto at = [&](double lag) {
        double sum = 0;
        for (size_t b = 0; b < n; ++b) {
            const double freq = 2 * kPi * (b <= n / 2 ? double(b) : double(b) - double(n)) / double(n);
            sum += (cross[b] * std::polar(1.0, freq * lag)).real();
        }
        return sum / double(n);
    };
    double lo = double(bestLag) - 1, hi = double(bestLag) + 1;
    for (int i = 0; i < 40; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (at(a) > at(b))
            hi = b;
        else
            lo = a;
    }
    const double lag = 0.5 * (lo + hi);

    // The recovered responses moved by -lag, on the known window, then the best gain.
    std::vector<Signal> moved;
    for (size_t c = 0; c < known.size(); ++c) {
        Spectrum s = r[c];
        for (size_t b = 0; b < n; ++b) {
            const double freq = 2 * kPi * (b <= n / 2 ? double(b) : double(b) - double(n)) / double(n);
            s[b] *= std::polar(1.0, freq * lag);
        }
        if (n % 2 == 0)
            s[n / 2] = s[n / 2].real();
        Fft(s, true);
        Signal m(window);
        for (size_t i = 0; i < window; ++i)
            m[i] = s[i].real();
        moved.push_back(m);
    }
    double cross0 = 0, energy = 0, knownEnergy = 0;
    for (size_t c = 0; c < known.size(); ++c)
        for (size_t i = 0; i < window; ++i) {
            const double kv = known[c][begin + i];
            cross0 += kv * moved[c][i];
            energy += moved[c][i] * moved[c][i];
            knownEnergy += kv * kv;
        }
    const double gain = cross0 / energy;
    double error = 0;
    for (size_t c = 0; c < known.size(); ++c)
        for (size_t i = 0; i < window; ++i) {
            const double d = gain * moved[c][i] - known[c][begin + i];
            error += d * d;
        }
    return 10 * std::log10(error / knownEnergy);
}

}  // namespace recoveryfixtures
