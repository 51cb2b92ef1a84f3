// The pages of one frame, all kept alive by the frame, always show what the
// filter holds: an edit on one page shows on the others, and so do changes
// made by the host and presets loaded while the frame is open. A box left
// without typing writes nothing back.
#include "tests/pages/PageFrame.h"

#include "controls/CtlLibConstants.h"
#include "controls/EnvelopeMessages.h"
#include "resources/PageResources.h"
#include "tests/pages/PageFixtures.h"

#include <gtest/gtest.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace {

using pagefixtures::SilentImpulse;

constexpr int kGeneral = 0;
constexpr int kEnvelope = 1;
constexpr int kSummary = 2;
constexpr int kRecover = 3;
constexpr int kResetPresetCommand = 40500;

class FollowFilter : public PageTest {
protected:
    // Opens the frame and visits every page once, so that the frame holds
    // all four page windows, then shows page `index`.
    void OpenAll(int index, std::function<void(IConvoControl*)> prepare = nullptr) {
        ASSERT_TRUE(frame_.Open(std::move(prepare)));
        for (int i = 0; i < 4; ++i) {
            pages_[i] = frame_.ShowPage(i);
            ASSERT_NE(pages_[i], nullptr) << i;
        }
        page_ = Show(index);
    }
    HWND Show(int index) {
        const HWND shown = frame_.ShowPage(index);
        EXPECT_EQ(shown, pages_[index]) << "the frame keeps its page windows";
        return shown;
    }
    bool Checked(HWND on, int id) const { return IsDlgButtonChecked(on, id) == BST_CHECKED; }

    HWND pages_[4] = {};
};

TEST_F(FollowFilter, AnEditOnOnePageShowsOnTheOthers) {
    const std::string impulse = scratch_.Write("two.wav", SilentImpulse(90405));  // 2.05 s
    OpenAll(kGeneral);

    Scroll(WM_VSCROLL, IDC_WET_FADER, SB_PAGEUP);  // 0.0 -> 3.0 dB
    ASSERT_EQ(Value(&IConvoControl::GetWetLevel), 30);
    for (int other : {kEnvelope, kSummary}) {
        page_ = Show(other);
        EXPECT_TRUE(WaitForText(page_, IDC_WET_TEXT, "3.0 dB")) << ControlText(page_, IDC_WET_TEXT) << "page " << other;
        EXPECT_TRUE(Eventually([&] { return SendTo(IDC_WET_FADER, RCM_GETPOS) == 30; })) << "page " << other;
    }

    page_ = Show(kGeneral);
    TypeAndLeave(page_, IDC_IMPULSE_COMBO, impulse.c_str());
    page_ = Show(kEnvelope);
    EXPECT_TRUE(WaitForText(page_, IDC_IMPULSE_COMBO, impulse)) << ControlText(page_, IDC_IMPULSE_COMBO);
    EXPECT_TRUE(WaitForText(page_, IDC_AXIS_END_TEXT, "2.05"))
        << ControlText(page_, IDC_AXIS_END_TEXT) << "the graph's axis is the new impulse's";
    page_ = Show(kSummary);
    EXPECT_TRUE(WaitForText(page_, IDC_IMPULSE_COMBO, impulse)) << ControlText(page_, IDC_IMPULSE_COMBO);
    EXPECT_TRUE(WaitForText(page_, IDC_ATTRIBUTES_TEXT, "44,100 Hz, 1 Channels, 2.05 Seconds"))
        << ControlText(page_, IDC_ATTRIBUTES_TEXT);

    Scroll(WM_HSCROLL, IDC_QUALITY_TRACKBAR, SB_PAGEDOWN);  // 3 -> 4
    Scroll(WM_HSCROLL, IDC_QUALITY_TRACKBAR, SB_PAGEDOWN);  // 4 -> 5
    ASSERT_EQ(Value(&IConvoControl::GetQuality), 5);
    page_ = Show(kGeneral);
    EXPECT_TRUE(WaitForText(page_, IDC_QUALITY_TEXT, "5")) << ControlText(page_, IDC_QUALITY_TEXT);
    EXPECT_TRUE(Eventually([&] { return SendTo(IDC_QUALITY_TRACKBAR, RCM_GETPOS) == 5; }));

    page_ = Show(kEnvelope);
    ClickButton(page_, IDC_APPLY_ENVELOPE);
    ASSERT_EQ(Value(&IConvoControl::GetApplyEnvelope), 1);
    page_ = Show(kGeneral);
    EXPECT_TRUE(Eventually([&] { return Checked(page_, IDC_APPLY_ENVELOPE); }));
    EXPECT_TRUE(Eventually([&] { return Enabled(IDC_DECAY_EDIT); }));

    page_ = Show(kRecover);
    ClickButton(page_, IDC_MODE_NO_SPIKES);
    ASSERT_EQ(Value(&IConvoControl::GetRecoveryMode), IDC_MODE_NO_SPIKES);

    // Presets > Reset on the Envelope page: every other page shows the defaults.
    page_ = Show(kEnvelope);
    SendCommand(page_, kResetPresetCommand, 0);
    page_ = Show(kGeneral);
    EXPECT_TRUE(WaitForText(page_, IDC_IMPULSE_COMBO, "")) << ControlText(page_, IDC_IMPULSE_COMBO);
    EXPECT_TRUE(WaitForText(page_, IDC_DELAY_EDIT, "0.0")) << ControlText(page_, IDC_DELAY_EDIT);
    EXPECT_TRUE(WaitForText(page_, IDC_DECAY_EDIT, "1.40")) << ControlText(page_, IDC_DECAY_EDIT);
    EXPECT_TRUE(WaitForText(page_, IDC_QUALITY_TEXT, "3")) << ControlText(page_, IDC_QUALITY_TEXT);
    EXPECT_TRUE(WaitForText(page_, IDC_WET_TEXT, "0.0 dB")) << ControlText(page_, IDC_WET_TEXT);
    EXPECT_TRUE(Eventually([&] { return !Checked(page_, IDC_APPLY_ENVELOPE); }));
    page_ = Show(kSummary);
    EXPECT_TRUE(WaitForText(page_, IDC_IMPULSE_COMBO, "")) << ControlText(page_, IDC_IMPULSE_COMBO);
    EXPECT_TRUE(WaitForText(page_, IDC_QUALITY_TEXT, "3")) << ControlText(page_, IDC_QUALITY_TEXT);
    EXPECT_TRUE(WaitForText(page_, IDC_ATTRIBUTES_TEXT, "")) << ControlText(page_, IDC_ATTRIBUTES_TEXT);
    page_ = Show(kRecover);
    EXPECT_TRUE(Eventually([&] { return Checked(page_, IDC_MODE_END_SPIKES) && !Checked(page_, IDC_MODE_NO_SPIKES); }));
}

TEST_F(FollowFilter, TheHostsChangesAndALoadedPresetShowOnThePageInView) {
    OpenAll(kGeneral);
    // The host's own calls, on a thread of its own.
    frame_.Control()->SetWetLevel(-4);
    EXPECT_TRUE(WaitForText(page_, IDC_WET_TEXT, "-0.4 dB")) << ControlText(page_, IDC_WET_TEXT);
    EXPECT_TRUE(Eventually([&] { return SendTo(IDC_WET_FADER, RCM_GETPOS) == -4; }));

    IPersistStream* persist = nullptr;
    ASSERT_HRESULT_SUCCEEDED(frame_.Filter()->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    IStream* stream = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_HRESULT_SUCCEEDED(persist->Save(stream, TRUE));  // quality 3, delay 0.0

    frame_.Control()->SetQuality(5);
    frame_.Control()->SetResponseDelay(-125);
    EXPECT_TRUE(WaitForText(page_, IDC_QUALITY_TEXT, "5"));
    EXPECT_TRUE(WaitForText(page_, IDC_DELAY_EDIT, "-12.5"));

    const LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_HRESULT_SUCCEEDED(persist->Load(stream));
    EXPECT_TRUE(WaitForText(page_, IDC_QUALITY_TEXT, "3")) << ControlText(page_, IDC_QUALITY_TEXT);
    EXPECT_TRUE(WaitForText(page_, IDC_DELAY_EDIT, "0.0")) << ControlText(page_, IDC_DELAY_EDIT);
    EXPECT_TRUE(Eventually([&] { return SendTo(IDC_DELAY_TRACKBAR, RCM_GETPOS) == 0; }));
    stream->Release();
    persist->Release();
}

// The limit line dragged on the Envelope page, then Tab through the decay box
// on the General page: the filter keeps the value last entered.
TEST_F(FollowFilter, TabThroughTheDecayBoxKeepsTheLimitLastEntered) {
    const std::string impulse = scratch_.Write("two.wav", SilentImpulse(88200));  // 2.00 s
    OpenAll(kEnvelope, [&](IConvoControl* control) {
        control->SetImpulseFile(impulse.c_str());
        control->SetApplyEnvelope(1);
        control->SetDecayLimit(140);
    });
    // What the editor posts when the user lets go of the line at 0.91 of 2.00 s.
    SendBounded(page_, ENVN_LIMITCHANGED, 0, 910);
    ASSERT_EQ(Value(&IConvoControl::GetDecayLimit), 182);

    page_ = Show(kGeneral);
    EXPECT_TRUE(WaitForText(page_, IDC_DECAY_EDIT, "1.82")) << ControlText(page_, IDC_DECAY_EDIT);
    TabThrough(page_, IDC_DECAY_EDIT);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 182) << "leaving the box untouched writes nothing";
    TypeKeys(page_, IDC_DECAY_EDIT, "1.5");
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 150);
    page_ = Show(kEnvelope);
    int32_t limit = 0;
    EXPECT_TRUE(Eventually([&] {
        SendTo(IDC_ENVELOPE_EDITOR, ENVM_GETLIMIT, 0, reinterpret_cast<LPARAM>(&limit));
        return limit == 750;
    })) << "1.50 of 2.00 s, not "
        << limit;

    // Every box of the General page, left untouched after another page changed
    // its value, keeps the filter's value.
    SendBounded(page_, ENVN_LIMITCHANGED, 0, 500);
    ASSERT_EQ(Value(&IConvoControl::GetDecayLimit), 100);
    frame_.Control()->SetResponseWidth(80);
    frame_.Control()->SetResponseDelay(33);
    frame_.Control()->SetLowShelfOn(1);
    frame_.Control()->SetLowShelfFreq(120);
    page_ = Show(kGeneral);
    ASSERT_TRUE(WaitForText(page_, IDC_LOW_FREQ_EDIT, "120"));
    for (int id : {IDC_WIDTH_EDIT, IDC_DELAY_EDIT, IDC_DECAY_EDIT, IDC_LOW_FREQ_EDIT, IDC_IMPULSE_COMBO}) {
        TabThrough(page_, id);
    }
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 100);
    EXPECT_EQ(Value(&IConvoControl::GetResponseWidth), 80);
    EXPECT_EQ(Value(&IConvoControl::GetResponseDelay), 33);
    EXPECT_EQ(Value(&IConvoControl::GetLowShelfFreq), 120);
}

// The three mode buttons are one group: exactly one is checked, and the
// filter holds the last one chosen.
TEST_F(FollowFilter, TheRecoveryModesAreOneGroup) {
    OpenAll(kRecover);
    const int modes[] = {IDC_MODE_END_SPIKES, IDC_MODE_AUTO_SPIKES, IDC_MODE_NO_SPIKES};
    for (int chosen : {IDC_MODE_AUTO_SPIKES, IDC_MODE_END_SPIKES, IDC_MODE_NO_SPIKES, IDC_MODE_AUTO_SPIKES}) {
        ClickButton(page_, chosen);
        for (int mode : modes) {
            EXPECT_EQ(Checked(page_, mode), mode == chosen) << "chose " << chosen << ", button " << mode;
        }
        EXPECT_EQ(Value(&IConvoControl::GetRecoveryMode), chosen);
    }
}

// Typed numbers out of range go to the nearest limit; text that is not a
// number leaves the value and puts it back in the box. Every box of the
// General page alike.
TEST_F(FollowFilter, NumberBoxesClampNumbersAndRestoreOtherText) {
    OpenAll(kGeneral, [](IConvoControl* control) {
        control->SetApplyEnvelope(1);
        control->SetLowShelfOn(1);
        control->SetHighShelfOn(1);
    });
    const char* const notNumbers[] = {"abc", "1e3", "12,5x", "3.25 ms", "", "-"};
    const struct {
        int box;
        Getter get;
        std::initializer_list<std::pair<const char*, int32_t>> numbers;
    } boxes[] = {
        {IDC_WIDTH_EDIT,
         &IConvoControl::GetResponseWidth,
         {{"999", 100}, {"999999999999", 100}, {"-5", 0}, {"42", 42}}},
        {IDC_DELAY_EDIT,
         &IConvoControl::GetResponseDelay,
         {{"99999", 5000}, {"999999999999", 5000}, {"-999999999999", -5000}, {"12.5", 125}}},
        {IDC_DECAY_EDIT, &IConvoControl::GetDecayLimit, {{"99", 1200}, {"999999999999", 1200}, {"0", 1}, {"2.5", 250}}},
        {IDC_LOW_FREQ_EDIT,
         &IConvoControl::GetLowShelfFreq,
         {{"99999", 15000}, {"999999999999", 15000}, {"-999999999999", 20}, {"1,500", 1500}}},
        {IDC_HIGH_FREQ_EDIT,
         &IConvoControl::GetHighShelfFreq,
         {{"5", 20}, {"999999999999", 20000}, {"4294967316", 20000}, {"7000", 7000}}},
    };
    for (const auto& b : boxes) {
        for (const auto& [typed, stored] : b.numbers) {
            TypeKeys(page_, b.box, typed);
            EXPECT_EQ(Value(b.get), stored) << b.box << " \"" << typed << '"';
        }
        const int32_t held = Value(b.get);
        const std::string shown = ControlText(page_, b.box);
        std::vector<const char*> refused(std::begin(notNumbers), std::end(notNumbers));
        if (b.box == IDC_DELAY_EDIT || b.box == IDC_DECAY_EDIT) {
            refused.push_back("12,5");  // a decimal comma is not this box's decimal point
        }
        for (const char* typed : refused) {
            TypeKeys(page_, b.box, typed);
            EXPECT_EQ(Value(b.get), held) << b.box << " \"" << typed << '"';
            EXPECT_EQ(ControlText(page_, b.box), shown) << b.box << " \"" << typed << '"';
        }
    }
}

}  // namespace
