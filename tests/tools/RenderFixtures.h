// Files and reference results for the render tool tests: WAVE fixtures
// written by the tools' own writer, read back as floats, and the output that
// Halvora must produce at quality 5 (wet only, width 50, no delay): each
// channel convolved with its impulse channel and divided by the larger
// channel norm.
#pragma once

#include "tools/RenderWave.h"

#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct WaveData {
    WAVEFORMATEX Format{};
    std::vector<float> Samples;  // interleaved, at the file's own scale

    uint64_t Frames() const { return Format.nChannels ? Samples.size() / Format.nChannels : 0; }
    float At(uint64_t frame, int channel) const { return Samples[frame * Format.nChannels + channel]; }
};

// A file in this test program's own scratch folder, named after the test.
inline std::string FixturePath(const std::string& name) {
    static const wavefixtures::ScratchDir folder;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return folder.Path(std::string(test->test_suite_name()) + "_" + test->name() + "_" + name);
}

inline bool FileExists(const std::string& path) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return true;
    }
    return false;
}

// Writes 16-bit samples (rounded) or floats as given.
inline void WriteWave(const std::string& path, WORD tag, WORD channels, DWORD rate, const std::vector<float>& samples) {
    RenderWaveWriter writer;
    std::string message;
    const WAVEFORMATEX format = MakeRenderFormat(tag, channels, rate);
    ASSERT_TRUE(writer.Create(path.c_str(), format, &message)) << message;
    const uint32_t frames = static_cast<uint32_t>(samples.size() / channels);
    if (tag == WAVE_FORMAT_PCM) {
        std::vector<int16_t> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -32768.0f, 32767.0f)));
        }
        ASSERT_TRUE(writer.Write(pcm.data(), frames, &message)) << message;
    } else {
        ASSERT_TRUE(writer.Write(samples.data(), frames, &message)) << message;
    }
    ASSERT_TRUE(writer.Finish(&message)) << message;
}

inline WaveData ReadWave(const std::string& path) {
    WaveData data;
    RenderWaveReader reader;
    std::string message;
    EXPECT_TRUE(reader.Open(path.c_str(), &message)) << message;
    if (!message.empty())
        return data;
    data.Format = reader.Format();
    const size_t count = static_cast<size_t>(reader.FrameCount()) * data.Format.nChannels;
    data.Samples.resize(count);
    if (data.Format.wFormatTag == WAVE_FORMAT_PCM) {
        std::vector<int16_t> pcm(count);
        reader.Read(pcm.data(), static_cast<uint32_t>(reader.FrameCount()));
        std::copy(pcm.begin(), pcm.end(), data.Samples.begin());
    } else {
        reader.Read(data.Samples.data(), static_cast<uint32_t>(reader.FrameCount()));
    }
    return data;
}

// Deterministic noise in [-amplitude, amplitude]; whole values when the
// amplitude is above 1 (16-bit samples).
inline std::vector<float> TestNoise(size_t count, float amplitude, uint32_t seed) {
    std::vector<float> v(count);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        if (amplitude > 1)
            x = std::round(x);
    }
    return v;
}

// A decaying impulse on the 16-bit scale, whole values as a 16-bit file holds them.
inline std::vector<float> TestImpulse(uint32_t frames, int channels, uint32_t seed) {
    std::vector<float> h = TestNoise(frames * channels, 20000.0f, seed);
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            float& v = h[i * channels + c];
            v = std::round(v * std::exp(-4.0f * static_cast<float>(i) / frames));
        }
    }
    return h;
}

// The quality-5 output of Halvora for the given input: input frames plus the
// impulse length, wet only.
inline WaveData ReferenceRender(const WaveData& input, const WaveData& impulse) {
    const int channels = input.Format.nChannels;
    const uint64_t n = input.Frames(), l = impulse.Frames();
    // A mono stream uses only the impulse's first channel.
    const int impulseChannels = channels == 2 ? impulse.Format.nChannels : 1;
    double norm = 0;
    for (int c = 0; c < impulseChannels; ++c) {
        double sum = 0;
        for (uint64_t i = 0; i < l; ++i)
            sum += double(impulse.At(i, c)) * impulse.At(i, c);
        norm = std::max(norm, std::sqrt(sum));
    }
    WaveData out;
    out.Format = input.Format;
    out.Samples.assign((n + l) * channels, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const int hc = impulseChannels == 2 ? c : 0;
        std::vector<double> acc(n + l, 0.0);
        for (uint64_t i = 0; i < n; ++i) {
            const double x = input.At(i, c);
            if (x == 0)
                continue;
            for (uint64_t k = 0; k < l; ++k)
                acc[i + k] += x * impulse.At(k, hc);
        }
        for (uint64_t i = 0; i < n + l; ++i)
            out.Samples[i * channels + c] = static_cast<float>(acc[i] / norm);
    }
    return out;
}
