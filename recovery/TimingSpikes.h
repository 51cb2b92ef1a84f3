// Finding the timing spikes of the test tone in a recording, and measuring
// the distance between them to a small fraction of a sample, from which the
// recording's clock drift follows.
#pragma once

#include <cstdint>

class FractionalReader;

// How clearly a spike stands out of the recording's quietest stretch.
enum class SpikeLevel { Missing, Low, Clear };

struct SpikePeak {
    uint32_t Position = 0;  // the largest sample's index
    float Magnitude = 0;
    SpikeLevel Level = SpikeLevel::Missing;
};

// The RMS of the quietest 50 ms block of the channel, at least one step of
// the 16-bit scale: the floor spikes are judged against.
float RecordingNoiseFloor(const float* x, uint32_t count, uint32_t sampleRate);

// The largest magnitude in x[from, to) (clipped to count), judged against the floor.
SpikePeak FindSpike(const float* x, uint32_t count, uint32_t from, uint32_t to, float noiseFloor);

// The distance from the spike response at `first` to the one at `second`,
// with the fraction found by maximising the band-limited cross-correlation
// of the two responses.
double MeasureSpikeDistance(const float* x, uint32_t count, uint32_t first, uint32_t second,
                            const FractionalReader& reader);
