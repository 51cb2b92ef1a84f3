/*
 * Runs RecoverImpulse on small 8 kHz recordings and checks the questions and messages it raises,
 * in order, with its result and the files it leaves. A table of cases starts from one good
 * request, lets each case spoil or change it, and compares the calls a scripted report wrote down
 * with the expected list. Further tests cancel at successive progress steps, feed an inverted
 * recording and look up the message texts. The tests that recover share one synthetic scene, built
 * on first use and then read-only, while each writes its own files into its own scratch folder.
 */
#include "recovery/RecoverImpulse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/recovery/RecoveryFixtures.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace recoveryfixtures;
using wavefixtures::ScratchDir;

namespace {

constexpr uint32_t kRate = 8000;  // small files; the layout is the same at any rate
// In 16-bit sample units: 32768 / 1000, so 60 dB below full scale and about 54 dB below the sweep
// response's peak of 16000.
constexpr double kNoiseRms = 32.768;
using Answer = RecoveryAnswer;

// Answers the questions from a script and writes down every call.
class ScriptedReport : public RecoveryReport {
public:
    // With cancelAt 0 Progress lets the run go on to its end; otherwise it asks to stop as soon as
    // done reaches cancelAt.
    explicit ScriptedReport(std::vector<Answer> answers, uint32_t cancelAt = 0)
        : answers_(std::move(answers)), cancelAt_(cancelAt) {}
    void Tell(int32_t message) override { calls.push_back("tell " + std::to_string(message)); }
    Answer Ask(int32_t message) override {
        calls.push_back("ask " + std::to_string(message));
        // A question beyond the script is still written down and then answered with Cancel, so an
        // unexpected question shows up in the calls and cannot run past the end of the answers.
        if (next_ >= answers_.size())
            return Answer::Cancel;
        return answers_[next_++];
    }
    bool Progress(uint32_t done, uint32_t total) override {
        EXPECT_LE(done, total);
        // With cancelAt 1, done 0 continues and done 1 stops. Progress is not added to calls, so
        // the expected lists hold questions and messages alone.
        return cancelAt_ == 0 || done < cancelAt_;
    }
    std::vector<std::string> calls;

private:
    std::vector<Answer> answers_;
    size_t next_ = 0;
    uint32_t cancelAt_;
};

// A mono room, the tone at 8 kHz and the parts of its recording.
struct Scene {
    // Holds tone.wav, the file tone.Path names and the tests pass as TestFile, so the folder has
    // to live as long as the scene.
    ScratchDir dir;
    Tone tone;
    Signal room;
    Signal sweepResponse;
    double lowSpike = 0;  // a spike scale that puts the spike about 25 dB over the noise

    Scene() {
        tone = MakeTone(dir.Path("tone.wav"), kRate, 1.0);
        room = SyntheticRoom(kRate, 0);
        sweepResponse = Convolve(tone.Sweep, room);
        double peak = 0;
        for (double v : sweepResponse)
            peak = std::max(peak, std::fabs(v));
        // Room and sweep response get the same factor. RoomResponse adds the spikes' responses,
        // made from the room, to the ready-made sweep response, so scaling just one would give
        // spikes and sweep different room gains. The sweep then peaks at 16000, about half of
        // 16-bit full scale.
        for (double& v : room)
            v *= 16000 / peak;
        for (double& v : sweepResponse)
            v *= 16000 / peak;
        double roomPeak = 0;
        for (double v : room)
            roomPeak = std::max(roomPeak, std::fabs(v));
        // RoomResponse multiplies this scale by the tone's spike sample and the room. With the
        // spike at kTestToneSpikeLevel the result peaks at 18 * 32.768, about 590, and 20
        // log10(18) is about 25 dB over the noise. The cases use it for a spike that is found but
        // has to be asked about.
        lowSpike = 18 * kNoiseRms / (kTestToneSpikeLevel * roomPeak);
    }

    // Started 0.3 s early, stopped 0.5 s late, with room noise; the second
    // channel, when asked for, hears everything `lateSeconds` later.
    std::vector<Signal> Recording(double firstSpike, double endSpike, double lateSeconds = -1) const {
        const Signal y = RoomResponse(tone, sweepResponse, room, firstSpike, endSpike);
        // At 8 kHz the slice starts at sample -2400 and ends 4000 samples past the tone's length.
        // Slice fills the part before sample 0 with zeros, so the lead-in holds nothing but the
        // noise added below.
        const int64_t start = -int64_t(0.3 * kRate), end = int64_t(tone.Samples.size() + kRate / 2);
        std::vector<Signal> channels{Slice(y, start, end)};
        // Moving the window earlier makes the same sound appear later in the channel: 0.03 s is
        // 240 samples, 0.002 s is 16. A negative lateSeconds leaves the recording mono.
        if (lateSeconds >= 0)
            channels.push_back(Slice(y, start - int64_t(lateSeconds * kRate), end - int64_t(lateSeconds * kRate)));
        // Fixed seeds, one per channel, make the noise differ between channels but repeat exactly
        // from call to call.
        for (size_t c = 0; c < channels.size(); ++c)
            AddNoise(channels[c], kNoiseRms, 5 + unsigned(c));
        return channels;
    }

    // The recording trimmed to its spikes, `stretch` times the tone's length.
    std::vector<Signal> Trimmed(double stretch) const {
        const Signal y = RoomResponse(tone, sweepResponse, room, 1, 1);
        // Starting at kDirect puts the first spike's direct sound on sample 0, and with a stretch
        // of 1 the end spike's falls on the last sample. Less than 1 cuts the end spike off; a
        // window longer than the response is filled up with zeros. No noise is added here.
        return {Slice(y, int64_t(kDirect), int64_t(kDirect) + int64_t(double(tone.Samples.size()) * stretch))};
    }
};

const Scene& TheScene() {
    // Built once, on the first call, because making the tone and convolving it with the room would
    // otherwise be repeated for each case. It is const, so no case can change what the next one
    // sees.
    static const std::unique_ptr<Scene> scene(new Scene);
    return *scene;
}

// A WAVE header claiming `frames` 16-bit mono frames, the file extended to
// hold them without writing them (sparse where the file system allows).
void WriteHugeWave(const std::string& path, uint32_t frames) {
    using namespace wavefixtures;
    // The data chunk claims 2 bytes per frame but carries none. The RIFF size at offset 4 is then
    // rewritten to count the claimed samples too, so the header agrees with the file's final
    // length. The 64-bit products keep large frame counts from overflowing.
    Bytes header =
        Riff("WAVE", {Chunk("fmt ", Format(1, 1, kRate, 16, {}, false)), Chunk("data", {}, 2 * uint64_t(frames))});
    Set32(header, 4, static_cast<uint32_t>(header.size() - 8 + 2 * uint64_t(frames)));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    // The stream above is a temporary, closed at the end of its statement, so the header is on
    // disk before the file is extended.
    std::filesystem::resize_file(path, header.size() + 2 * uint64_t(frames));
}

struct MessageCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    int32_t Mode;
    // Writes the files a case needs into the folder and adjusts the request,
    // which starts with a good 1504 recording, the tone and an output path.
    std::function<void(const Scene&, const ScratchDir&, RecoveryRequest&)> Prepare;
    std::vector<Answer> Answers;
    // Must not be empty: the last entry also determines the expected result and whether an output
    // file should exist.
    std::vector<std::string> Calls;
};

// A stereo recording of the tone's length in which every sample is zero.
void WriteSilence(const std::string& path, const Scene& scene) {
    WriteWave(path, {Signal(scene.tone.Samples.size(), 0.0), Signal(scene.tone.Samples.size(), 0.0)}, kRate);
}

std::string Bad(const ScratchDir& dir) {
    return dir.Write("bad.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
}

const MessageCase kCases[] = {
    {"NoRecordedName", 1504, [](auto&, auto&, auto& r) { r.RecordedFile.clear(); }, {}, {"tell 64297"}},
    {"NoTestName", 1504, [](auto&, auto&, auto& r) { r.TestFile.clear(); }, {}, {"tell 64297"}},
    {"NoOutputName", 1504, [](auto&, auto&, auto& r) { r.OutputFile.clear(); }, {}, {"tell 64297"}},
    {"NamesBeforeFiles",
     1504,
     [](auto&, auto& d, auto& r) {
         // Two faults at once fix the order of the checks: the empty output name is reported, not
         // the recording that does not exist.
         r.RecordedFile = d.Path("none.wav");
         r.OutputFile.clear();
     },
     {},
     {"tell 64297"}},
    {"RecordedNotFound",
     1504,
     [](auto&, auto& d, auto& r) { r.RecordedFile = d.Path("none.wav"); },
     {},
     {"tell 64298"}},
    {"TestNotFound", 1504, [](auto&, auto& d, auto& r) { r.TestFile = d.Path("none.wav"); }, {}, {"tell 64299"}},
    {"BothNotFound",
     1504,
     [](auto&, auto& d, auto& r) {
         // With both files absent, the recording is the one reported. For unreadable files the
         // order is the other way round, as BothUnreadable expects the test file's message.
         r.TestFile = d.Path("none.wav");
         r.RecordedFile = d.Path("none.wav");
     },
     {},
     {"tell 64298"}},
    {"TestUnreadable", 1504, [](auto&, auto& d, auto& r) { r.TestFile = Bad(d); }, {}, {"tell 64293"}},
    {"RecordedUnreadable", 1504, [](auto&, auto& d, auto& r) { r.RecordedFile = Bad(d); }, {}, {"tell 64294"}},
    {"BothUnreadable", 1504, [](auto&, auto& d, auto& r) { r.RecordedFile = r.TestFile = Bad(d); }, {}, {"tell 64293"}},
    {"SilentTestFile",
     1504,
     [](auto&, auto& d, auto& r) {
         r.TestFile = d.Path("silent.wav");
         WriteWave(r.TestFile, {Signal(5 * kRate, 0.0)}, kRate);
     },
     {},
     {"tell 64287"}},
    {"TestFileAtAnotherRate",
     1504,
     [](auto&, auto& d, auto& r) {
         r.TestFile = d.Path("tone16k.wav");
         ASSERT_EQ(WriteTestTone(r.TestFile.c_str(), 2 * kRate, 1.0, 1), 0);
     },
     {},
     {"tell 64302"}},
    {"BareSweepWithSpikeMode",
     1505,
     [](const Scene& s, auto& d, auto& r) {
         // The same sweep without spikes is refused in mode 1505 here and recovers in mode 1503 in
         // the next case, so the pair shows that the mode decides whether spikes are needed.
         r.TestFile = d.Path("sweep.wav");
         WriteWave(r.TestFile, {s.tone.Sweep}, kRate);
         WriteWave(r.RecordedFile, s.Trimmed(1.0), kRate);
     },
     {},
     {"tell 64287"}},
    {"BareSweepWithoutSpikes",
     1503,
     [](const Scene& s, auto& d, auto& r) {
         r.TestFile = d.Path("sweep.wav");
         WriteWave(r.TestFile, {s.tone.Sweep}, kRate);
         WriteWave(r.RecordedFile, s.Trimmed(1.0), kRate);
     },
     {},
     {"tell 64292"}},
    {"TrimmedTooShort",
     1505,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Trimmed(0.5), kRate); },
     {},
     {"tell 64284"}},
    {"TrimmedTooLong",
     1505,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Trimmed(1.05), kRate); },
     {},
     {"tell 64296"}},
    {"UntrimmedTooLong",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Trimmed(3.0), kRate); },
     {},
     {"tell 64296"}},
    {"TooBigForMemory",
     1505,
     [](auto&, auto& d, auto& r) {
         r.TestFile = d.Path("huge-tone.wav");
         r.RecordedFile = d.Path("huge-recording.wav");
         // 1 << 24 frames are 33,554,432 bytes of samples per file. Both claim the same length, so
         // the pair does not differ in duration and the size alone is at issue.
         WriteHugeWave(r.TestFile, 1u << 24);
         WriteHugeWave(r.RecordedFile, 1u << 24);
     },
     {},
     {"tell 64285"}},
    {"OutputFolderMissing",
     1504,
     [](auto&, auto& d, auto& r) { r.OutputFile = d.Path("missing/impulse.wav"); },
     {},
     {"tell 64303"}},
    {"Recovered", 1504, [](auto&, auto&, auto&) {}, {}, {"tell 64292"}},
    {"FirstSpikeLowUsed",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(s.lowSpike, 1), kRate); },
     {Answer::Yes},
     {"ask 64291", "tell 64292"}},
    {"FirstSpikeLowDeclined",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(s.lowSpike, 1), kRate); },
     {Answer::No},
     {"ask 64291", "tell 64292"}},
    {"FirstSpikeLowCancelled",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(s.lowSpike, 1), kRate); },
     {Answer::Cancel},
     {"ask 64291"}},
    {"SecondSpikeLowUsed",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, s.lowSpike), kRate); },
     {Answer::Yes},
     {"ask 64288", "tell 64292"}},
    {"SecondSpikeLowDeclined",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, s.lowSpike), kRate); },
     {Answer::No},
     {"ask 64288", "tell 64292"}},
    {"SecondSpikeLowCancelled",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, s.lowSpike), kRate); },
     {Answer::Cancel},
     {"ask 64288"}},
    {"EndSpikeMissing",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, 0), kRate); },
     {},
     {"tell 64289", "tell 64292"}},
    {"SpikesMisalignedUsed",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, 1, 0.03), kRate); },
     {Answer::Yes},
     {"ask 64290", "tell 64292"}},
    {"SpikesMisalignedDeclined",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, 1, 0.03), kRate); },
     {Answer::No},
     {"ask 64290", "tell 64292"}},
    {"SpikesMisalignedCancelled",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, 1, 0.03), kRate); },
     {Answer::Cancel},
     {"ask 64290"}},
    // Digital silence recovers nothing in any mode.
    {"SilentRecordingNoSpikes",
     1503,
     [](const Scene& s, auto&, auto& r) { WriteSilence(r.RecordedFile, s); },
     {},
     {"tell 64295"}},
    {"SilentRecordingFindSpikes",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteSilence(r.RecordedFile, s); },
     {},
     {"tell 64295"}},
    {"SilentRecordingEdgeSpikes",
     1505,
     [](const Scene& s, auto&, auto& r) { WriteSilence(r.RecordedFile, s); },
     {},
     {"tell 64295"}},
    {"StereoSpikesAligned",
     1504,
     [](const Scene& s, auto&, auto& r) { WriteWave(r.RecordedFile, s.Recording(1, 1, 0.002), kRate); },
     {},
     {"tell 64292"}},
};

class RecoveryMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RecoveryMessages, ReportsInOrder) {
    const Scene& scene = TheScene();
    const MessageCase& c = GetParam();
    ScratchDir dir;
    RecoveryRequest request;
    request.RecordedFile = dir.Path("recorded.wav");
    request.TestFile = scene.tone.Path;
    request.OutputFile = dir.Path("impulse.wav");
    request.Mode = c.Mode;
    // The good recording is written before Prepare runs, so a case may overwrite it or point the
    // request elsewhere. In the other order this write would undo the case's own recording.
    WriteWave(request.RecordedFile, scene.Recording(1, 1), kRate);
    c.Prepare(scene, dir, request);
    ScriptedReport report(c.Answers);

    const int32_t result = RecoverImpulse(request, report);
    EXPECT_EQ(report.calls, c.Calls);
    const bool recovered = c.Calls.back() == "tell 64292";
    // The last call decides: "tell 64292" means recovered, a closing question means it was
    // cancelled, and otherwise the number after "tell " is the result, so "tell 64297" expects
    // 64297. EndSpikeMissing tells two messages and still counts as recovered.
    EXPECT_EQ(result, recovered                             ? MsgRecovered
                      : c.Calls.back().rfind("ask", 0) == 0 ? RecoveryCancelled
                                                            : std::stoi(c.Calls.back().substr(5)));
    EXPECT_EQ(std::filesystem::exists(request.OutputFile), recovered);
    EXPECT_FALSE(std::filesystem::exists(request.OutputFile + ".part"));
    if (recovered) {
        double peak = 0;
        // The peak is taken over both channels. For a mono file ReadChannel returns zeros for
        // channel 1, which leaves the peak unchanged.
        for (uint32_t channel : {0, 1})
            for (double v : ReadChannel(request.OutputFile, channel))
                peak = std::max(peak, std::fabs(v));
        // 32768 * 10^(-1/20) is about 29204.6; the tolerance of 1 allows for rounding to 16 bits.
        EXPECT_NEAR(peak, 29205, 1);  // normalised to -1 dB of full scale
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryMessages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.Name; });

TEST(RecoveryOutput, AFailedRecoveryKeepsTheEarlierImpulse) {
    const Scene& scene = TheScene();
    ScratchDir dir;
    RecoveryRequest request;
    request.RecordedFile = dir.Path("recorded.wav");
    request.TestFile = scene.tone.Path;
    request.OutputFile = dir.Write("impulse.wav", {'o', 'l', 'd'});
    request.Mode = RecoveryFindSpikes;
    WriteWave(request.RecordedFile, scene.Recording(1, 1), kRate);

    // Cancelled at every step it offers, until it runs to the end; then the
    // output is a folder.
    int32_t result = RecoveryCancelled;
    // Starts at 1 because 0 would mean no cancelling. Each pass stops one step later, until the
    // step lies beyond the last progress value and the run completes. The limit of 100 ends the
    // loop if that never happens, and the check after it then fails.
    for (uint32_t step = 1; step < 100 && result != MsgRecovered; ++step) {
        ScriptedReport report({}, step);
        result = RecoverImpulse(request, report);
        if (result == MsgRecovered)
            break;
        EXPECT_EQ(result, RecoveryCancelled) << "step " << step;
        // Cancelling through Progress is silent: neither a question nor a message may come before
        // it.
        EXPECT_TRUE(report.calls.empty());
        EXPECT_EQ(wavefixtures::ReadAll(request.OutputFile), (wavefixtures::Bytes{'o', 'l', 'd'}));
        // The old file is put back afresh, so a pass that damaged it cannot make the following
        // ones fail as well.
        std::filesystem::remove(request.OutputFile);
        dir.Write("impulse.wav", {'o', 'l', 'd'});
    }
    EXPECT_EQ(result, MsgRecovered);
    // A folder already stands at the output path, so the finished impulse cannot take its place.
    // The run must report the failed write, keep the folder and leave no partial file beside it.
    request.OutputFile = dir.Path("folder");
    std::filesystem::create_directory(request.OutputFile);
    ScriptedReport report({});
    EXPECT_EQ(RecoverImpulse(request, report), MsgWriteFailed);
    EXPECT_TRUE(std::filesystem::is_directory(request.OutputFile));
    EXPECT_FALSE(std::filesystem::exists(request.OutputFile + ".part"));
}

// The spikes are found by their magnitude: a recording of inverted polarity
// recovers, with the same answers, the negated impulse.
TEST(RecoveryOutput, AnInvertedRecordingGivesTheNegatedImpulse) {
    const Scene& scene = TheScene();
    ScratchDir dir;
    std::vector<Signal> recording = scene.Recording(1, 1);
    std::vector<Signal> inverted = recording;
    // The noise is negated along with the signal, so the two recordings are exact mirror images
    // and differ in nothing but sign.
    for (Signal& channel : inverted)
        for (double& v : channel)
            v = -v;
    std::vector<std::string> impulses;
    for (const std::vector<Signal>* take : {&recording, &inverted}) {
        RecoveryRequest request;
        request.RecordedFile = dir.Path(take == &recording ? "recorded.wav" : "inverted.wav");
        request.TestFile = scene.tone.Path;
        request.OutputFile = dir.Path(take == &recording ? "impulse.wav" : "negated.wav");
        request.Mode = RecoveryFindSpikes;
        WriteWave(request.RecordedFile, *take, kRate);
        ScriptedReport report({});
        EXPECT_EQ(RecoverImpulse(request, report), MsgRecovered);
        EXPECT_EQ(report.calls, std::vector<std::string>{"tell 64292"});
        impulses.push_back(request.OutputFile);
    }
    const Signal impulse = ReadChannel(impulses[0]);
    const Signal negated = ReadChannel(impulses[1]);
    ASSERT_EQ(negated.size(), impulse.size());
    // ReadChannel returns an empty signal on failure; two empty ones would have equal sizes and
    // pass the loop below without comparing anything.
    ASSERT_GT(impulse.size(), 100u);
    for (size_t i = 0; i < impulse.size(); ++i)
        ASSERT_NEAR(negated[i], -impulse[i], 1.0) << i;
}

TEST(RecoveryOutput, EveryMessageHasItsText) {
    for (int32_t id : {64284, 64285, 64286, 64287, 64288, 64289, 64290, 64291, 64292, 64293, 64294, 64295, 64296, 64297,
                       64298, 64299, 64302, 64303})
        EXPECT_GT(std::string(RecoveryMessageText(id)).size(), 20u) << id;
    EXPECT_STREQ(RecoveryMessageText(64289), "The end spike was not found.");
    EXPECT_NE(std::string(RecoveryMessageText(64295)).find("silent"), std::string::npos);
    // An id without a text gives an empty string, not a null pointer.
    EXPECT_STREQ(RecoveryMessageText(64283), "");
}

}  // namespace
