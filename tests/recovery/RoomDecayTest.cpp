#include "recovery/RoomDecay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/recovery/RecoveryFixtures.h"

using namespace recoveryfixtures;

namespace {

constexpr uint32_t kRate = 48000;

// A diffuse room: Gaussian noise whose amplitude falls 60 dB in rt60
// seconds, then room noise `noiseDb` under its start, as long as it takes
// the decay to sink 20 dB into the noise and half a second more.
Signal ExponentialRoom(double rt60, double noiseDb, unsigned seed) {
    const double seconds = rt60 * (-noiseDb + 20) / 60 + 0.5;
    Signal h(size_t(seconds * kRate));
    std::mt19937 random(seed);
    std::normal_distribution<double> unit(0.0, 1.0);
    const double noise = std::pow(10.0, noiseDb / 20);
    for (size_t i = 0; i < h.size(); ++i) {
        const double t = double(i) / kRate;
        h[i] = unit(random) * std::pow(10.0, -3 * t / rt60);
        h[i] += unit(random) * noise;
    }
    return h;
}

// Channels of independent noise: one band-limited noise decay scatters by
// several percent about its RT60 (a short decay in a narrow band holds few
// independent values), and the figures of the summed channels show the
// measurement's own error.
std::vector<Signal> ExponentialRooms(double rt60, double noiseDb, unsigned seed) {
    std::vector<Signal> rooms;
    for (unsigned c = 0; c < 8; ++c)
        rooms.push_back(ExponentialRoom(rt60, noiseDb, seed + c));
    return rooms;
}

RoomDecay Measure(const std::vector<Signal>& channels) {
    std::vector<std::vector<float>> samples;
    std::vector<const float*> pointers;
    for (const Signal& channel : channels)
        samples.emplace_back(channel.begin(), channel.end());
    for (const std::vector<float>& channel : samples)
        pointers.push_back(channel.data());
    RoomDecay decay;
    EXPECT_TRUE(
        MeasureRoomDecay(pointers.data(), uint32_t(pointers.size()), uint32_t(samples[0].size()), 0, kRate, &decay));
    return decay;
}

struct DecayCase {
    double Rt60;
    double NoiseDb;
};

class RoomDecayOfExponentialRooms : public ::testing::TestWithParam<DecayCase> {};

// An exponential decay is the same straight line on every stretch of the
// curve: EDT, T20 and T30 all equal its RT60, in every band. The noise floor
// would bend the curve's end upwards (and the figures longer) without the
// compensation. The shorter stretches of EDT (10 dB) and T20 scatter more
// in the low octaves, where they hold only some tens of independent values.
TEST_P(RoomDecayOfExponentialRooms, GiveTheirRt60InEveryBand) {
    const DecayCase c = GetParam();
    const RoomDecay decay = Measure(ExponentialRooms(c.Rt60, c.NoiseDb, 5));
    for (const RoomDecayBand& band : decay.Bands) {
        const double scatter = band.CenterHz == 0 || band.CenterHz >= 1000 ? 0.05 : 0.2;
        EXPECT_NEAR(band.T30, c.Rt60, 0.05 * c.Rt60) << band.CenterHz << " Hz";
        EXPECT_NEAR(band.T20, c.Rt60, scatter * c.Rt60) << band.CenterHz << " Hz";
        EXPECT_NEAR(band.Edt, c.Rt60, scatter * c.Rt60) << band.CenterHz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, RoomDecayOfExponentialRooms,
                         ::testing::Values(DecayCase{0.3, -60}, DecayCase{0.8, -60}, DecayCase{0.8, -45},
                                           DecayCase{2.0, -70}, DecayCase{1.2, -90}));

// Each octave its own reverberation time: the bands are told apart.
TEST(RoomDecay, FollowsEachOctaveOfARoom) {
    const double rt60[7] = {1.6, 1.4, 1.2, 1.0, 0.85, 0.7, 0.6};
    Signal room(size_t(2.5 * kRate), 0.0);
    for (int b = 0; b < 7; ++b) {
        const double center = 125 * std::pow(2.0, b);
        Signal band = ExponentialRoom(rt60[b], -70, 10 + b);
        band.resize(room.size());
        band = BandLimit(band, kRate, center / 1.5, center / std::sqrt(2.0), center * std::sqrt(2.0), center * 1.5);
        for (size_t i = 0; i < room.size(); ++i)
            room[i] += band[i];
    }
    const RoomDecay decay = Measure({room});
    for (int b = 0; b < 7; ++b) {
        EXPECT_DOUBLE_EQ(decay.Bands[b].CenterHz, 125 * std::pow(2.0, b));
        EXPECT_NEAR(decay.Bands[b].T30, rt60[b], 0.05 * rt60[b]) << decay.Bands[b].CenterHz << " Hz";
    }
}

// Too little decay above the noise for T30 (35 dB) leaves it out, and a
// band above 0.45 of the rate has no figures.
TEST(RoomDecay, LeavesOutWhatCannotBeMeasured) {
    const RoomDecay shallow = Measure(ExponentialRooms(0.8, -30, 3));
    EXPECT_EQ(shallow.Bands[3].T30, 0.0);
    EXPECT_NEAR(shallow.Bands[3].Edt, 0.8, 0.08);

    std::vector<float> samples(16000);
    std::mt19937 random(1);
    std::normal_distribution<double> unit(0.0, 1.0);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(unit(random) * std::pow(10.0, -3.0 * double(i) / 8000 / 0.5) + 1e-4 * unit(random));
    const float* channel = samples.data();
    RoomDecay decay;
    ASSERT_TRUE(MeasureRoomDecay(&channel, 1, uint32_t(samples.size()), 0, 8000, &decay));
    EXPECT_EQ(decay.Bands[6].T30, 0.0);  // 8 kHz at an 8 kHz rate
    EXPECT_NEAR(decay.Bands[2].T30, 0.5, 0.025);
    EXPECT_EQ(RoomDecayText(decay).substr(0, 40), "125 Hz: EDT " + RoomDecayText(decay).substr(12, 28));
}

TEST(RoomDecay, TextHasOneLineABand) {
    RoomDecay decay;
    for (int b = 0; b < kRoomDecayBandCount; ++b)
        decay.Bands[b] = {b == kRoomDecayBandCount - 1 ? 0 : 125 * std::pow(2.0, b), 0.5 + b * 0.1, 0.61, 0};
    EXPECT_EQ(RoomDecayText(decay),
              "125 Hz: EDT 0.50 s, T20 0.61 s, T30 -\n"
              "250 Hz: EDT 0.60 s, T20 0.61 s, T30 -\n"
              "500 Hz: EDT 0.70 s, T20 0.61 s, T30 -\n"
              "1 kHz: EDT 0.80 s, T20 0.61 s, T30 -\n"
              "2 kHz: EDT 0.90 s, T20 0.61 s, T30 -\n"
              "4 kHz: EDT 1.00 s, T20 0.61 s, T30 -\n"
              "8 kHz: EDT 1.10 s, T20 0.61 s, T30 -\n"
              "Broadband: EDT 1.20 s, T20 0.61 s, T30 -");
}

}  // namespace
