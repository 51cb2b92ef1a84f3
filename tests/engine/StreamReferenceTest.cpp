// The engine's streamed output against a model of the whole signal path,
// computed directly in double precision from the design's own definitions:
// decimation, the impulse cut and fade, mono mix, gains, width, delay in
// both directions, the shelving filters, the drain and the 16-bit
// conversion. Nothing here calls the engine's own helpers: a fault in any of
// them shows as a difference.
#include "EngineTestSupport.h"
#include "ShelfModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using shelfmodel::Clamp;
using shelfmodel::Shelf;

struct Row {
    const char* pins;  // the behaviour this row guards
    int quality;
    uint32_t rate;  // of the stream
    uint16_t channels;
    bool stereoImpulse;
    int dry, wet, width, delay;
    Shelf low, high;
    bool pcm16 = false;
    uint32_t frames = 2400;  // of input; even, so no lone frame is dropped
};

// Impulse frames at the processing rate: the file is written at that rate,
// so the model needs no resampler.
constexpr size_t kImpulseFrames = 300;

double Gain(int level) { return level <= -800 ? 0.0 : std::pow(10.0, level / 200.0); }

// ---- The whole path.

struct Model {
    uint32_t d, t;
    bool monoMix, stereoProcessing;
};

Model ModelOf(const Row& r) {
    static const uint32_t decimation[6] = {1, 2, 2, 2, 1, 1}, truncation[6] = {1, 4, 4, 2, 2, 1};
    const int q = r.quality >= 1 && r.quality <= 4 ? r.quality : 5;
    const bool monoMix = q == 1 && r.channels == 2;
    return {decimation[q], truncation[q], monoMix, r.channels == 2 && !monoMix};
}

double Energy(const std::vector<double>& h) {
    double sum = 0;
    for (double v : h) {
        sum += v * v;
    }
    return std::sqrt(sum);
}

// Interleaved output frames, before any 16-bit conversion.
std::vector<double> Expected(const Row& r, const Channel& hl, const Channel& hr, const std::vector<float>& x) {
    const Model m = ModelOf(r);
    const size_t ch = r.channels, d = m.d;
    const size_t L = kImpulseFrames * d;  // at the stream rate
    size_t N = 1;
    while (N < 2 * L - 1) {
        N <<= 1;
    }
    N = std::max<size_t>(N / (d * m.t), 16);
    const size_t B = N / 2;

    const bool ownRight = m.stereoProcessing && r.stereoImpulse;
    std::vector<double> h[2] = {
        std::vector<double>(hl.begin(), hl.end()),
        ownRight ? std::vector<double>(hr.begin(), hr.end()) : std::vector<double>(hl.begin(), hl.end())};
    const double e = ownRight ? std::max(Energy(h[0]), Energy(h[1])) : Energy(h[0]);
    if (d * m.t > 1) {
        const size_t fade = static_cast<size_t>(0.2 * B);
        for (std::vector<double>& c : h) {
            c.resize(std::min(c.size(), B));
            c.resize(B, 0.0);
            for (size_t k = 0; k < fade; ++k) {
                c[B - fade + k] *= double(fade - k) / fade;
            }
        }
    }

    // Wet input at the processing rate: the first frame of each group of d.
    const size_t F = r.frames, P = F / d;
    const size_t wetChannels = m.stereoProcessing ? 2 : 1;
    std::vector<double> in[2];
    for (size_t c = 0; c < wetChannels; ++c) {
        for (size_t i = 0; i < P; ++i) {
            const float* f = &x[i * d * ch];
            in[c].push_back(m.monoMix ? (double(f[0]) + f[1]) / 2 : f[c]);
        }
    }

    // The drain emits the partial block and the tail, L / (d t) positions,
    // and goes on until the delayed signal has left the delay line: the wet
    // tail D positions later, or the dry signal (when on) D positions later.
    const int64_t v = int64_t(r.rate) * r.delay / (int64_t(d) * 10000);
    const size_t D = static_cast<size_t>(v < 0 ? -v : v);
    const size_t tailEnd = P / B * B + std::min(N, P % B + L / (d * m.t));
    const size_t positions = std::max(tailEnd + (v >= 0 ? D : 0), P + (v < 0 && r.dry > -800 ? D : 0));
    const double scale = Gain(r.wet) / e;
    const double processingRate = double(r.rate / d);
    std::vector<double> wet[2];
    for (size_t c = 0; c < wetChannels; ++c) {
        wet[c].assign(positions, 0.0);
        for (size_t p = 0; p < positions; ++p) {
            double sum = 0;
            for (size_t j = 0; j < h[c].size() && j <= p; ++j) {
                if (p - j < P) {
                    sum += in[c][p - j] * h[c][j];
                }
            }
            wet[c][p] = sum * scale;
        }
        shelfmodel::Filter(wet[c], r.low, r.high, processingRate);
    }
    if (wetChannels == 1) {
        wet[1] = wet[0];
    }

    const size_t wetShift = v >= 0 ? D : 0, dryShift = v < 0 ? D * d : 0;
    const double c = m.stereoProcessing ? 1.0 - r.width / 50.0 : 0.0;
    const double gd = Gain(r.dry);
    std::vector<double> out;
    for (size_t f = 0; f < positions * d; ++f) {
        const size_t p = f / d;
        const double wl = p >= wetShift ? wet[0][p - wetShift] : 0.0;
        const double wr = p >= wetShift ? wet[1][p - wetShift] : 0.0;
        auto dry = [&](size_t k) { return f >= dryShift && f - dryShift < F ? gd * x[(f - dryShift) * ch + k] : 0.0; };
        if (ch == 2) {
            out.push_back(wl + c * wr + dry(0));
            out.push_back(wr + c * wl + dry(1));
        } else {
            out.push_back(wl + dry(0));
        }
    }
    return out;
}

std::vector<float> Streamed(const Row& r, const std::string& impulse, const std::vector<float>& x) {
    TestEngine engine;
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(r.quality);
    engine.SetApplyEnvelope(0);
    engine.SetDryLevel(r.dry);
    engine.SetWetLevel(r.wet);
    engine.SetResponseWidth(r.width);
    engine.SetResponseDelay(r.delay);
    engine.SetLowShelfOn(r.low.on);
    engine.SetLowShelfFreq(r.low.freq);
    engine.SetLowShelfGain(r.low.gain);
    engine.SetHighShelfOn(r.high.on);
    engine.SetHighShelfFreq(r.high.freq);
    engine.SetHighShelfGain(r.high.gain);
    const WAVEFORMATEX f = StreamFormat(r.channels, r.rate, r.pcm16);
    EXPECT_EQ(engine.StartEngine(&f, &f), S_OK);
    // Chunks and output buffers that end inside blocks, so that blocks stay
    // pending and input is left unread between calls.
    const uint32_t chunk = 350, room = 230;
    if (!r.pcm16) {
        return Stream(engine, x, r.channels, chunk, room);
    }
    const std::vector<int16_t> x16(x.begin(), x.end());
    const std::vector<int16_t> y16 = Stream16(engine, x16, r.channels, chunk, room);
    return std::vector<float>(y16.begin(), y16.end());
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.pins; }

class StreamReference : public ::testing::TestWithParam<Row> {};

TEST_P(StreamReference, MatchesTheDirectComputation) {
    const Row& r = GetParam();
    const Model m = ModelOf(r);
    ScratchFolder scratch;
    const Channel hl = RandomImpulse(kImpulseFrames, 21);
    const Channel hr = r.stereoImpulse ? RandomImpulse(kImpulseFrames, 22, 30000.0f) : Channel{};
    const std::string path = WriteImpulse(scratch.Path("h.wav"), hl, hr, r.rate / m.d);
    const std::vector<float> x = RandomSignal(size_t(r.frames) * r.channels, 23, r.pcm16 ? 6000.0f : 1.0f, r.pcm16);

    const std::vector<double> want = Expected(r, hl, hr, x);
    const std::vector<float> got = Streamed(r, path, x);
    ASSERT_EQ(got.size(), want.size()) << "input, partial block and tail";

    double peak = 0;
    for (double v : want) {
        peak = std::max(peak, std::abs(v));
    }
    for (size_t i = 0; i < want.size(); ++i) {
        const size_t frame = i / r.channels, channel = i % r.channels;
        if (r.pcm16) {
            // Truncated toward zero, then clamped; where the exact value lies
            // next to an integer the float path may land on either side.
            const double offInteger = std::abs(want[i] - std::round(want[i]));
            const double exact = Clamp(std::trunc(want[i]), -32768, 32767);
            ASSERT_LE(std::abs(got[i] - exact), offInteger < 0.05 ? 1.0 : 0.0)
                << "frame " << frame << ", channel " << channel << ", exact " << want[i];
        } else {
            ASSERT_NEAR(got[i], want[i], 2e-5 * peak) << "frame " << frame << ", channel " << channel;
        }
    }
}

const Shelf kOff{};

// Rates: 16000 Hz streams unless a shelf limit needs another; the impulse
// has 300 frames at the processing rate, so N is 1024 at qualities 5 and 3,
// 512 at 4 and 256 at 2 and 1: every quality but 5 cuts and fades it.
const Row kRows[] = {
    {"full rate, mono: the whole impulse, wet and dry gains", 5, 16000, 1, false, -60, -30, 50, 0, kOff, kOff},
    {"full rate, stereo impulse, wet only: the copy writer, the louder channel normalising, a drain on a block "
     "boundary",
     5, 16000, 2, true, -800, 0, 50, 0, kOff, kOff, false, 2048},
    {"full rate: width cross-feed with dry, a positive delay holding the wet signal", 5, 16000, 2, false, 0, -20, 20,
     17, kOff, kOff},
    {"full rate, cut and fade: a negative delay holding the dry signal, shelves on both channels through the tail",
     4,
     16000,
     2,
     true,
     -30,
     0,
     100,
     -17,
     {1, 300, 90},
     {1, 7000, -60}},
    {"halved rate, dry on: the right wet channel from the right input, shelves tuned at the processing rate",
     3,
     16000,
     2,
     true,
     0,
     0,
     70,
     0,
     {1, 200, -120},
     {1, 2500, 80}},
    {"halved rate, quarter transform, dry on: the right wet channel from the right input, a positive delay", 2, 16000,
     2, true, -20, 0, 50, 17, kOff, kOff},
    {"halved rate, wet only: every other frame held for two, the copy writer, the high boost at its top limit",
     2,
     16000,
     2,
     true,
     -800,
     0,
     50,
     0,
     kOff,
     {1, 6000, 100}},
    {"mono mix, dry on: the channels averaged, no cross-feed at width 0, a negative delay, the high cut at its top "
     "limit",
     1,
     16000,
     2,
     true,
     0,
     0,
     0,
     -17,
     kOff,
     {1, 20000, -90}},
    {"mono mix, wet only: the channels averaged by the skipping reader, no cross-feed at width 100, shelves at their "
     "low limit",
     1,
     96000,
     2,
     false,
     -800,
     -40,
     100,
     0,
     {1, 20, -90},
     {1, 20, 60}},
    {"halved rate, mono stream, stereo impulse, wet only: the impulse's first channel alone, and its norm",
     3,
     16000,
     1,
     true,
     -800,
     0,
     50,
     0,
     kOff,
     {1, 4000, 60}},
    {"halved rate, mono stream, dry on: both frames of each position's pair dry, a negative delay holding them", 3,
     16000, 1, false, -20, 0, 50, -17, kOff, kOff},
    {"full rate, wet only, a negative delay: the dry delay line carries silence", 4, 16000, 2, false, -800, 0, 50, -23,
     kOff, kOff},
    {"full rate, 16-bit: truncation toward zero and clamping",
     5,
     96000,
     1,
     false,
     200,
     -100,
     50,
     0,
     {1, 20, 120},
     kOff,
     true},
    {"halved rate, 16-bit stereo: truncation with both channels and a delay",
     3,
     16000,
     2,
     false,
     -60,
     0,
     30,
     17,
     kOff,
     {1, 3000, -150},
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, StreamReference, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return "Row" + std::to_string(info.index) + "_Q" + std::to_string(info.param.quality);
                         });

}  // namespace
