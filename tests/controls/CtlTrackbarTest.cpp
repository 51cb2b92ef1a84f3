/*
 * Drives a trackbar window with mouse and key input and checks the notification codes, the
 * position and single pixels. The position moves through CtlTrackbar_HandleScroll, which the tests
 * install as the host's onScroll with a line step and a page step. Helpers read the state back
 * from the window itself, so both the control and its handler are covered.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlScrollHandlers.h"
#include "tests/controls/ControlHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Codes = std::vector<int>;

// The pages' trackbar, 120 x 16: channel x = 3..100, arrow box x = 103..120
// with its halves split at x = 111; each half's second row is y = 4.
class Trackbar : public ::testing::Test {
protected:
    void SetUp() override {
        trackbar_ = host_.Create(CTL_TRACKBAR_CLASS, 0x0002, 30, 200, 120, 16);
        ASSERT_NE(trackbar_, nullptr);
        // The low word is the minimum and the high word the maximum: four steps lead from 1 to 5.
        SendMessageA(trackbar_, RCM_SETRANGE, 1, MAKELPARAM(1, 5));
        SendMessageA(trackbar_, RCM_SETPOS, 1, 1);
    }
    int32_t Position() const { return static_cast<int32_t>(SendMessageA(trackbar_, RCM_GETPOS, 0, 0)); }
    int Count(int code) const { return host_.Count(code); }
    // The right half's bevel: highlight on its second row when raised,
    // shadow when pressed.
    bool RightHalfPressed() const { return ClientPixel(trackbar_, 114, 4) == GetSysColor(COLOR_BTNSHADOW); }

    ControlHost host_;
    HWND trackbar_ = nullptr;
};

TEST_F(Trackbar, RightArrowRepeatsLineDownUpToTheMaximum) {
    host_.onScroll = [](const ScrollNote& note) { CtlTrackbar_HandleScroll(note.message, note.code, note.from, 1, 0); };
    EXPECT_FALSE(RightHalfPressed());
    Press(trackbar_, 115, 8);
    EXPECT_TRUE(RightHalfPressed());
    ASSERT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 1}));
    EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(Position(), 2);
    // Four steps reach 5, so a fifth code 1 proves that a repeat also arrived at the maximum and
    // did not move past it.
    EXPECT_TRUE(PumpUntil([&] { return Position() == 5 && Count(1) >= 5; }, 8000));
    Release(trackbar_, 115, 8);
    EXPECT_EQ(Position(), 5) << "stops at the maximum";
    EXPECT_EQ(host_.notes.back().code, 8);
    EXPECT_FALSE(RightHalfPressed());
}

TEST_F(Trackbar, LeavingThePressedHalfReleasesItAndStopsTheRepeats) {
    Press(trackbar_, 115, 8);
    // The control is 16 pixels high, so y = 40 is outside while the button stays down.
    MoveTo(trackbar_, 60, 40);
    EXPECT_FALSE(RightHalfPressed());
    // Lets a repeat that was already under way arrive before the count is taken.
    PumpFor(100);
    const int before = Count(1);
    PumpFor(700);
    EXPECT_EQ(Count(1), before);
    MoveTo(trackbar_, 115, 8);
    EXPECT_TRUE(RightHalfPressed());
    EXPECT_TRUE(PumpUntil([&] { return Count(1) > before; }, 5000));
    Release(trackbar_, 115, 8);
    EXPECT_FALSE(RightHalfPressed());
}

TEST_F(Trackbar, TrackLeftOfTheThumbPagesDown) {
    // The cast keeps the low 16 bits of -5000, which is how a negative minimum fits into the
    // packed lParam.
    SendMessageA(trackbar_, RCM_SETRANGE, 1, MAKELPARAM(static_cast<WORD>(-5000), 5000));
    SendMessageA(trackbar_, RCM_SETPOS, 1, 0);
    host_.onScroll = [](const ScrollNote& note) {
        CtlTrackbar_HandleScroll(note.message, note.code, note.from, 1, 100);
    };
    Press(trackbar_, 10, 8);
    Release(trackbar_, 10, 8);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 2, 8}));
    EXPECT_EQ(Position(), -100);
    // Ctrl makes a page ten times as long: -100 - 10 * 100 = -1100. It has to be switched off
    // again before the next press, which expects a plain page of 100.
    SetCtrl(true);
    Press(trackbar_, 10, 8);
    Release(trackbar_, 10, 8);
    SetCtrl(false);
    EXPECT_EQ(Position(), -1100);
    host_.notes.clear();
    // x = 100 lies to the right of the thumb, so the same kind of press now pages up, from -1100
    // to -1000.
    Press(trackbar_, 100, 8);
    Release(trackbar_, 100, 8);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 3, 8}));
    EXPECT_EQ(Position(), -1000);
}

TEST_F(Trackbar, KeysAndHandler) {
    host_.onScroll = [](const ScrollNote& note) { CtlTrackbar_HandleScroll(note.message, note.code, note.from, 1, 0); };
    // The rows build on each other: every position follows from the one before, so their order
    // matters. The page step is 0 here, and the page keys still move by 1.
    const struct {
        UINT key;
        int code;
        int32_t position;
    } keys[] = {{VK_END, 7, 5},  {VK_LEFT, 0, 4}, {VK_UP, 0, 3},   {VK_RIGHT, 1, 4},
                {VK_DOWN, 1, 5}, {VK_HOME, 6, 1}, {VK_NEXT, 3, 2}, {VK_PRIOR, 2, 1}};
    for (const auto& k : keys) {
        host_.notes.clear();
        Key(trackbar_, k.key);
        Key(trackbar_, k.key, false);
        // Unlike the spinner, the trackbar sends no begin note for a key, just the step and the
        // closing 8.
        EXPECT_EQ(host_.Codes(), (Codes{k.code, 8})) << k.key;
        EXPECT_EQ(Position(), k.position) << k.key;
    }
}

TEST_F(Trackbar, WithoutArrowBoxTheChannelTakesTheWidth) {
    // Bit 0x0400 in the style leaves the arrow box out. With the position at the maximum, the
    // thumb then ends at the control's last column, 119.
    HWND open = host_.Create(CTL_TRACKBAR_CLASS, 0x0402, 30, 240, 120, 16, 2);
    SendMessageA(open, RCM_SETRANGE, 1, MAKELPARAM(1, 5));
    SendMessageA(open, RCM_SETPOS, 1, 5);
    // The thumb's closed frame touches the right edge; nothing is drawn as a box.
    EXPECT_EQ(ClientPixel(open, 119, 8), GetSysColor(COLOR_WINDOWFRAME));
    // Columns 110 and 119 are the two sides of the thumb's frame, which makes it 10 pixels wide.
    EXPECT_EQ(ClientPixel(open, 110, 8), GetSysColor(COLOR_WINDOWFRAME));
    SendMessageA(trackbar_, RCM_SETPOS, 1, 5);
    EXPECT_EQ(ClientPixel(trackbar_, 102, 8), GetSysColor(COLOR_WINDOWFRAME)) << "thumb ends at the box";
    EXPECT_EQ(ClientPixel(trackbar_, 103, 8), GetSysColor(COLOR_WINDOWFRAME)) << "box frame";
}

}  // namespace
