#include "recovery/RecoverImpulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "tests/recovery/RecoveryFixtures.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace recoveryfixtures;

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kNoiseRms = 32.768;  // -60 dB of full scale

class SilentReport : public RecoveryReport {
public:
    void Tell(int32_t message) override { messages.push_back(message); }
    RecoveryAnswer Ask(int32_t message) override {
        messages.push_back(message);
        return RecoveryAnswer::Yes;
    }
    bool Progress(uint32_t, uint32_t) override { return true; }
    std::vector<int32_t> messages;
};

// The stereo room and the tone's response in it, built once for all cases.
struct Scene {
    wavefixtures::ScratchDir dir;
    Tone tone;
    std::vector<Signal> rooms;      // the known responses
    std::vector<Signal> responses;  // what the microphones pick up at the player's rate
    std::vector<Signal> drifted;    // the same through a recorder 50 ppm fast

    Scene() {
        tone = MakeTone(dir.Path("tone.wav"), kRate, 1.0);
        double peak = 0;
        for (int ear = 0; ear < 2; ++ear) {
            rooms.push_back(SyntheticRoom(kRate, ear));
            responses.push_back(RoomResponse(tone, Convolve(tone.Sweep, rooms[ear]), rooms[ear], 1, 1));
            for (double v : responses.back())
                peak = std::max(peak, std::fabs(v));
        }
        // Loud, with headroom for the noise.
        const double scale = 30000 / peak;
        for (int ear = 0; ear < 2; ++ear) {
            for (double& v : rooms[ear])
                v *= scale;
            for (double& v : responses[ear])
                v *= scale;
            drifted.push_back(Drift(responses[ear], 50e-6));
        }
    }
};

const Scene& TheScene() {
    static const std::unique_ptr<Scene> scene(new Scene);
    return *scene;
}

struct QualityCase {
    int32_t Mode;
    bool Drifted;
    double NoiseRms;
    double LimitDb;
};

class RecoveryQuality : public ::testing::TestWithParam<QualityCase> {};

// The recording a user makes in each mode: trimmed to the tone's start, or
// started early and stopped late, or trimmed to the spikes' direct sound.
std::vector<Signal> Record(const Scene& scene, const QualityCase& c) {
    const double clock = c.Drifted ? 1 + 50e-6 : 1;
    const int64_t toneEnd = std::llround(double(scene.tone.Samples.size()) * clock);
    const int64_t endSpike = int64_t(scene.tone.Samples.size()) - 1;
    std::vector<Signal> recording;
    for (int ear = 0; ear < 2; ++ear) {
        const Signal& y = c.Drifted ? scene.drifted[ear] : scene.responses[ear];
        Signal r;
        if (c.Mode == RecoveryNoSpikes)
            r = Slice(y, 0, toneEnd);
        else if (c.Mode == RecoveryFindSpikes)
            r = Slice(y, -int64_t(0.3 * kRate), toneEnd + int64_t(0.5 * kRate));
        else
            r = Slice(y, std::llround(kDirect * clock), std::llround((kDirect + endSpike) * clock) + 1);
        if (c.NoiseRms > 0)
            AddNoise(r, c.NoiseRms, 77 + ear);
        recording.push_back(r);
    }
    return recording;
}

TEST_P(RecoveryQuality, RecoveredImpulseMatchesTheRoom) {
    const Scene& scene = TheScene();
    const QualityCase& c = GetParam();
    wavefixtures::ScratchDir dir;
    const std::string recorded = dir.Path("recorded.wav");
    WriteWave(recorded, Record(scene, c), kRate);
    RecoveryRequest request;
    request.RecordedFile = recorded;
    request.TestFile = scene.tone.Path;
    request.OutputFile = dir.Path("impulse.wav");
    request.Mode = c.Mode;
    SilentReport report;
    ASSERT_EQ(RecoverImpulse(request, report), MsgRecovered);
    EXPECT_EQ(report.messages, std::vector<int32_t>{MsgRecovered});
    const std::vector<Signal> recovered = {ReadChannel(request.OutputFile, 0), ReadChannel(request.OutputFile, 1)};
    ASSERT_GT(recovered[0].size(), size_t(0.5 * kRate));
    const double error = ImpulseErrorDb(recovered, scene.rooms, kRate, 0.5);
    RecordProperty("error_db", std::to_string(error));
    EXPECT_LT(error, c.LimitDb) << "mode " << c.Mode;
}

INSTANTIATE_TEST_SUITE_P(Modes, RecoveryQuality,
                         ::testing::Values(QualityCase{RecoveryNoSpikes, false, 0, -50},
                                           QualityCase{RecoveryFindSpikes, false, 0, -50},
                                           QualityCase{RecoveryEdgeSpikes, false, 0, -50},
                                           QualityCase{RecoveryFindSpikes, true, kNoiseRms, -30},
                                           QualityCase{RecoveryEdgeSpikes, true, kNoiseRms, -30}));

// The spectrum of x at f Hz.
std::complex<double> At(const Signal& x, double f) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2 * kPi * f * double(i) / kRate);
    return sum;
}

// The magnitude of a fourth-order Butterworth high-pass at 30 Hz, with zero
// phase: -7.2 dB at 25 Hz against 1 kHz, nothing at 200 Hz, and no phase
// turned at 100 Hz (the recursive filter turns it by 45 degrees). The room
// is a plain delay, so that the responses' magnitudes are smooth.
TEST(RecoveryLowCut, RemovesOnlyTheVeryLowFrequencies) {
    const Scene& scene = TheScene();
    wavefixtures::ScratchDir dir;
    Signal room(2 * kDirect, 0.0);
    room[kDirect] = 1;
    room = BandLimit(room, kRate, 0, 0, 0.40 * kRate, 0.43 * kRate);
    Signal y = RoomResponse(scene.tone, Convolve(scene.tone.Sweep, room), room, 1, 1);
    double peak = 0;
    for (double v : y)
        peak = std::max(peak, std::fabs(v));
    for (double& v : y)
        v *= 30000 / peak;
    RecoveryRequest request;
    request.RecordedFile = dir.Path("recorded.wav");
    WriteWave(request.RecordedFile, {Slice(y, 0, int64_t(scene.tone.Samples.size()))}, kRate);
    request.TestFile = scene.tone.Path;
    request.Mode = RecoveryNoSpikes;
    std::vector<Signal> impulses;
    for (bool removeLows : {false, true}) {
        request.OutputFile = dir.Path(removeLows ? "cut.wav" : "full.wav");
        request.RemoveLowFreqs = removeLows;
        SilentReport report;
        ASSERT_EQ(RecoverImpulse(request, report), MsgRecovered);
        impulses.push_back(ReadChannel(request.OutputFile));
    }
    auto ratio = [&](double f) { return At(impulses[1], f) / At(impulses[0], f); };
    auto change = [&](double f) { return 20 * std::log10(std::abs(ratio(f)) / std::abs(ratio(1000))); };
    const double expected = -10 * std::log10(1 + std::pow(30.0 / 25.0, 8));
    // Both impulses start 20 ms before the direct sound, within the slow
    // ringing of the filter and of the sweep's low band edge, which moves
    // the magnitude there by some tenths of a dB.
    EXPECT_NEAR(change(25), expected, 1.0);
    EXPECT_NEAR(change(200), 0, 0.25);
    // The phase of each against the other, less the share of any whole
    // samples between their starts (a tenth of that at 1 kHz).
    const double turned = std::arg(ratio(100)) - std::arg(ratio(1000)) / 10;
    EXPECT_NEAR(turned * 180 / kPi, 0, 2.0);
}

}  // namespace
