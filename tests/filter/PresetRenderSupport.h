// Shared by the preset tests that listen to the result: impulse WAVE files
// written by the test, and what the engine streams with them.
#pragma once

#include "engine/ConvoEngine.h"
#include "soundfile/WaveFormat.h"
#include "soundfile/WaveReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kRate = 44100;

// A stereo 16-bit impulse of decaying noise with whole sample values.
inline std::string WriteStereoImpulse(const std::string& path, uint32_t frames, uint32_t seed) {
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    uint32_t state = seed;
    for (uint32_t i = 0; i < frames; ++i) {
        const float decay = std::exp(-4.0f * float(i) / float(frames));
        state = state * 1664525u + 1013904223u;
        left[i] = std::round(float(int32_t(state >> 16) - 32768) * 0.6f * decay);
        state = state * 1664525u + 1013904223u;
        right[i] = std::round(float(int32_t(state >> 16) - 32768) * 0.6f * decay);
    }
    EXPECT_EQ(WaveWrite16(path.c_str(), left.data(), right.data(), frames, kRate, 2), 0);
    return path;
}

// The output of one start of streaming: a stereo float signal, then the drain.
inline std::vector<float> Render(ConvoEngine& engine) {
    static const std::vector<float> input = [] {
        std::vector<float> x(2 * 8000);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = float(std::sin(0.013 * double(i)) * ((i / 700) % 2 == 0 ? 0.8 : 0.1));
        }
        return x;
    }();
    WAVEFORMATEX format = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32);
    EXPECT_EQ(engine.StartEngine(&format, &format), S_OK);

    std::vector<float> out;
    std::vector<float> room(2 * 4096);
    size_t position = 0;
    for (int32_t mode = ProcessContinuous;;) {
        uint32_t inFrames = static_cast<uint32_t>(std::min<size_t>(1024, (input.size() - position) / 2));
        uint32_t outFrames = 4096;
        const HRESULT hr = engine.ProcessBlock(mode, mode == ProcessDrain ? nullptr : input.data() + position,
                                               &inFrames, room.data(), &outFrames);
        out.insert(out.end(), room.begin(), room.begin() + 2 * outFrames);
        position += 2 * size_t(inFrames);
        if (FAILED(hr) || (mode == ProcessDrain && hr == S_FALSE)) {
            EXPECT_EQ(hr, S_FALSE);
            break;
        }
        if (position == input.size()) {
            mode = ProcessDrain;
        }
    }
    int32_t status = 0;
    engine.GetStatus(&status);
    EXPECT_EQ(status, StatusProcessing);
    engine.StopEngine();
    return out;
}
