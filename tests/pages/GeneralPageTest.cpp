// The General page in the property frame: every control goes straight to the
// filter, and the refresh shows the value the filter holds after clamping.
#include "tests/pages/PageFrame.h"

#include "controls/CtlLibConstants.h"
#include "resources/PageResources.h"
#include "tests/pages/PageFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace wavefixtures;
using pagefixtures::SilentImpulse;

constexpr int kGeneralPageIndex = 0;

// Fixture for the General page. Edits go in through the page's controls, and results are read back
// both from the filter with Value() and from the page with ControlText() and SendTo(), so a test
// catches the two disagreeing.
class GeneralPage : public PageTest {
protected:
    // Hides the base class's Open, so the call inside must be qualified: an unqualified one would
    // find this overload and not accept the page index. What prepare sets on the control is
    // already on show when Open returns, so tests check it without calling Notify().
    void Open(std::function<void(IConvoControl*)> prepare = nullptr) {
        PageTest::Open(kGeneralPageIndex, std::move(prepare));
    }
    // A key pressed and released on a control, once.
    void PressKey(int id, WPARAM key) const {
        // The last argument is the Windows key data: 1 is a repeat count of one. The release adds
        // the top two bits, key was down and key is going up, as a real key release does.
        SendTo(id, WM_KEYDOWN, key, 1);
        SendTo(id, WM_KEYUP, key, 0xC0000001);
    }
};

// 33075 frames at 44,100 Hz last 0.75 s. The decay limit counts hundredths of a second, so the 140
// asked for comes back as 75, and the trackbar's range ends at 75 too.
TEST_F(GeneralPage, ShortImpulseLimitsTheDecay) {
    const std::string impulse = scratch_.Write("short.wav", SilentImpulse(33075));  // 0.75 s
    Open([&](IConvoControl* control) {
        control->SetImpulseFile(impulse.c_str());
        control->SetDecayLimit(140);
    });
    EXPECT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMAX, 0, 0), 75);
    EXPECT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMIN, 0, 0), 1);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 75);
    EXPECT_EQ(ControlText(page_, IDC_DECAY_EDIT), "0.75");
    EXPECT_EQ(ControlText(page_, IDC_IMPULSE_COMBO), impulse);
}

// With no length to be had from the file, the range runs to 1200 hundredths, so 1.40 s is accepted
// here although the short impulse above cuts it to 0.75 s.
TEST_F(GeneralPage, UnreadableImpulseAllowsTwelveSeconds) {
    Open([](IConvoControl* control) { control->SetImpulseFile("C:\\nowhere\\missing.wav"); });
    EXPECT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMAX, 0, 0), 1200);
    TypeAndLeave(page_, IDC_DECAY_EDIT, "1.4");
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 140);
    EXPECT_EQ(ControlText(page_, IDC_DECAY_EDIT), "1.40") << "the box shows the value held";
    TypeAndLeave(page_, IDC_DECAY_EDIT, "soon");
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 140) << "text that is not a number changes nothing";
    EXPECT_EQ(ControlText(page_, IDC_DECAY_EDIT), "1.40");
}

TEST_F(GeneralPage, DelayTexts) {
    Open();
    // The delay is held in tenths. The -5 case guards the sign: -5 / 10 is 0 in integer
    // arithmetic, so a text built from quotient and remainder alone could lose the minus.
    const struct {
        int32_t tenths;
        const char* text;
    } cases[] = {{-125, "-12.5"}, {-5, "-0.5"}, {7, "0.7"}};
    for (const auto& c : cases) {
        frame_.Control()->SetResponseDelay(c.tenths);
        // The value was set on the control and not through the page, and the checks below read
        // once without waiting, so the page has to be refreshed first.
        Notify();
        EXPECT_EQ(ControlText(page_, IDC_DELAY_EDIT), c.text);
        EXPECT_EQ(SendTo(IDC_DELAY_TRACKBAR, RCM_GETPOS, 0, 0), c.tenths);
    }
    TypeAndLeave(page_, IDC_DELAY_EDIT, "25.5");
    EXPECT_EQ(Value(&IConvoControl::GetResponseDelay), 255);
    EXPECT_EQ(SendTo(IDC_DELAY_TRACKBAR, RCM_GETPOS, 0, 0), 255);
    // -900 is -9000 tenths, below the lowest delay of -5000, so the box is rewritten as -500.0.
    TypeAndLeave(page_, IDC_DELAY_EDIT, "-900");
    EXPECT_EQ(Value(&IConvoControl::GetResponseDelay), -5000) << "clamped by the filter";
    EXPECT_EQ(ControlText(page_, IDC_DELAY_EDIT), "-500.0");
}

TEST_F(GeneralPage, SwitchesDisableTheirControlsAndKeepTheValues) {
    Open([](IConvoControl* control) {
        control->SetApplyEnvelope(1);
        control->SetLowShelfOn(1);
        control->SetHighShelfOn(1);
        control->SetDecayLimit(250);
    });
    const struct {
        int check;
        // The calling convention is part of the pointer's type and has to match the interface's
        // methods, which matters in 32-bit builds.
        HRESULT (STDMETHODCALLTYPE IConvoControl::*get)(int32_t*);
        std::initializer_list<int> controls;
    } switches[] = {
        {IDC_APPLY_ENVELOPE, &IConvoControl::GetApplyEnvelope, {IDC_DECAY_TRACKBAR, IDC_DECAY_EDIT}},
        {IDC_LOW_SHELF_ON,
         &IConvoControl::GetLowShelfOn,
         {IDC_LOW_GAIN_TRACKBAR, IDC_LOW_FREQ_EDIT, IDC_LOW_GAIN_TEXT, IDC_LOW_FREQ_SPINNER}},
        {IDC_HIGH_SHELF_ON,
         &IConvoControl::GetHighShelfOn,
         {IDC_HIGH_GAIN_TRACKBAR, IDC_HIGH_FREQ_EDIT, IDC_HIGH_GAIN_TEXT, IDC_HIGH_FREQ_SPINNER}},
    };
    for (const auto& s : switches) {
        for (int id : s.controls) {
            EXPECT_TRUE(Enabled(id)) << id;
        }
        // One click must switch off, so this relies on all three switches having been set to 1
        // when the page was opened.
        ClickButton(page_, s.check);
        EXPECT_EQ(Value(s.get), 0) << s.check;
        for (int id : s.controls) {
            EXPECT_FALSE(Enabled(id)) << id;
        }
    }
    // Switching the envelope off only disables the decay controls; the 250 set at the start is
    // still held and still shown.
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 250);
    EXPECT_EQ(ControlText(page_, IDC_DECAY_EDIT), "2.50");
}

TEST_F(GeneralPage, FrequencyBoxesAndSpinners) {
    Open([](IConvoControl* control) {
        control->SetLowShelfOn(1);
        control->SetHighShelfOn(1);
    });
    // The defaults: 50 Hz and 5000 Hz, in ranges 20..15000 and 20..20000.
    EXPECT_EQ(SendTo(IDC_LOW_FREQ_SPINNER, RCM_GETMIN), 20);
    EXPECT_EQ(SendTo(IDC_LOW_FREQ_SPINNER, RCM_GETMAX), 15000);
    EXPECT_EQ(SendTo(IDC_HIGH_FREQ_SPINNER, RCM_GETMIN), 20);
    EXPECT_EQ(SendTo(IDC_HIGH_FREQ_SPINNER, RCM_GETMAX), 20000);
    EXPECT_EQ(SendTo(IDC_LOW_FREQ_SPINNER, RCM_GETPOS), 50);
    EXPECT_EQ(SendTo(IDC_HIGH_FREQ_SPINNER, RCM_GETPOS), 5000);

    // The arrow keys step the frequency (line 1; page 100 on the high shelf)
    // from what the box shows, typed but not yet taken.
    PressKey(IDC_LOW_FREQ_SPINNER, VK_UP);
    EXPECT_EQ(Value(&IConvoControl::GetLowShelfFreq), 51);
    EXPECT_EQ(SendTo(IDC_LOW_FREQ_SPINNER, RCM_GETPOS), 51);
    EXPECT_EQ(ControlText(page_, IDC_LOW_FREQ_EDIT), "51");
    // Puts text in the box without leaving it, so the filter still holds 5000. Page Down then
    // gives 7000 - 100 = 6900; a step from the held value would give 4900.
    SetDlgItemTextA(page_, IDC_HIGH_FREQ_EDIT, "7,000");
    PressKey(IDC_HIGH_FREQ_SPINNER, VK_NEXT);
    EXPECT_EQ(Value(&IConvoControl::GetHighShelfFreq), 6900);
    EXPECT_EQ(SendTo(IDC_HIGH_FREQ_SPINNER, RCM_GETPOS), 6900);
    EXPECT_EQ(ControlText(page_, IDC_HIGH_FREQ_EDIT), "6,900");

    // In the frequency boxes a comma groups thousands, on input as well as in the text shown.
    TypeAndLeave(page_, IDC_LOW_FREQ_EDIT, "1,500");
    EXPECT_EQ(Value(&IConvoControl::GetLowShelfFreq), 1500);
    EXPECT_EQ(ControlText(page_, IDC_LOW_FREQ_EDIT), "1,500");
    TypeAndLeave(page_, IDC_HIGH_FREQ_EDIT, "30000");
    EXPECT_EQ(Value(&IConvoControl::GetHighShelfFreq), 20000);
    EXPECT_EQ(ControlText(page_, IDC_HIGH_FREQ_EDIT), "20,000");
    TypeAndLeave(page_, IDC_HIGH_FREQ_EDIT, "loud");
    EXPECT_EQ(Value(&IConvoControl::GetHighShelfFreq), 20000) << "text that does not parse changes nothing";
    Notify();
    EXPECT_EQ(SendTo(IDC_LOW_FREQ_SPINNER, RCM_GETPOS), 1500);
    EXPECT_EQ(SendTo(IDC_HIGH_FREQ_SPINNER, RCM_GETPOS), 20000);
}

TEST_F(GeneralPage, PageStepsAndFaders) {
    Open([](IConvoControl* control) {
        control->SetQuality(3);
        control->SetResponseWidth(50);
        control->SetDryLevel(-100);
    });
    // Page down on a horizontal trackbar raises the value: quality by 1, width by 10.
    Scroll(WM_HSCROLL, IDC_QUALITY_TRACKBAR, SB_PAGEDOWN);
    EXPECT_EQ(Value(&IConvoControl::GetQuality), 4);
    EXPECT_EQ(ControlText(page_, IDC_QUALITY_TEXT), "4");
    Scroll(WM_HSCROLL, IDC_WIDTH_TRACKBAR, SB_PAGEDOWN);
    EXPECT_EQ(Value(&IConvoControl::GetResponseWidth), 60);
    EXPECT_EQ(ControlText(page_, IDC_WIDTH_EDIT), "60");
    TypeAndLeave(page_, IDC_WIDTH_EDIT, "70");
    EXPECT_EQ(Value(&IConvoControl::GetResponseWidth), 70);
    TypeAndLeave(page_, IDC_WIDTH_EDIT, "wide");
    EXPECT_EQ(Value(&IConvoControl::GetResponseWidth), 70) << "text that is not a number changes nothing";
    EXPECT_EQ(ControlText(page_, IDC_WIDTH_EDIT), "70") << "and the box shows the value held again";
    // On the vertical fader it is page up that raises the level, by 30 tenths: -10.0 dB becomes
    // -7.0 dB.
    Scroll(WM_VSCROLL, IDC_DRY_FADER, SB_PAGEUP);
    EXPECT_EQ(Value(&IConvoControl::GetDryLevel), -70);
    EXPECT_EQ(ControlText(page_, IDC_DRY_TEXT), "-7.0 dB");

    // Levels are tenths of a decibel. Only -800 reads as minus infinity here; one step above it,
    // -799 already shows as a number.
    const struct {
        int32_t level;
        const char* text;
    } levels[] = {{-800, "-Inf. dB"}, {-799, "-79.9 dB"}, {30, "3.0 dB"}};
    for (const auto& c : levels) {
        frame_.Control()->SetWetLevel(c.level);
        Notify();
        EXPECT_EQ(ControlText(page_, IDC_WET_TEXT), c.text);
        EXPECT_EQ(SendTo(IDC_WET_FADER, RCM_GETPOS, 0, 0), c.level);
    }
}

// A path longer than a path field takes is refused with a word in the
// status line, not cut into the name of another file.
TEST_F(GeneralPage, APathOverTheLimitIsRefusedAloud) {
    // A real impulse is loaded first, so that keeping the old path can be told apart from ending
    // up with an empty one.
    const std::string impulse = scratch_.Write("short.wav", SilentImpulse(33075));
    Open([&](IConvoControl* control) { control->SetImpulseFile(impulse.c_str()); });
    // 3 + 300 + 4 = 307 characters, well over the 259 that fit in MAX_PATH with the terminating
    // zero.
    const std::string tooLong = "C:\\" + std::string(300, 'a') + ".wav";
    TypeAndLeave(page_, IDC_IMPULSE_COMBO, tooLong.c_str());
    char stored[MAX_PATH] = "";
    frame_.Control()->GetImpulseFile(stored);
    EXPECT_EQ(std::string(stored), impulse);
    EXPECT_EQ(ControlText(page_, IDC_STATUS), "[Path over 259 characters]");
    Sleep(700);  // past the next status poll
    // The same text is checked again because the poll must not replace the message with the
    // ordinary status.
    EXPECT_EQ(ControlText(page_, IDC_STATUS), "[Path over 259 characters]");
}

}  // namespace
