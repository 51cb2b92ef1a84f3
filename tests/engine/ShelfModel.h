// The shelving filters rebuilt from their textbook form in double precision,
// for the tests to compare the engine's wet signal with. Each shelf is its
// input plus a weighted branch, x + (G - 1) B(x). B has the two poles of the
// analogue prototype s = -w / 2Q +- j w (w = 2 pi f', one time unit a
// sample) mapped by the matched z-transform z = e^s: the low shelf's B is
// the low-pass over those poles with unity gain at 0 Hz, the high shelf's
// the double zero at z = 1 over them, scaled by the correction table. The
// sections run in transposed direct form II from their transfer functions.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace shelfmodel {

// One shelf's switch, frequency in Hz and gain in tenths of a dB.
struct Shelf {
    int on = 0, freq = 0, gain = 0;
};

inline double Clamp(double f, double low, double high) { return f < low ? low : (f > high ? high : f); }

// b(z) / (1 + a1 z^-1 + a2 z^-2) with the branch weight G - 1.
struct Section {
    bool on = false;
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, weight = 0;
    double s1 = 0, s2 = 0;
};

// The poles for a tuning f' (cycles per sample) and quality q.
inline std::complex<double> Pole(double f, double q) {
    const double w = 2 * std::acos(-1.0) * Clamp(f, 0.0003, 0.49);
    return std::exp(std::complex<double>(-w / (2 * q), w));
}

inline void SetPoles(Section& s, std::complex<double> p) {
    s.a1 = -2 * p.real();
    s.a2 = std::norm(p);
}

// The high shelf's correction in dB, linear between the table's points
// every 1 kHz at 44100 Hz, the last segment extended above it.
inline double Correction(double f) {
    static const double table[16] = {0, -1, -2, -3, -4, -5, -5, -6, -7, -8, -9, -10, -11, -12, -12, -13};
    const double step = 1000.0 / 44100.0;
    const double fc = Clamp(f, 0.0003, 0.49);
    const int i = static_cast<int>(Clamp(std::ceil(fc / step), 1, 15));
    const double t = (fc - (i - 1) * step) / step;
    return std::pow(10.0, (table[i - 1] + t * (table[i] - table[i - 1])) / 20.0);
}

inline Section LowSection(const Shelf& shelf, double rate) {
    Section s;
    if (!shelf.on || shelf.gain == 0) {
        return s;
    }
    const double db = shelf.gain / 10.0, f = shelf.freq / rate;
    const bool boost = shelf.gain > 0;
    const double tuning = boost ? f * 2.0 / 3.0 : (f < 500.0 / 44100.0 ? f * 5.0 / 11.0 : f * 10.0 / 33.0);
    const std::complex<double> p = Pole(tuning, boost ? 0.7 : 0.1);
    SetPoles(s, p);
    s.b0 = std::norm(1.0 - p);  // the denominator at z = 1: unity gain at 0 Hz
    s.weight = (db <= -15 ? 0.0 : std::pow(10.0, db / 40)) - 1;
    s.on = true;
    return s;
}

inline Section HighSection(const Shelf& shelf, double rate) {
    Section s;
    if (!shelf.on || shelf.gain == 0) {
        return s;
    }
    const double db = shelf.gain / 10.0, f = shelf.freq / rate;
    const bool boost = shelf.gain > 0;
    double tuning = Clamp(f, 0.0003, 0.49);
    if (!boost) {
        const double f1 = Clamp(f, 0.0004, 0.49);
        tuning = f1 < 0.125 ? 0.4 * f1 : f1 * (0.4 + 1.6 * (f1 - 0.125));
    }
    SetPoles(s, Pole(tuning, boost ? 0.7 : 0.3));
    const double k = Correction(tuning);
    s.b0 = k;
    s.b1 = -2 * k;
    s.b2 = k;
    s.weight = (db <= -15 ? 0.0 : std::pow(10.0, db / 20)) - 1;
    s.on = true;
    return s;
}

inline double Step(Section& s, double x) {
    if (!s.on) {
        return x;
    }
    const double y = s.b0 * x + s.s1;
    s.s1 = s.b1 * x - s.a1 * y + s.s2;
    s.s2 = s.b2 * x - s.a2 * y;
    return x + s.weight * y;
}

// Runs both shelves, designed for the processing rate, over a signal from
// rest: the low shelf's output is the high shelf's input.
inline void Filter(std::vector<double>& x, const Shelf& low, const Shelf& high, double rate) {
    Section l = LowSection(low, rate), h = HighSection(high, rate);
    for (double& v : x) {
        v = Step(h, Step(l, v));
    }
}

}  // namespace shelfmodel
