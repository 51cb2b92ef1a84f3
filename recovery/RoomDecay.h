// The decay figures of a recovered room impulse: early decay time (EDT) and
// reverberation time from 20 and 30 dB of decay (T20, T30), per octave band
// from 125 Hz to 8 kHz and broadband. Each band's energy decay curve is the
// Schroeder backward integral of its squared response, with the noise
// handled as Lundeby proposes: the noise level is estimated from the tail,
// the integral starts where the decay meets the noise, the noise is
// subtracted before it and the energy the noise hides after it is added
// back from the decay's own slope.
#pragma once

#include <cstdint>
#include <string>

constexpr int kRoomDecayBandCount = 8;  // seven octaves, then broadband
constexpr double kRoomDecayFirstBandHz = 125.0;

struct RoomDecayBand {
    double CenterHz = 0;  // 0 for broadband
    // Seconds to 60 dB extrapolated from the curve's 0..-10, -5..-25 and
    // -5..-35 dB stretches; 0 when the curve does not reach that far above
    // the noise or the band lies beyond 0.45 of the rate.
    double Edt = 0;
    double T20 = 0;
    double T30 = 0;
};

struct RoomDecay {
    RoomDecayBand Bands[kRoomDecayBandCount];
};

// Figures of the channels (count samples each, at sampleRate) from `start`,
// the direct sound, on. Throws std::bad_alloc when memory is short; false
// when the transform could not be made.
bool MeasureRoomDecay(const float* const* channels, uint32_t channelCount, uint32_t count, uint32_t start,
                      uint32_t sampleRate, RoomDecay* decay);

// The figures as lines of text, one band a line:
// "125 Hz: EDT 0.78 s, T20 0.80 s, T30 0.81 s", "-" where there is none.
std::string RoomDecayText(const RoomDecay& decay);
