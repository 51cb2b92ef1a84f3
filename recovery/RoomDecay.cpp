#include "recovery/RoomDecay.h"

#include "engine/Fft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCrossoverOctaves = 1.0 / 3;  // neighbouring bands overlap this much, summing to 1
constexpr double kTopFraction = 0.45;          // of the rate: the test tone's top
constexpr double kTailShare = 0.1;             // the noise is at least judged from the last tenth
constexpr int kIterations = 5;

struct FftContextDeleter {
    void operator()(FftContext* context) const { FftFreeContext(context); }
};

// The octave band around center, on a log2 frequency axis: 1 within the
// band, a cos^2 / sin^2 crossover of kCrossoverOctaves at each edge.
double BandGain(double f, double center) {
    if (f <= 0)
        return 0;
    const double u = std::fabs(std::log2(f / center));
    const double inner = 0.5 - kCrossoverOctaves / 2;
    if (u <= inner)
        return 1;
    if (u >= 0.5 + kCrossoverOctaves / 2)
        return 0;
    const double c = std::cos(0.5 * kPi * (u - inner) / kCrossoverOctaves);
    return c * c;
}

// Least-squares slope and intercept of y over x.
struct Line {
    double Slope = 0;
    double Intercept = 0;
};

template <typename Point>
bool FitLine(size_t count, Point point, Line* line) {
    if (count < 2)
        return false;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < count; ++i) {
        double x = 0, y = 0;
        point(i, &x, &y);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double(count);
    const double d = n * sxx - sx * sx;
    if (d <= 0)
        return false;
    line->Slope = (n * sxy - sx * sy) / d;
    line->Intercept = (sy - line->Slope * sx) / n;
    return true;
}

double Db(double energy) { return 10 * std::log10(std::max(energy, 1e-300)); }

// The mean energy of e[from, to).
double MeanEnergy(const std::vector<double>& e, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += e[i];
    return to > from ? sum / double(to - from) : 0;
}

// Where the decay of e (from its peak at 0) meets the noise, the noise's
// mean energy and the decay's slope in dB per sample. False when there is
// no decay to be seen.
struct NoiseCrossing {
    size_t At = 0;
    double Noise = 0;
    double Slope = 0;
};

bool FindNoiseCrossing(const std::vector<double>& e, uint32_t sampleRate, NoiseCrossing* crossing) {
    const size_t count = e.size();
    const size_t tail = std::max<size_t>(1, size_t(kTailShare * double(count)));
    double noise = MeanEnergy(e, count - tail, count);
    size_t block = std::max<uint32_t>(1, sampleRate / 100);
    size_t at = count;
    Line line;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const size_t blocks = count / block;
        if (blocks < 3)
            return false;
        std::vector<double> level(blocks);
        for (size_t b = 0; b < blocks; ++b)
            level[b] = Db(MeanEnergy(e, b * block, (b + 1) * block));
        // The decay from its top down to 10 dB over the noise, leaving out
        // the first 5 dB once the line is known.
        const double top = *std::max_element(level.begin(), level.end());
        const double floor = Db(noise) + 10;
        size_t first = 0;
        if (iteration > 0)
            while (first + 1 < blocks && level[first] > top - 5)
                ++first;
        size_t last = first;
        while (last < blocks && level[last] > floor)
            ++last;
        if (last < first + 2 && iteration == 0)
            return false;
        if (last < first + 2)
            break;
        const double span = double(block);
        if (!FitLine(
                last - first,
                [&](size_t i, double* x, double* y) {
                    *x = (double(first + i) + 0.5) * span;
                    *y = level[first + i];
                },
                &line) ||
            line.Slope >= 0)
            return false;
        const double crossed = (Db(noise) - line.Intercept) / line.Slope;
        at = crossed <= 0 ? 0 : crossed >= double(count) ? count : size_t(crossed);
        // The noise from 10 dB of decay past the crossing (at least the
        // last tenth), blocks of a fifth of each 10 dB of decay.
        const size_t quiet = std::min(count - tail, at + size_t(-10 / line.Slope));
        noise = MeanEnergy(e, quiet, count);
        block = std::max<size_t>(sampleRate / 1000 + 1, size_t(-10 / line.Slope / 5));
    }
    crossing->At = at;
    crossing->Noise = noise;
    crossing->Slope = line.Slope;
    return at > 0;
}

// T60 from the curve's stretch between `upper` and `lower` dB (negative),
// or 0 when the curve does not reach `lower`.
double DecayTime(const std::vector<double>& curve, double upper, double lower, uint32_t sampleRate) {
    size_t first = 0;
    while (first < curve.size() && curve[first] > upper)
        ++first;
    size_t last = first;
    while (last < curve.size() && curve[last] >= lower)
        ++last;
    if (last == curve.size())
        return 0;
    Line line;
    if (!FitLine(
            last - first,
            [&](size_t i, double* x, double* y) {
                *x = double(first + i);
                *y = curve[first + i];
            },
            &line) ||
        line.Slope >= 0)
        return 0;
    return -60 / line.Slope / sampleRate;
}

// The figures of one band's energy e (from the direct sound on).
RoomDecayBand MeasureBand(std::vector<double>& e, uint32_t sampleRate) {
    RoomDecayBand band;
    const size_t peak = size_t(std::max_element(e.begin(), e.end()) - e.begin());
    e.erase(e.begin(), e.begin() + int64_t(peak));
    NoiseCrossing crossing;
    if (!FindNoiseCrossing(e, sampleRate, &crossing))
        return band;
    // What the noise hides past the crossing: the decay's energy there
    // (the noise's, by definition of the crossing) over its rate of fall.
    const double fall = -crossing.Slope * std::log(10.0) / 10;  // per sample, in energy
    double sum = crossing.Noise / std::max(fall, 1e-12);
    std::vector<double> curve(crossing.At);
    for (size_t i = crossing.At; i-- > 0;) {
        sum += std::max(0.0, e[i] - crossing.Noise);
        curve[i] = sum;
    }
    const double total = curve.empty() ? 0 : curve[0];
    if (total <= 0)
        return band;
    for (double& v : curve)
        v = Db(v / total);
    band.Edt = DecayTime(curve, 0, -10, sampleRate);
    band.T20 = DecayTime(curve, -5, -25, sampleRate);
    band.T30 = DecayTime(curve, -5, -35, sampleRate);
    return band;
}

void AppendTime(std::string* text, const char* name, double seconds) {
    char part[32];
    if (seconds > 0)
        std::snprintf(part, sizeof part, "%s %.2f s", name, seconds);
    else
        std::snprintf(part, sizeof part, "%s -", name);
    *text += part;
}

}  // namespace

bool MeasureRoomDecay(const float* const* channels, uint32_t channelCount, uint32_t count, uint32_t start,
                      uint32_t sampleRate, RoomDecay* decay) {
    *decay = RoomDecay();
    const uint32_t length = start < count ? count - start : 0;
    uint32_t n = 4;
    while (n < 2 * length)
        n <<= 1;
    std::unique_ptr<FftContext, FftContextDeleter> context(length ? FftCreateContext(0, n, nullptr) : nullptr);
    if (!context)
        return false;
    std::vector<std::vector<float>> spectra(channelCount, std::vector<float>(n, 0.0f));
    for (uint32_t c = 0; c < channelCount; ++c) {
        std::copy(channels[c] + start, channels[c] + count, spectra[c].begin());
        if (!RealFftForward(context.get(), spectra[c].data(), n, 1.0f))
            return false;
    }
    std::vector<float> band(n);
    std::vector<double> energy(length);
    for (int b = 0; b < kRoomDecayBandCount; ++b) {
        const bool broadband = b == kRoomDecayBandCount - 1;
        const double center = broadband ? 0 : kRoomDecayFirstBandHz * std::pow(2.0, b);
        decay->Bands[b].CenterHz = center;
        if (!broadband && center * std::sqrt(2.0) > kTopFraction * sampleRate)
            continue;
        std::fill(energy.begin(), energy.end(), 0.0);
        for (uint32_t c = 0; c < channelCount; ++c) {
            if (broadband) {
                std::copy(channels[c] + start, channels[c] + count, band.begin());
            } else {
                // Zero phase: the packed spectrum times the real band gain.
                band = spectra[c];
                const double binHz = double(sampleRate) / n;
                band[0] = 0;
                band[1] *= static_cast<float>(BandGain(0.5 * sampleRate, center));
                for (uint32_t k = 1; k < n / 2; ++k) {
                    const float g = static_cast<float>(BandGain(k * binHz, center));
                    band[2 * k] *= g;
                    band[2 * k + 1] *= g;
                }
                if (!RealFftInverse(context.get(), band.data(), n, 1.0f))
                    return false;
            }
            for (uint32_t i = 0; i < length; ++i)
                energy[i] += double(band[i]) * band[i];
        }
        std::vector<double> e = energy;
        const RoomDecayBand figures = MeasureBand(e, sampleRate);
        decay->Bands[b].Edt = figures.Edt;
        decay->Bands[b].T20 = figures.T20;
        decay->Bands[b].T30 = figures.T30;
    }
    return true;
}

std::string RoomDecayText(const RoomDecay& decay) {
    std::string text;
    for (const RoomDecayBand& band : decay.Bands) {
        char name[32];
        if (band.CenterHz == 0)
            std::snprintf(name, sizeof name, "Broadband: ");
        else if (band.CenterHz >= 1000)
            std::snprintf(name, sizeof name, "%g kHz: ", band.CenterHz / 1000);
        else
            std::snprintf(name, sizeof name, "%g Hz: ", band.CenterHz);
        if (!text.empty())
            text += '\n';
        text += name;
        AppendTime(&text, "EDT", band.Edt);
        text += ", ";
        AppendTime(&text, "T20", band.T20);
        text += ", ";
        AppendTime(&text, "T30", band.T30);
    }
    return text;
}
