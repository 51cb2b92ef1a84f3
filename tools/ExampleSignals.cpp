#include "tools/ExampleSignals.h"

#include "tools/RenderWave.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// xorshift32: the same sequence on every platform and library.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {  // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ >> 8) * (1.0 / 8388608.0) - 1.0;
    }

private:
    uint32_t state_;
};

struct Stereo {
    std::vector<double> Left, Right;
    explicit Stereo(size_t frames) : Left(frames), Right(frames) {}
};

// Scales the peak to `peak` of full scale and interleaves as 16-bit samples.
ExampleSound ToSound(const Stereo& s, double peak) {
    double max = 0;
    for (size_t i = 0; i < s.Left.size(); ++i)
        max = std::max({max, std::fabs(s.Left[i]), std::fabs(s.Right[i])});
    const double gain = max > 0 ? peak * 32767.0 / max : 0;
    ExampleSound sound;
    sound.Samples.resize(s.Left.size() * 2);
    for (size_t i = 0; i < s.Left.size(); ++i) {
        sound.Samples[2 * i] = static_cast<int16_t>(std::lround(s.Left[i] * gain));
        sound.Samples[2 * i + 1] = static_cast<int16_t>(std::lround(s.Right[i] * gain));
    }
    return sound;
}

// One Karplus-Strong pluck added into the mix: a noise burst circulating in a
// delay line through a two-point average (the string's loss), tuned finely by
// a first-order allpass.
void Pluck(Stereo& mix, double startSeconds, int midiNote, double pan, double level, double sustain, double ringSeconds,
           Noise& noise) {
    const double period = kRate / (440.0 * std::pow(2.0, (midiNote - 69) / 12.0));
    const auto length = static_cast<size_t>(period - 0.6);  // the average adds half a sample
    const double fraction = period - 0.5 - length;
    const double allpass = (1 - fraction) / (1 + fraction);

    std::vector<double> line(length);
    double soft = 0;
    double mean = 0;
    for (double& v : line) {  // a slightly darkened burst: a rounder attack
        soft = 0.6 * noise.Next() + 0.4 * soft;
        v = soft;
        mean += v / length;
    }
    for (double& v : line)
        v -= mean;  // the string would carry any offset forever
    const double angle = (pan + 1) * kPi / 4;
    const double gainLeft = level * std::cos(angle), gainRight = level * std::sin(angle);
    const auto start = static_cast<size_t>(startSeconds * kRate);
    const size_t ring = std::min(static_cast<size_t>(ringSeconds * kRate), mix.Left.size() - start);
    const size_t fadeStart = ring - ring / 20;  // no click where the note is cut
    double apIn = 0, apOut = 0;
    size_t pos = 0;
    for (size_t n = 0; n < ring; ++n) {
        const size_t next = pos + 1 == length ? 0 : pos + 1;
        const double out = line[pos];
        const double averaged = sustain * 0.5 * (line[pos] + line[next]);
        apOut = allpass * averaged + apIn - allpass * apOut;
        apIn = averaged;
        line[pos] = apOut;
        pos = next;
        const double fade = n < fadeStart ? 1.0 : double(ring - n) / (ring - fadeStart);
        mix.Left[start + n] += out * gainLeft * fade;
        mix.Right[start + n] += out * gainRight * fade;
    }
}

}  // namespace

ExampleSound PluckedMelody() {
    // Four bars of rising and falling arpeggios over a bass note each.
    static const int Bars[4][8] = {
        {57, 64, 69, 72, 76, 72, 69, 64},
        {55, 62, 67, 71, 74, 71, 67, 62},
        {53, 60, 65, 69, 72, 69, 65, 60},
        {52, 59, 64, 68, 71, 76, 80, 83},
    };
    constexpr double Step = 0.25;
    Stereo mix(static_cast<size_t>(9.5 * kRate));
    Noise noise(0x4B56A11Cu);
    for (int bar = 0; bar < 4; ++bar) {
        const double barStart = bar * 8 * Step;
        Pluck(mix, barStart, Bars[bar][0] - 12, 0.0, 0.8, 0.998, 2.5, noise);
        for (int step = 0; step < 8; ++step) {
            const double pan = -0.7 + 1.4 * step / 7.0;
            const bool last = bar == 3 && step == 7;
            Pluck(mix, barStart + step * Step, Bars[bar][step], pan, 0.55, last ? 0.998 : 0.996, last ? 1.5 : 1.2,
                  noise);
        }
    }
    return ToSound(mix, 0.7);
}

ExampleSound SyntheticHall() {
    const size_t frames = 2 * kRate;
    Stereo hall(frames);
    hall.Left[0] = hall.Right[0] = 1.0;

    // Early reflections: walls at different distances from each ear.
    Noise taps(0x5EED0001u);
    for (std::vector<double>* channel : {&hall.Left, &hall.Right}) {
        for (int k = 0; k < 14; ++k) {
            const double seconds = 0.007 + 0.083 * (taps.Next() + 1) / 2;
            const double sign = taps.Next() < 0 ? -1.0 : 1.0;
            (*channel)[static_cast<size_t>(seconds * kRate)] += sign * 0.6 * (1 - seconds / 0.12);
        }
    }

    // Late tail: independent noise per ear, split at about 1.5 kHz; the lows
    // decay to -60 dB in 2.0 s, the highs in 0.9 s. It swells in between
    // 15 and 60 ms and fades out over its last 50 ms.
    const double lowDecay = std::exp(-6.907755 / (2.0 * kRate));
    const double highDecay = std::exp(-6.907755 / (0.9 * kRate));
    const double split = 1 - std::exp(-2 * kPi * 1500.0 / kRate);
    const size_t swellStart = static_cast<size_t>(0.015 * kRate), swellEnd = static_cast<size_t>(0.060 * kRate);
    const size_t fadeStart = frames - static_cast<size_t>(0.050 * kRate);
    uint32_t seed = 0x5EED0002u;
    for (std::vector<double>* channel : {&hall.Left, &hall.Right}) {
        Noise noise(seed++);
        double low = 0, lowEnvelope = 0.35, highEnvelope = 0.35;
        for (size_t n = 0; n < frames; ++n) {
            const double white = noise.Next();
            low += split * (white - low);
            double v = low * lowEnvelope + (white - low) * highEnvelope;
            lowEnvelope *= lowDecay;
            highEnvelope *= highDecay;
            if (n < swellStart)
                continue;
            if (n < swellEnd)
                v *= double(n - swellStart) / (swellEnd - swellStart);
            if (n >= fadeStart)
                v *= double(frames - n) / (frames - fadeStart);
            (*channel)[n] += v;
        }
    }
    return ToSound(hall, 0.9);
}

bool WriteExampleFiles(const std::string& folder, std::string* message) {
    const std::string base = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
    for (const auto& [name, sound] :
         {std::pair{kExampleDryName, PluckedMelody()}, std::pair{kExampleImpulseName, SyntheticHall()}}) {
        RenderWaveWriter writer;
        if (!writer.Create((base + name).c_str(), MakeRenderFormat(WAVE_FORMAT_PCM, sound.Channels, sound.SampleRate),
                           message) ||
            !writer.Write(sound.Samples.data(), sound.Frames(), message) || !writer.Finish(message)) {
            return false;
        }
    }
    return true;
}
