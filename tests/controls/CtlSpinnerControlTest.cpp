/*
 * Drives real spinner windows with mouse and key input and checks the scroll notes their host
 * receives, the position they report and a few pixels. The notes collect in the ControlHost in the
 * order they arrive. When a test installs onScroll, each note is passed to
 * CtlSpinner_HandleScroll, which moves the position for arrows and keys; a strip drag moves it
 * without a handler. Notes pile up within a test, so the list is cleared before a further sequence
 * whose codes are compared in full.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlScrollHandlers.h"
#include "controls/CtlText.h"
#include "tests/controls/ControlHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<int>;

int32_t Position(HWND spinner) { return static_cast<int32_t>(SendMessageA(spinner, RCM_GETPOS, 0, 0)); }

// A 13 x 30 vertical spinner with a strip (y = 12..18), keeping the focus.
class Spinner : public ::testing::Test {
protected:
    void SetUp() override {
        spinner_ = host_.Create(CTL_SPINNER_CLASS, 0x0011, 100, 40, 13, 30);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a null
        // window.
        ASSERT_NE(spinner_, nullptr);
        // The range leaves out zero, which the Home key test relies on, and its span of 19980 is
        // the number behind the positions expected for a double click and a digit key.
        SendMessageA(spinner_, RCM_SETMIN, 0, 20);
        SendMessageA(spinner_, RCM_SETMAX, 0, 20000);
        SendMessageA(spinner_, RCM_SETPOS, 0, 1000);
    }
    // The upper button's second row shows the highlight when raised and
    // the shadow when pressed.
    bool UpperPressed() const { return ClientPixel(spinner_, 6, 1) == GetSysColor(COLOR_BTNSHADOW); }

    ControlHost host_;
    HWND spinner_ = nullptr;
};

TEST_F(Spinner, HoldingTheUpperArrowRepeatsWhileThePointerStaysOnIt) {
    EXPECT_FALSE(UpperPressed());
    Press(spinner_, 6, 4);
    EXPECT_TRUE(UpperPressed());
    // The press itself delivers the first step right after the begin note, before any message is
    // pumped, so the exact list can be compared here.
    ASSERT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 0}));
    EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_VSCROLL));
    // Repeats arrive while messages are pumped. Their number depends on timing, so the test waits
    // for at least three instead of an exact count.
    EXPECT_TRUE(PumpUntil([&] { return host_.Count(0) >= 3; }, 5000)) << testing::PrintToString(host_.Codes());
    // The spinner is 30 pixels high, so y = 60 is outside while the button is still held: the
    // arrow pops up and must stop repeating.
    MoveTo(spinner_, 6, 60);
    EXPECT_FALSE(UpperPressed());
    // Lets a step that was already under way arrive before the count is taken; otherwise it would
    // look like a repeat from outside the arrow.
    PumpFor(100);
    const int before = host_.Count(0);
    PumpFor(700);
    EXPECT_EQ(host_.Count(0), before);
    MoveTo(spinner_, 6, 4);
    EXPECT_TRUE(UpperPressed());
    Release(spinner_, 6, 4);
    EXPECT_EQ(host_.notes.back().code, 8);
    // Leaving the arrow and coming back belongs to the same action, so there is still a single
    // begin note.
    EXPECT_EQ(host_.Count(SB_BEGINTRACK), 1);
    EXPECT_FALSE(UpperPressed());
    EXPECT_EQ(Position(spinner_), 1000) << "the spinner only notifies";
}

TEST_F(Spinner, StripDragAcrossTheTravelAndEscape) {
    // The travel is a quarter of the screen height, so the drag lengths below are taken from the
    // control and fit any display.
    const int travel = static_cast<int>(SendMessageA(spinner_, SPM_GETDRAGRANGE, 0, 0));
    EXPECT_EQ(travel, GetSystemMetrics(SM_CYSCREEN) / 4);
    Press(spinner_, 6, 15);
    Drag(spinner_, 6, 15 - travel);
    Release(spinner_, 6, 15 - travel);
    // The first code 5 note still carries the old 1000 and the second the maximum, reached one
    // full travel above the press. Code 4 then closes the drag and 8 the action.
    ASSERT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 5, 4, 8}));
    EXPECT_EQ(host_.notes[1].value, 1000);
    EXPECT_EQ(host_.notes[2].value, 20000);
    // No handler is installed here, so it is the spinner that stores the position of a strip drag.
    EXPECT_EQ(Position(spinner_), 20000);
    host_.notes.clear();
    // Starts the second drag from a value that differs from both ends of the range, so that the
    // restored 1000 cannot be mistaken for a clamped one.
    SendMessageA(spinner_, RCM_SETPOS, 0, 1000);
    Press(spinner_, 6, 15);
    Drag(spinner_, 6, 15 + travel);
    Key(spinner_, VK_ESCAPE);
    // The third code 5 note comes from Escape and puts 1000 back. Codes 4 and 8 follow without a
    // button release.
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 5, 5, 4, 8}));
    EXPECT_EQ(host_.notes[2].value, 20);
    EXPECT_EQ(host_.notes[3].value, 1000) << "Escape reports the value at press";
    EXPECT_EQ(Position(spinner_), 1000);
    host_.notes.clear();
    DoubleClick(spinner_, 6, 15);
    EXPECT_EQ(host_.Codes(), (Codes{4}));
    // A double click on the strip goes to the middle of the range, 20 + 19980 / 2 = 10010, with a
    // lone code 4 and no begin or end note.
    EXPECT_EQ(Position(spinner_), 10010);
}

TEST_F(Spinner, KeysWithTheHandler) {
    host_.onScroll = [](const ScrollNote& note) {
        CtlSpinner_HandleScroll(note.message, note.code, note.from, 1, 100, 0);
    };
    // Home sends code 6 and lands on the maximum, End sends 7 and lands on the minimum. The
    // trackbar's handler maps the same two codes the other way round.
    Key(spinner_, VK_HOME);
    EXPECT_EQ(Position(spinner_), 20000) << "the range does not span zero";
    Key(spinner_, VK_END);
    EXPECT_EQ(Position(spinner_), 20);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 6, SB_BEGINTRACK, 7}));
    // From here the position is moved by the spinner alone, so the result of the digit key below
    // owes nothing to the handler.
    host_.onScroll = nullptr;
    host_.notes.clear();
    SendMessageA(spinner_, WM_KEYDOWN, VK_UP, 1);
    // Bit 30 of lParam says that the key was already down, so this message adds another code 0 but
    // no second begin note. The key-up then adds the 8.
    SendMessageA(spinner_, WM_KEYDOWN, VK_UP, 0x40000001);  // auto-repeat
    Key(spinner_, VK_UP, false);
    Key(spinner_, '5');
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 0, 0, 8, 4}));
    // A digit goes to that many tenths of the range: 20 + 9990 = 10010.
    EXPECT_EQ(Position(spinner_), 20 + 19980 * 5 / 10);
}

TEST(SpinnerPlain, WithoutAStripTheMiddleIsTheLeftArrow) {
    ControlHost host;
    HWND spinner = host.Create(CTL_SPINNER_CLASS, 0x0000, 100, 40, 30, 13);
    Press(spinner, 15, 6);
    Release(spinner, 15, 6);
    EXPECT_EQ(host.Codes(), (Codes{SB_BEGINTRACK, 0, 8}));
    EXPECT_EQ(host.notes[0].message, static_cast<UINT>(WM_HSCROLL));
    // The spinner asks for all keys, so a dialog does not use the arrows or Tab for its own
    // navigation while the spinner has the focus.
    EXPECT_EQ(SendMessageA(spinner, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

// The pages' frequency spinner: buddy edit, strip, transient focus.
class BuddySpinner : public ::testing::Test {
protected:
    void SetUp() override {
        edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 40, 60, 22, host_.window,
                                reinterpret_cast<HMENU>(135), GetModuleHandleA(nullptr), nullptr);
        // A second edit outside the pair, there to take the focus away from the buddy or to hold
        // it before a press.
        other_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 20, 100, 60, 22, host_.window,
                                 reinterpret_cast<HMENU>(140), GetModuleHandleA(nullptr), nullptr);
        // The place 0, 0 is provisional: SPM_SETBUDDY moves the spinner to the right edge of the
        // edit.
        spinner_ = host_.Create(CTL_SPINNER_CLASS, 0x4013, 0, 0, 13, 22, 136);
        SendMessageA(spinner_, RCM_SETMIN, 0, 20);
        SendMessageA(spinner_, RCM_SETMAX, 0, 15000);
        SendMessageA(spinner_, RCM_SETPOS, 0, 100);
        // The lParam 8 becomes the edit's text limit, as the next test reads back, and the message
        // returns the buddy's handle.
        ASSERT_EQ(SendMessageA(spinner_, SPM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 8),
                  reinterpret_cast<LRESULT>(edit_));
        SetWindowTextA(edit_, "100");
        // Does what a page does: it reads the edit, hands the parsed number to the handler as the
        // typed value and writes the resulting position back as text.
        host_.onScroll = [this](const ScrollNote& note) {
            char text[32] = "";
            GetWindowTextA(edit_, text, sizeof text);
            int32_t typed = 0;
            CtlText_ParseInt(text, &typed);
            const int32_t position = CtlSpinner_HandleScroll(note.message, note.code, note.from, 1, 100, typed);
            // Begin and end notes can change the position but leave the text as the user typed it.
            if (note.code != CTL_SB_ENDSCROLL && note.code != SB_BEGINTRACK) {
                SetWindowTextA(edit_, std::to_string(position).c_str());
            }
        };
    }

    ControlHost host_;
    HWND edit_ = nullptr;
    HWND other_ = nullptr;
    HWND spinner_ = nullptr;
};

TEST_F(BuddySpinner, SitsBesideItsBuddy) {
    RECT rect;
    GetWindowRect(spinner_, &rect);
    MapWindowPoints(nullptr, host_.window, reinterpret_cast<POINT*>(&rect), 2);
    // The edit starts at x = 20 and is 60 wide, so the spinner begins at 80. Top and height match
    // the edit's 40 and 22.
    EXPECT_EQ(rect.left, 80);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 13);
    EXPECT_EQ(rect.bottom - rect.top, 22);
    EXPECT_EQ(SendMessageA(edit_, EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_EQ(SendMessageA(spinner_, SPM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit_));
}

TEST_F(BuddySpinner, TypedValueIsTakenWhenTheBuddyLosesTheFocus) {
    SetFocus(edit_);
    SetWindowTextA(edit_, "1,500");
    // Drops whatever the focus change and the new text caused, so that the list holds just the
    // notes of the focus loss.
    host_.notes.clear();
    SetFocus(other_);
    EXPECT_EQ(host_.Codes(), (Codes{8}));
    EXPECT_EQ(Position(spinner_), 1500);
}

TEST_F(BuddySpinner, ArrowKeysInTheBuddy) {
    // The handler takes the typed text but leaves it alone, so that the
    // edit's caret shows whether the keys reached it.
    host_.onScroll = [this](const ScrollNote& note) {
        char text[32] = "";
        GetWindowTextA(edit_, text, sizeof text);
        int32_t typed = 0;
        CtlText_ParseInt(text, &typed);
        CtlSpinner_HandleScroll(note.message, note.code, note.from, 1, 100, typed);
    };
    SetFocus(edit_);
    SendMessageA(edit_, EM_SETSEL, 2, 2);
    host_.notes.clear();
    SendMessageA(edit_, WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(Position(spinner_), 101);
    SendMessageA(edit_, WM_KEYDOWN, VK_DOWN, 1);
    // No key-up for Up was sent before Down, so the codes show a second begin note but a single 8,
    // sent at this key-up.
    SendMessageA(edit_, WM_KEYUP, VK_DOWN, 0xC0000001);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 0, SB_BEGINTRACK, 1, 8}));
    DWORD start = 0, end = 0;
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u) << "Up and Down never reach the edit";
    SendMessageA(edit_, WM_KEYDOWN, VK_LEFT, 1);
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u) << "Left moves the caret";
    // '!' has the character code 0x21, the same number as VK_PRIOR, and does not arrive. '7' goes
    // in at caret 1 and turns "100" into "1700".
    SendMessageA(edit_, WM_CHAR, '!', 1);
    SendMessageA(edit_, WM_CHAR, '7', 1);
    char text[16] = "";
    GetWindowTextA(edit_, text, sizeof text);
    EXPECT_STREQ(text, "1700") << "the character of a forwarded key is swallowed";
}

TEST_F(BuddySpinner, TransientFocusReturnsToTheBuddy) {
    SetFocus(other_);
    host_.notes.clear();
    Press(spinner_, 6, 3);
    EXPECT_EQ(GetFocus(), spinner_) << "the spinner holds the focus during the action";
    Release(spinner_, 6, 3);
    EXPECT_EQ(GetFocus(), edit_) << "bit 0x4000 moved the focus to the buddy first";
    // The focus passes through the edit on its way to the spinner, yet no end note from the edit
    // comes before the begin note.
    EXPECT_EQ(host_.notes.front().code, SB_BEGINTRACK);
    EXPECT_EQ(Position(spinner_), 101);
    char text[16] = "";
    GetWindowTextA(edit_, text, sizeof text);
    EXPECT_STREQ(text, "101");
}

}  // namespace
