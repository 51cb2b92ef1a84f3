// The shelving filters computed from their definition in double precision,
// independently of the engine's own design: a model for the tests to
// compare the engine's wet signal with.
#pragma once

#include <cmath>
#include <vector>

namespace shelfmodel {

// One shelf's switch, frequency in Hz and gain in tenths of a dB.
struct Shelf {
    int on = 0, freq = 0, gain = 0;
};

inline double Clamp(double f, double low, double high) { return f < low ? low : (f > high ? high : f); }

struct Section {
    int kind = 0;  // 0 off, 1 boost, 2 cut
    double a1 = 0, a2 = 0, b0 = 0, k = 0, direct = 0, filtered = 0, y1 = 0, y2 = 0;
};

inline void Tune(Section& s, double f, double q) {
    f = Clamp(f, 0.0003, 0.49);
    const double r = std::exp(-3.14159265356 * f / q);
    s.a1 = 2 * r * std::cos(6.28318530718 * f);
    s.a2 = r * r;
    s.b0 = 1 - s.a1 + s.a2;
}

inline double Correction(double f) {
    static const double table[16] = {0, -1, -2, -3, -4, -5, -5, -6, -7, -8, -9, -10, -11, -12, -12, -13};
    const double step = 1000.0 / 44100.0;
    const double fc = Clamp(f, 0.0003, 0.49);
    // The first table point at or above fc, the last segment extended.
    const int i = static_cast<int>(Clamp(std::ceil(fc / step), 1, 15));
    const double v = table[i - 1] + (fc - (i - 1) * step) * 44.1 * (table[i] - table[i - 1]);
    return std::pow(10.0, v / 20.0);
}

inline Section LowSection(const Shelf& shelf, double rate) {
    Section s;
    if (!shelf.on || shelf.gain == 0) {
        return s;
    }
    const double db = shelf.gain / 10.0, f = shelf.freq / rate;
    if (shelf.gain > 0) {
        s.kind = 1;
        Tune(s, f * 2 / 3, 0.7);
        s.direct = 1;
        s.filtered = std::pow(10.0, db / 40) - 1;
    } else {
        s.kind = 2;
        Tune(s, f < 500.0 / 44100 ? f * 5 / 11 : f * 10 / 33, 0.1);
        s.direct = db <= -15 ? 0 : std::pow(10.0, db / 40);
        s.filtered = 1 - s.direct;
    }
    return s;
}

inline Section HighSection(const Shelf& shelf, double rate) {
    Section s;
    if (!shelf.on || shelf.gain == 0) {
        return s;
    }
    const double db = shelf.gain / 10.0, f = shelf.freq / rate;
    double tuning;
    if (shelf.gain > 0) {
        s.kind = 1;
        tuning = Clamp(f, 0.0003, 0.49);
        Tune(s, tuning, 0.7);
        s.filtered = std::pow(10.0, db / 20) - 1;
    } else {
        s.kind = 2;
        const double f1 = Clamp(f, 0.0004, 0.49);
        tuning = f1 < 0.125 ? 0.4 * f1 : f1 * (0.4 + 1.6 * (f1 - 0.125));
        Tune(s, tuning, 0.3);
        s.filtered = db <= -15 ? -1 : std::pow(10.0, db / 20) - 1;
    }
    s.k = Correction(tuning);
    s.direct = 1;
    return s;
}

inline void Filter(std::vector<double>& x, Section low, Section high) {
    for (double& v : x) {
        if (low.kind != 0) {
            const double y = low.a1 * low.y1 - low.a2 * low.y2 + low.b0 * v;
            low.y2 = low.y1;
            low.y1 = y;
            v = low.filtered * (low.kind == 1 ? y : v - y) + low.direct * v;
        }
        if (high.kind != 0) {
            const double y = high.a1 * high.y1 - high.a2 * high.y2 + high.k * v;
            v = high.filtered * (y - 2 * high.y1 + high.y2) + high.direct * v;
            high.y2 = high.y1;
            high.y1 = y;
        }
    }
}

// Runs both shelves, designed for the processing rate, over a signal from rest.
inline void Filter(std::vector<double>& x, const Shelf& low, const Shelf& high, double rate) {
    Filter(x, LowSection(low, rate), HighSection(high, rate));
}

}  // namespace shelfmodel
