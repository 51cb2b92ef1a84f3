// A synthetic room for measuring the recovery's accuracy: a known impulse
// (direct sound, early reflections, an exponentially decaying diffuse tail),
// the recording a microphone in it would make of the test tone (with room
// noise and a recorder whose clock runs off the player's), and the error of a
// recovered impulse against the known one. Double precision throughout, and
// independent of the recovery it measures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using RoomSignal = std::vector<double>;

struct RoomRecordingOptions {
    double NoiseDbfs = -200;   // white room noise, RMS against full scale; -200 is none
    double ClockPpm = 0;       // the recorder's clock this much fast
    double LeadSeconds = 0.3;  // the recording starts this much before the tone
    double TailSeconds = 0.5;  // and stops this much after it
    double PeakDbfs = -1;      // the recording's loudest sample
};

// The room's impulse at rate: the direct sound (1.0) DirectSeconds in, early
// reflections over the first 45 ms and a Gaussian tail whose envelope falls
// 60 dB in rt60 seconds, 1.5 * rt60 long. The same numbers every time.
constexpr double kRoomDirectSeconds = 0.005;
RoomSignal MakeSyntheticRoom(uint32_t rate, double rt60);

// The tone (on the 16-bit scale) played in the room and recorded.
RoomSignal RecordInRoom(const RoomSignal& tone, const RoomSignal& room, uint32_t rate,
                        const RoomRecordingOptions& options);

// In place: zero-phase band limit, gain 1 from lowHz to highHz, raised-cosine
// roll-offs to 0 at lowHz * 0.8 and highHz + 0.02 * rate.
void BandLimitRoom(RoomSignal& x, uint32_t rate, double lowHz, double highHz);

struct ImpulseError {
    double TotalDb = 0;          // error energy over the known impulse's energy
    std::vector<double> BandHz;  // lower edges of octave bands from lowHz
    std::vector<double> BandDb;  // the same error inside each band
    double LagSamples = 0;       // where the known impulse starts in the recovered one
};

// The error of `recovered` against `known`, both band-limited to lowHz..highHz,
// over `seconds` from 1 ms before the direct sound, after the best fractional
// alignment and least-squares gain.
ImpulseError MeasureImpulseError(const RoomSignal& recovered, const RoomSignal& known, uint32_t rate, double lowHz,
                                 double highHz, double seconds);
