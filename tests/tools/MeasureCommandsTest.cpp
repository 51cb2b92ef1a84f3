/*
 * Runs the tone and recovery commands inside the test process through MeasureToolMain and checks
 * the exit code, the captured text and the files left behind. Measure builds the argument list,
 * captures both output streams and strips progress lines, so that messages can be compared
 * exactly. Recovery needs a recording and the tone it was made from, so the tests that recover
 * first write a tone and mostly pass it as both. Files live in a scratch folder declared at the
 * start of a test.
 */
#include "tools/MeasureCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recovery/RecoverImpulse.h"
#include "soundfile/WaveReader.h"
#include "tests/soundfile/WaveFixtures.h"

namespace {

struct Outcome {
    int Exit;
    std::string Out, Err;
};

// A run slower than a second (a loaded machine) shows a progress line,
// rewritten in place with carriage returns: what it says is left out.
std::string WithoutProgress(const std::string& err) {
    std::string kept;
    size_t at = 0;
    while (at < err.size()) {
        // One past the next newline, or the end of the text when there is none: find then gives
        // npos and min picks size() - 1. For "ab" that makes end 2. The loop condition guarantees
        // that err is not empty here.
        const size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        // A line that starts with a carriage return is dropped up to and including its newline.
        if (err[at] != '\r')
            kept += err.substr(at, end - at);
        at = end;
    }
    return kept;
}

Outcome Measure(std::vector<std::string> args) {
    args.insert(args.begin(), "kvrender");
    // These pointers refer to the strings in args, so args must not change once they are taken.
    // The program name therefore goes in first, into this function's own copy of the list.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Outcome run;
    run.Exit = MeasureToolMain(static_cast<int>(argv.size()), argv.data(), "kvrender");
    // Fetching the text also ends the capture, which has to happen before the next call can start
    // one.
    run.Out = ::testing::internal::GetCapturedStdout();
    run.Err = WithoutProgress(::testing::internal::GetCapturedStderr());
    return run;
}

}  // namespace

TEST(MeasureCommands, AreRecognisedByTheirOptions) {
    // The option counts at a later position and with its value joined by an equals sign. In render
    // the words test-tone.wav are a plain value without leading dashes and must not count.
    const char* tone[] = {"kvrender", "--rate", "44100", "--test-tone=t.wav"};
    const char* recover[] = {"kvrender", "--recover", "r.wav"};
    const char* render[] = {"kvrender", "--impulse", "test-tone.wav", "in.wav", "out.wav"};
    EXPECT_TRUE(IsMeasureCommand(4, tone));
    EXPECT_TRUE(IsMeasureCommand(3, recover));
    EXPECT_FALSE(IsMeasureCommand(5, render));
}

// A 16-bit stereo tone at the rate asked for; played straight into the
// recorder, it recovers in every mode as a single sample band-limited to the
// sweep's 20 Hz .. 0.45 of the rate, whose largest sample holds the band's
// share of the energy: (0.45 * 44100 - 20) / 22050.
TEST(MeasureCommands, WriteTheToneAndRecoverFromIt) {
    wavefixtures::ScratchDir dir;
    const std::string tone = dir.Path("tone.wav");
    Outcome run = Measure({"--test-tone", tone, "--rate", "44100", "--length", "1", "--channels", "2"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    WaveReader reader;
    ASSERT_EQ(WaveOpen(tone.c_str(), reader), 0);
    EXPECT_EQ(reader.SampleRate, 44100u);
    EXPECT_EQ(reader.Channels, 2u);
    EXPECT_EQ(reader.FrameCount, 5u * 44100 + 1);
    WaveClose(reader);

    for (const char* mode : {"auto", "exact", "none"}) {
        const std::string impulse = dir.Path(std::string(mode) + ".wav");
        // The tone serves as its own recording, as if nothing between player and recorder had
        // altered it.
        run = Measure({"--recover", tone, "--test-tone-file", tone, "--mode", mode, impulse});
        ASSERT_EQ(run.Exit, 0) << mode << ": " << run.Err;
        EXPECT_EQ(run.Err, "kvrender: The recovered impulse was successfully output to the destination file.\n");
        std::vector<float> left(44100), right(44100);
        const int32_t frames = LoadWaveImpulse(impulse.c_str(), left.data(), right.data(), 44100, 0);
        ASSERT_GT(frames, 0);
        double energy = 0, peak = 0;
        for (int32_t i = 0; i < frames; ++i) {
            energy += double(left[i]) * left[i];
            peak = std::max(peak, double(left[i]) * left[i]);
        }
        // A unit sample band-limited to a share B of the spectrum has a largest sample of B and an
        // energy of B as well, so the peak squared over the energy is B. Here that is (19845 - 20)
        // / 22050, about 0.899.
        EXPECT_NEAR(peak / energy, (0.45 * 44100 - 20) / 22050, 0.01) << mode;
    }
}

// A recording in which every sample is zero holds no impulse: refused in
// every mode, and nothing written.
TEST(MeasureCommands, RefuseASilentRecording) {
    wavefixtures::ScratchDir dir;
    const std::string tone = dir.Path("tone.wav");
    ASSERT_EQ(Measure({"--test-tone", tone, "--rate", "44100", "--length", "1"}).Exit, 0);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(tone.c_str(), reader), 0);
    // The silence is made as long as the tone, so that its length gives no reason for a refusal.
    const uint32_t frames = reader.FrameCount;
    WaveClose(reader);
    const std::vector<float> zeros(frames, 0.0f);
    const std::string silent = dir.Path("silent.wav");
    ASSERT_EQ(WaveWrite16(silent.c_str(), zeros.data(), zeros.data(), frames, 44100, 2), 0);
    for (const char* mode : {"auto", "exact", "none"}) {
        const std::string impulse = dir.Path(std::string(mode) + ".wav");
        const Outcome run = Measure({"--recover", silent, "--test-tone-file", tone, "--mode", mode, impulse});
        EXPECT_EQ(run.Exit, 1) << mode;
        EXPECT_NE(run.Err.find("recorded file is silent"), std::string::npos) << mode << ": " << run.Err;
        EXPECT_FALSE(wavefixtures::Exists(impulse)) << mode;
    }
}

TEST(MeasureCommands, ReportFailuresAndBadCommandLines) {
    wavefixtures::ScratchDir dir;
    const std::string out = dir.Path("out.wav");
    // Neither of the two files exists; the message expected is the one about the recording.
    Outcome run = Measure({"--recover", dir.Path("none.wav"), "--test-tone-file", dir.Path("tone.wav"), out});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "kvrender: The specified recorded file could not be found.\n");
    EXPECT_FALSE(wavefixtures::Exists(out));

    // A row needs at least three entries, because the failure text below reads args[2].
    const std::vector<std::vector<std::string>> bad = {
        {"--test-tone", out, "--rate", "4000"},
        {"--test-tone", out, "--rate", "96k"},
        {"--test-tone", out, "--rate", "384000"},
        {"--test-tone", out, "--length", "0.5"},
        {"--test-tone", out, "--channels", "3"},
        {"--test-tone", out, "extra.wav"},
        {"--recover", "r.wav", out},
        {"--recover", "r.wav", "--test-tone-file", "t.wav", "--mode", "fast", out},
        {"--recover", "r.wav", "--test-tone-file", "t.wav", "--answer", "maybe", out},
        {"--recover", "r.wav", "--test-tone-file", "t.wav"},
        {"--recover", "r.wav", "--test-tone", "t.wav", out},
    };
    // Help wins although --recover has no value, and it goes to standard output with exit code 0.
    run = Measure({"--recover", "--help"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out.rfind("usage: kvrender --test-tone", 0), 0u);

    for (const auto& args : bad) {
        run = Measure(args);
        // Exit code 2 stands for a bad command line, against 1 for a command that was understood
        // but failed.
        EXPECT_EQ(run.Exit, 2) << args[2];
        EXPECT_NE(run.Err.find("usage:"), std::string::npos);
        EXPECT_FALSE(wavefixtures::Exists(out));
    }
}

// Any rate from 8 to 192 kHz: a 96 kHz tone recorded at 96 kHz recovers, and
// the figures of its decay follow what was written. A recording at another
// rate names both files and both rates; an output in a missing folder names
// the folder, for both commands, and nothing is written.
TEST(MeasureCommands, SayWhichRatesAndFoldersWork) {
    wavefixtures::ScratchDir dir;
    const std::string tone = dir.Path("tone96.wav");
    Outcome run = Measure({"--test-tone", tone, "--rate", "96000", "--length", "1"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string impulse = dir.Path("impulse.wav");
    run = Measure({"--recover", tone, "--test-tone-file", tone, impulse});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(
        run.Out.rfind("wrote " + impulse + ": recovered impulse\nDecay times of the recovered impulse:\n125 Hz: ", 0),
        0u)
        << run.Out;
    EXPECT_NE(run.Out.find("\nBroadband: EDT "), std::string::npos) << run.Out;

    const std::string tone48 = dir.Path("tone48.wav");
    // No rate is given, so the tone gets 48000 Hz, as the message below shows.
    ASSERT_EQ(Measure({"--test-tone", tone48, "--length", "1"}).Exit, 0);
    run = Measure({"--recover", tone, "--test-tone-file", tone48, dir.Path("mixed.wav")});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "kvrender: " + std::string(RecoveryMessageText(MsgRatesDiffer)) + "\n" + tone + ": 96000 Hz\n" +
                           tone48 + ": 48000 Hz\n");
    EXPECT_FALSE(wavefixtures::Exists(dir.Path("mixed.wav")));

    // This folder is not created. Recovery reports it on a line of its own, while the tone command
    // names file and folder in one line.
    const std::string missing = dir.Path("no such folder");
    run = Measure({"--recover", tone, "--test-tone-file", tone, missing + "/impulse.wav"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "kvrender: The folder of the impulse output file does not exist.\n" + missing + "\n");
    run = Measure({"--test-tone", missing + "/tone.wav"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "kvrender: " + missing + "/tone.wav: the folder " + missing + " does not exist\n");
}
