// Shared by the engine tests: an engine without a filter around it, impulse
// files written in a scratch folder, a driver that streams a whole signal
// through the engine the way the filter does, and a direct convolution in
// double precision as the reference.
#pragma once

#include "engine/ConvoEngine.h"
#include "soundfile/WaveFormat.h"
#include "soundfile/WaveReader.h"
#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

inline WAVEFORMATEX StreamFormat(uint16_t channels, uint32_t rate, bool pcm16 = false) {
    return pcm16 ? MakeWaveFormat(WAVE_FORMAT_PCM, channels, rate, 16)
                 : MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, channels, rate, 32);
}

// A scratch folder removed with the object.
using ScratchFolder = wavefixtures::ScratchDir;

// One channel of an impulse on the 16-bit scale.
using Channel = std::vector<float>;

// Writes a 16-bit WAVE impulse; right empty for a mono file.
inline std::string WriteImpulse(const std::string& path, const Channel& left, const Channel& right, uint32_t rate) {
    const uint32_t channels = right.empty() ? 1 : 2;
    EXPECT_EQ(WaveWrite16(path.c_str(), left.data(), right.empty() ? nullptr : right.data(),
                          static_cast<uint32_t>(left.size()), rate, channels),
              0);
    return path;
}

// Writes a 16-bit WAVE impulse of any number of channels, frames interleaved.
inline std::string WriteImpulseChannels(const wavefixtures::ScratchDir& scratch, const std::string& name,
                                        const std::vector<Channel>& channels, uint32_t rate) {
    wavefixtures::Bytes data;
    for (size_t i = 0; i < channels[0].size(); ++i) {
        for (const Channel& c : channels) {
            wavefixtures::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(c[i])));
        }
    }
    const uint16_t count = static_cast<uint16_t>(channels.size());
    return scratch.Write(name, wavefixtures::Wave(wavefixtures::Format(1, count, rate, 16), data));
}

// Integer values on the 16-bit scale, so the file holds them exactly.
inline Channel RandomImpulse(size_t frames, uint32_t seed, float amplitude = 20000.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    Channel h(frames);
    for (size_t i = 0; i < frames; ++i) {
        // A decaying tail, like a room.
        h[i] = std::round(dist(gen) * std::exp(-3.0f * float(i) / float(frames)));
    }
    return h;
}

inline std::vector<float> RandomSignal(size_t samples, uint32_t seed, float amplitude = 1.0f, bool integers = false) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(samples);
    for (float& v : x) {
        v = integers ? std::round(dist(gen)) : dist(gen);
    }
    return x;
}

// One channel of interleaved frames.
inline std::vector<double> ChannelOf(const std::vector<float>& frames, size_t channels, size_t c) {
    std::vector<double> x;
    for (size_t i = c; i < frames.size(); i += channels) {
        x.push_back(frames[i]);
    }
    return x;
}

// Direct linear convolution.
inline std::vector<double> Convolve(const std::vector<double>& x, const Channel& h, double scale) {
    std::vector<double> y(x.size() + h.size() - 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        for (size_t j = 0; j < h.size(); ++j) {
            y[i + j] += x[i] * h[j];
        }
    }
    for (double& v : y) {
        v *= scale;
    }
    return y;
}

inline double Norm(const Channel& h) {
    double sum = 0.0;
    for (float v : h) {
        sum += double(v) * v;
    }
    return std::sqrt(sum);
}

inline double LevelGain(int level) { return std::pow(10.0, level / 200.0); }

// Error of got against want over want's length, in dB relative to want.
inline double RelativeErrorDb(const std::vector<double>& got, const std::vector<double>& want) {
    double err = 0.0, sig = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        const double g = i < got.size() ? got[i] : 0.0;
        err += (g - want[i]) * (g - want[i]);
        sig += want[i] * want[i];
    }
    return 10.0 * std::log10(err / sig);
}

// An engine holding the defaults, as a new filter has them.
class TestEngine : public ConvoEngine {
public:
    TestEngine() : ConvoEngine(&outer_) { SetParams(&kBuiltInPresets[0].Params); }

private:
    StandaloneOwner outer_;
};

// Streams samples through the engine as the filter does: chunks of at most
// chunkFrames, output buffers of roomFrames, then the drain until S_FALSE.
template <typename Sample, typename Call>
std::vector<Sample> StreamWith(Call call, const std::vector<Sample>& in, uint32_t channels, uint32_t chunkFrames,
                               uint32_t roomFrames, bool drain = true) {
    std::vector<Sample> out;
    std::vector<Sample> buffer(size_t(roomFrames) * channels);
    const size_t total = in.size() / channels;
    size_t pos = 0;
    int idle = 0;
    while (pos < total) {
        uint32_t inFrames = static_cast<uint32_t>(std::min<size_t>(chunkFrames, total - pos));
        uint32_t outFrames = roomFrames;
        const HRESULT hr = call(ProcessContinuous, in.data() + pos * channels, &inFrames, buffer.data(), &outFrames);
        EXPECT_EQ(hr, S_OK);
        if (FAILED(hr) || ++idle > 1000000) {
            return out;
        }
        if (inFrames > 0 || outFrames > 0) {
            idle = 0;
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + size_t(outFrames) * channels);
        pos += inFrames;
    }
    for (int calls = 0; drain && calls < 1000000; ++calls) {
        uint32_t inFrames = 0;
        uint32_t outFrames = roomFrames;
        const HRESULT hr = call(ProcessDrain, nullptr, &inFrames, buffer.data(), &outFrames);
        out.insert(out.end(), buffer.begin(), buffer.begin() + size_t(outFrames) * channels);
        if (hr != S_OK) {
            EXPECT_EQ(hr, S_FALSE);
            break;
        }
    }
    return out;
}

inline std::vector<float> Stream(ConvoEngine& engine, const std::vector<float>& in, uint32_t channels,
                                 uint32_t chunkFrames = 4096, uint32_t roomFrames = 8192, bool drain = true) {
    return StreamWith([&](int32_t mode, const float* i, uint32_t* n, float* o,
                          uint32_t* m) { return engine.ProcessBlock(mode, i, n, o, m); },
                      in, channels, chunkFrames, roomFrames, drain);
}

inline std::vector<int16_t> Stream16(ConvoEngine& engine, const std::vector<int16_t>& in, uint32_t channels,
                                     uint32_t chunkFrames = 4096, uint32_t roomFrames = 8192) {
    return StreamWith([&](int32_t mode, const int16_t* i, uint32_t* n, int16_t* o,
                          uint32_t* m) { return engine.ProcessBlockPcm16(mode, i, n, o, m); },
                      in, channels, chunkFrames, roomFrames);
}
