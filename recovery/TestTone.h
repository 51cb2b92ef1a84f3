// The test tone a room is measured with: a timing spike, silence, an
// exponential sine sweep from 20 Hz to 0.45 of the rate, silence of the same
// length and a second timing spike, so that the tone's first and last samples
// are the spikes. The recovery finds this layout again in the file it is given.
#pragma once

#include <cstdint>
#include <vector>

constexpr double kTestToneLowHz = 20.0;
constexpr double kTestToneHighFraction = 0.45;    // of the sample rate
constexpr double kTestToneSpikeGapSeconds = 2.0;  // between each spike and the sweep
constexpr float kTestToneSpikeLevel = 32767.0f;   // on the 16-bit scale
constexpr float kTestToneSweepLevel = 16384.0f;   // -6 dB: headroom for the room's resonances
constexpr double kTestToneMinSweepSeconds = 1.0;
constexpr double kTestToneMaxSweepSeconds = 60.0;

// One channel of the tone on the 16-bit scale: 2 * gap + sweep + 1 samples.
// Throws std::bad_alloc when memory is short.
std::vector<float> MakeTestTone(uint32_t sampleRate, double sweepSeconds);

// Writes the tone as a 16-bit WAVE file with 1 or 2 identical channels; an
// earlier file of that name is replaced only by a complete one. 0, or -1.
int32_t WriteTestTone(const char* path, uint32_t sampleRate, double sweepSeconds, uint32_t channels);
