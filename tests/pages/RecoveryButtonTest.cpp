// The Recover page's button in Wine's property frame: the recovery runs with
// the page's parameters and speaks through message boxes owned by the page.
#include "recovery/RecoverImpulse.h"
#include "recovery/TestTone.h"
#include "resources/PageResources.h"
#include "soundfile/WaveReader.h"
#include "tests/pages/PageFrame.h"
#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRecoverPage = 3;
constexpr int kMessageText = 0xFFFF;  // the message box's text control

// This program's message box titled "Halvora" (other programs on the display
// may show theirs at the same time), or null.
HWND FindOurMessageBox() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char title[16] = "", kind[16] = "";
            GetWindowTextA(window, title, sizeof title);
            GetClassNameA(window, kind, sizeof kind);
            if (process != GetCurrentProcessId() || strcmp(title, "Halvora") != 0 || strcmp(kind, "#32770") != 0)
                return TRUE;
            reinterpret_cast<Search*>(data)->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits (at most 60 s: a loaded machine) for the page's message box, returns
// its text and presses `button`; "" when none came.
std::string AnswerMessageBox(int button) {
    for (int i = 0; i < 6000; ++i) {
        const HWND box = FindOurMessageBox();
        if (box) {
            char text[2048] = "";
            GetDlgItemTextA(box, kMessageText, text, sizeof text);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            for (int j = 0; j < 6000 && IsWindow(box); ++j)
                Sleep(10);
            return text;
        }
        Sleep(10);
    }
    return "";
}

// No message box shows up within half a second.
bool NoMessageBox() {
    Sleep(500);
    return FindOurMessageBox() == nullptr;
}

// The success message, followed by the decay figures of the impulse.
void ExpectRecovered(const std::string& text) {
    EXPECT_EQ(text.rfind(std::string(RecoveryMessageText(MsgRecovered)) +
                             "\n\nDecay times of the recovered impulse:\n125 Hz: EDT ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\nBroadband: EDT "), std::string::npos) << text;
}

void ClickRecover(HWND page) {
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RECOVER_IMPULSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_RECOVER_IMPULSE)));
}

// A loopback recording of the test tone (the tone itself), with the first
// spike turned down to a doubtful level when asked.
std::string WriteRecording(const wavefixtures::ScratchDir& dir, const std::string& tone, bool lowFirstSpike) {
    const std::string path = dir.Path(lowFirstSpike ? "low.wav" : "loopback.wav");
    WaveReader reader;
    EXPECT_EQ(WaveOpen(tone.c_str(), reader), 0);
    const uint32_t frames = reader.FrameCount, rate = reader.SampleRate;
    WaveClose(reader);
    std::vector<float> samples(frames);
    EXPECT_EQ(LoadWaveImpulse(tone.c_str(), samples.data(), nullptr, frames, 0), int32_t(frames));
    if (lowFirstSpike)
        samples[0] = 20;  // 26 dB over a silent recording's floor of one step
    EXPECT_EQ(WaveWrite16(path.c_str(), samples.data(), nullptr, frames, rate, 1), 0);
    return path;
}

TEST(RecoveryButton, AsksForTheThreeFilesFirst) {
    PageFrame frame;
    ASSERT_TRUE(frame.Open());
    const HWND page = frame.ShowPage(kRecoverPage);
    ASSERT_NE(page, nullptr);
    ClickRecover(page);
    EXPECT_EQ(AnswerMessageBox(IDOK), RecoveryMessageText(MsgNamesMissing));
    EXPECT_TRUE(NoMessageBox());
    EXPECT_TRUE(frame.Close());
}

TEST(RecoveryButton, RecoversFromTheRecordingAndAnswersTheSpikeQuestions) {
    wavefixtures::ScratchDir dir;
    const std::string tone = dir.Path("tone.wav");
    ASSERT_EQ(WriteTestTone(tone.c_str(), 8000, 1.0, 1), 0);
    const std::string loopback = WriteRecording(dir, tone, false);
    const std::string low = WriteRecording(dir, tone, true);
    const std::string output = dir.Path("impulse.wav");

    PageFrame frame;
    ASSERT_TRUE(frame.Open());
    const HWND page = frame.ShowPage(kRecoverPage);
    ASSERT_NE(page, nullptr);
    IConvoControl* control = frame.Control();
    control->SetTestFile(tone.c_str());
    control->SetImpulseOutputFile(output.c_str());

    control->SetRecordedFile(loopback.c_str());
    control->SetRecoveryMode(RecoveryEdgeSpikes);
    ClickRecover(page);
    ExpectRecovered(AnswerMessageBox(IDOK));
    EXPECT_TRUE(wavefixtures::Exists(output));
    ASSERT_TRUE(DeleteFileA(output.c_str()));

    // Cancel stops with nothing written; No goes on without the spikes.
    control->SetRecordedFile(low.c_str());
    control->SetRecoveryMode(RecoveryFindSpikes);
    ClickRecover(page);
    EXPECT_EQ(AnswerMessageBox(IDCANCEL), RecoveryMessageText(MsgFirstSpikeLow));
    EXPECT_TRUE(NoMessageBox());
    EXPECT_FALSE(wavefixtures::Exists(output));
    ClickRecover(page);
    EXPECT_EQ(AnswerMessageBox(IDNO), RecoveryMessageText(MsgFirstSpikeLow));
    ExpectRecovered(AnswerMessageBox(IDOK));
    EXPECT_TRUE(wavefixtures::Exists(output));
    EXPECT_TRUE(frame.Close());
}

TEST(RecoveryButton, RefusesASilentRecordingInEveryMode) {
    wavefixtures::ScratchDir dir;
    const std::string tone = dir.Path("tone.wav");
    ASSERT_EQ(WriteTestTone(tone.c_str(), 8000, 1.0, 1), 0);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(tone.c_str(), reader), 0);
    const uint32_t frames = reader.FrameCount;
    WaveClose(reader);
    const std::vector<float> zeros(frames, 0.0f);
    const std::string silent = dir.Path("silent.wav");
    ASSERT_EQ(WaveWrite16(silent.c_str(), zeros.data(), zeros.data(), frames, 8000, 2), 0);
    const std::string output = dir.Path("impulse.wav");

    PageFrame frame;
    ASSERT_TRUE(frame.Open());
    const HWND page = frame.ShowPage(kRecoverPage);
    ASSERT_NE(page, nullptr);
    IConvoControl* control = frame.Control();
    control->SetTestFile(tone.c_str());
    control->SetImpulseOutputFile(output.c_str());
    control->SetRecordedFile(silent.c_str());
    for (int32_t mode : {RecoveryNoSpikes, RecoveryFindSpikes, RecoveryEdgeSpikes}) {
        control->SetRecoveryMode(mode);
        ClickRecover(page);
        EXPECT_EQ(AnswerMessageBox(IDOK), RecoveryMessageText(MsgRecordedSilent)) << mode;
        EXPECT_TRUE(NoMessageBox()) << mode;
        EXPECT_FALSE(wavefixtures::Exists(output)) << mode;
    }
    EXPECT_TRUE(frame.Close());
}

}  // namespace
