/*
 * Measures how closely RecoverImpulse gets back a room that is known beforehand. The scene sends a
 * test tone through two synthetic room responses, one for each ear, and is built once and then
 * only read. For each case Record cuts those signals the way the mode expects, with clock drift
 * and noise if asked. The test writes the result to a wave file, runs the recovery on it and
 * compares the output file with the known rooms in decibels.
 */
#include "pages/RecoverImpulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "tests/pages/RecoveryFixtures.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace recoveryfixtures;

namespace {

constexpr uint32_t kRate = 44100;
// 32768 / 1000, as -60 dB is a factor of one thousandth.
constexpr double kNoiseRms = 32.768;  // -60 dB of full scale

// Answers each question with Yes, so the recovery runs unattended. Statements and questions go
// into one list in the order they come, so a test can also see that nothing was asked.
class SilentReport : public RecoveryReport {
public:
    void Tell(int32_t message) override { messages.push_back(message); }
    RecoveryAnswer Ask(int32_t message) override
    {
        messages.push_back(message);
        return RecoveryAnswer::Yes;
    }
    bool Progress(uint32_t, uint32_t) override { return true; }
    std::vector<int32_t> messages;
};

// The stereo room and the tone's response in it, built once for all cases.
struct Scene {
    // Holds the tone file that each case names as its test file, so it has to live as long as the
    // scene.
    wavefixtures::ScratchDir dir;
    Tone tone;
    std::vector<Signal> rooms;      // the known responses
    std::vector<Signal> responses;  // what the microphones pick up at the player's rate
    std::vector<Signal> drifted;    // the same through a recorder 50 ppm fast

    Scene()
    {
        tone = MakeTone(dir.Path("tone.wav"), kRate, 1.0);
        // One peak is taken over both ears. Scaling each ear by its own peak would lose the level
        // difference between them.
        double peak = 0;
        for (int ear = 0; ear < 2; ++ear) {
            rooms.push_back(SyntheticRoom(kRate, ear));
            responses.push_back(RoomResponse(tone, Convolve(tone.Sweep, rooms[ear]), rooms[ear], 1, 1));
            for (double v : responses.back())
                peak = std::max(peak, std::fabs(v));
        }
        // Loud, with headroom for the noise.
        const double scale = 30000 / peak;
        // Rooms and responses get the same factor. Convolution is linear, so the scaled room is
        // still the right answer for the scaled response. The drifted copy is made last, from the
        // scaled response, and so has the same level.
        for (int ear = 0; ear < 2; ++ear) {
            for (double& v : rooms[ear])
                v *= scale;
            for (double& v : responses[ear])
                v *= scale;
            drifted.push_back(Drift(responses[ear], 50e-6));
        }
    }
};

const Scene& TheScene()
{
    // Built on the first call and kept until the program ends.
    static const std::unique_ptr<Scene> scene(new Scene);
    return *scene;
}

struct QualityCase {
    int32_t Mode;
    bool Drifted;
    double NoiseRms;
    // Upper bound for the error, in decibels: lower is stricter.
    double LimitDb;
};

class RecoveryQuality : public ::testing::TestWithParam<QualityCase> {};

// The recording a user makes in each mode: trimmed to the tone's start, or
// started early and stopped late, or trimmed to the spikes' direct sound.
std::vector<Signal> Record(const Scene& scene, const QualityCase& c)
{
    // Stretches positions to the fast recorder's clock: frame 1000000 of the tone lands at
    // 1000050.
    const double clock = c.Drifted ? 1 + 50e-6 : 1;
    const int64_t toneEnd = std::llround(double(scene.tone.Samples.size()) * clock);
    // The index of the tone's last sample, where the end spike sits.
    const int64_t endSpike = int64_t(scene.tone.Samples.size()) - 1;
    std::vector<Signal> recording;
    for (int ear = 0; ear < 2; ++ear) {
        const Signal& y = c.Drifted ? scene.drifted[ear] : scene.responses[ear];
        Signal r;
        // With no spikes the cut is exactly the tone's length. For spikes to be found, it starts
        // 13230 frames (0.3 s) early and ends 22050 frames (0.5 s) late. Otherwise it runs from
        // the first spike's direct sound to the last one's, with 1 added because the end is
        // exclusive.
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

TEST_P(RecoveryQuality, RecoveredImpulseMatchesTheRoom)
{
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
    // Exactly one message: the recovery succeeded without a question about the spikes.
    EXPECT_EQ(report.messages, std::vector<int32_t>{MsgRecovered});
    const std::vector<Signal> recovered = {ReadChannel(request.OutputFile, 0), ReadChannel(request.OutputFile, 1)};
    // The output must be longer than 22050 frames, half a second, before it is compared.
    ASSERT_GT(recovered[0].size(), size_t(0.5 * kRate));
    const double error = ImpulseErrorDb(recovered, scene.rooms, kRate, 0.5);
    // Kept in the test report for passing cases too, so a slow loss of quality can be seen before
    // a limit is crossed.
    RecordProperty("error_db", std::to_string(error));
    EXPECT_LT(error, c.LimitDb) << "mode " << c.Mode;
}

// Clean recordings must come below -50 dB in each mode. The two spike modes are run again with
// drift and noise together, against a limit of -30 dB.
INSTANTIATE_TEST_SUITE_P(Modes, RecoveryQuality,
                         ::testing::Values(QualityCase{RecoveryNoSpikes, false, 0, -50},
                                           QualityCase{RecoveryFindSpikes, false, 0, -50},
                                           QualityCase{RecoveryEdgeSpikes, false, 0, -50},
                                           QualityCase{RecoveryFindSpikes, true, kNoiseRms, -30},
                                           QualityCase{RecoveryEdgeSpikes, true, kNoiseRms, -30}));

}  // namespace
