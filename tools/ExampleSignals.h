// The bundled example, generated rather than shipped: a plucked-string melody
// to be reverberated and a synthetic concert-hall impulse. Both are 44.1 kHz
// stereo 16-bit and fully determined by fixed seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExampleSound {
    uint32_t SampleRate = 44100;
    uint16_t Channels = 2;
    std::vector<int16_t> Samples;  // interleaved

    uint32_t Frames() const { return static_cast<uint32_t>(Samples.size() / Channels); }
};

// An arpeggiated A minor - G - F - E progression on Karplus-Strong strings,
// panned across the stereo field, about 9.5 s.
ExampleSound PluckedMelody();

// 2 s: the direct sound, early reflections that differ between the ears and
// a decorrelated late tail of noise whose highs die faster than its lows.
ExampleSound SyntheticHall();

constexpr const char* kExampleDryName = "pluck-melody.wav";
constexpr const char* kExampleImpulseName = "synthetic-hall.wav";

// Writes both sounds as 16-bit WAVE files into folder (which must exist).
bool WriteExampleFiles(const std::string& folder, std::string* message);
