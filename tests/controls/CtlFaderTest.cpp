/*
 * Drives one level fader per test and checks it from three sides: the notifications its host
 * records, the position it reports and the pixels it shows. Drags, digits and double clicks move
 * the fader itself. Zone presses and the other keys only notify the parent, and they move it once
 * CtlFader_HandleScroll is attached as the answer. Bare numbers in the expected codes are the
 * standard SB_ values: 0 and 1 line, 2 and 3 page, 4 thumb position, 5 thumb track, 6 and 7 top
 * and bottom, 8 end of scroll.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlScrollHandlers.h"
#include "tests/controls/ControlHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Codes = std::vector<int>;

// The pages' level fader: vertical, tapered, with a scale, 14 x 150 pixels;
// its channel's inner column is x = 7, its travel runs from y = 140 (-800)
// to y = 10 (200), and the 20-pixel thumb touches the client ends there.
class LevelFader : public ::testing::Test {
protected:
    void SetUp() override {
        fader_ = host_.Create(CTL_FADER_CLASS, 0x1083, 30, 20, 14, 150);
        ASSERT_NE(fader_, nullptr);
        SendMessageA(fader_, RCM_SETMIN, 0, -800);
        SendMessageA(fader_, RCM_SETMAX, 0, 200);
        SendMessageA(fader_, RCM_SETPOS, 1, 0);
    }
    int32_t Position() const { return static_cast<int32_t>(SendMessageA(fader_, RCM_GETPOS, 0, 0)); }
    // Rows where column 7 shows the window-frame colour, other than the
    // channel's own frame rows 8 and 140: the thumb's edges.
    std::vector<int> FrameRows() const {
        // One capture serves all rows, so they belong to the same moment.
        const ClientCapture capture(fader_);
        std::vector<int> rows;
        for (int y = 0; y < 150; ++y) {
            if (y != 8 && y != 140 && capture.At(7, y) == GetSysColor(COLOR_WINDOWFRAME)) {
                rows.push_back(y);
            }
        }
        return rows;
    }
    int ThumbCentre() const {
        const std::vector<int> rows = FrameRows();
        // Edges at rows 130 and 149 give (130 + 149 + 1) / 2 = 140, the row the thumb is centred
        // on. No edges means no visible thumb, reported as -1.
        return rows.empty() ? -1 : (rows.front() + rows.back() + 1) / 2;
    }

    ControlHost host_;
    HWND fader_ = nullptr;
};

TEST_F(LevelFader, RangeMessages) {
    EXPECT_EQ(SendMessageA(fader_, RCM_GETMIN, 0, 0), -800);
    EXPECT_EQ(SendMessageA(fader_, RCM_GETMAX, 0, 0), 200);
    // RCM_SETPOS answers with the position after clamping, so 500 comes back as 200.
    EXPECT_EQ(SendMessageA(fader_, RCM_SETPOS, 1, 500), 200);
    EXPECT_EQ(SendMessageA(fader_, RCM_SETPOS, 0, -1000), -800);
    // The low word is the minimum and the high word the maximum, both signed: 0xFFFF reads as -1.
    // The range is accepted although its maximum lies below its minimum.
    SendMessageA(fader_, RCM_SETRANGE, 0, static_cast<LPARAM>(0xFFFF0000u));
    EXPECT_EQ(SendMessageA(fader_, RCM_GETMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(fader_, RCM_GETMAX, 0, 0), -1);
    SendMessageA(fader_, RCM_SETRANGE, 1, MAKELPARAM(static_cast<WORD>(-50), 50));
    EXPECT_EQ(SendMessageA(fader_, RCM_GETMIN, 0, 0), -50);
    EXPECT_EQ(Position(), 0) << "clamped into the new range";
    EXPECT_EQ(SendMessageA(fader_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(LevelFader, ThumbSitsAtTheEndsAndVanishesWhenDisabled) {
    SendMessageA(fader_, RCM_SETPOS, 1, -800);
    // The 20-pixel thumb centred on y = 140 covers rows 130 to 149; at the top, centred on 10, it
    // covers rows 0 to 19.
    EXPECT_EQ(FrameRows(), (std::vector<int>{130, 149}));
    SendMessageA(fader_, RCM_SETPOS, 1, 200);
    EXPECT_EQ(FrameRows(), (std::vector<int>{0, 19}));
    SendMessageA(fader_, RCM_SETPOS, 1, 0);
    // 0 dB at 63 % of the travel: 130 * 0.633 = 82 pixels above y = 140.
    EXPECT_NEAR(ThumbCentre(), 140 - 82, 1);
    EnableWindow(fader_, FALSE);
    EXPECT_TRUE(FrameRows().empty());
    // Row 60 would lie within the thumb, which is centred near 58; the plain channel colour shows
    // there instead.
    EXPECT_EQ(ClientPixel(fader_, 7, 60), GetSysColor(COLOR_SCROLLBAR));
    // Windows withholds only real input from a disabled window. A sent message still arrives, so
    // the fader has to ignore it itself.
    Press(fader_, 7, 58);
    EXPECT_TRUE(host_.notes.empty()) << "presses are ignored while disabled";
    EnableWindow(fader_, TRUE);
    EXPECT_NEAR(ThumbCentre(), 58, 1);
}

TEST_F(LevelFader, ThumbDragTracksEveryChange) {
    const int centre = ThumbCentre();
    Press(fader_, 7, centre);
    EXPECT_EQ(GetCapture(), fader_);
    // While dragging it claims all keys, so a dialog would not take Escape for itself.
    EXPECT_EQ(SendMessageA(fader_, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    // A pointer above the client area is held at the end of the travel, giving 200.
    Drag(fader_, 7, -40);
    Key(fader_, VK_UP);
    Key(fader_, VK_UP, false);
    // Still at the maximum, so the value does not change and no track code is sent. The three 5s
    // stem from the press, the move to -40 and the move to 400.
    Drag(fader_, 7, -60);
    Drag(fader_, 7, 400);
    Release(fader_, 7, 400);
    // Keys pressed during the drag are not reported.
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 5, 5, 4, 8}));
    ASSERT_EQ(host_.notes.size(), 6u);
    EXPECT_EQ(host_.notes[1].value, 0) << "the press tracks the unchanged position";
    EXPECT_EQ(host_.notes[2].value, 200);
    EXPECT_EQ(host_.notes[3].value, -800);
    EXPECT_EQ(host_.notes[4].value, -800);
    EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(host_.notes[0].from, fader_);
    EXPECT_EQ(Position(), -800);
    EXPECT_EQ(GetCapture(), nullptr);
    host_.notes.clear();
    Release(fader_, 7, 10);
    EXPECT_TRUE(host_.notes.empty()) << "a release without the capture does nothing";
}

TEST_F(LevelFader, EscapeRestoresTheValueAtPress) {
    Press(fader_, 7, ThumbCentre());
    Drag(fader_, 7, -40);
    Key(fader_, VK_ESCAPE);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 5, 4, 8}));
    // The closing note still carries 200 although the position is back at 0. A parent must ask the
    // fader for its position after a cancel, not rely on the note.
    EXPECT_EQ(host_.notes[3].value, 200) << "the last tracked value";
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(LevelFader, CtrlDragMovesByUnitsAndPullsThePointerBack) {
    const int centre = ThumbCentre();
    SetCursorPos(0, 0);
    Press(fader_, 7, centre, MK_LBUTTON);
    // Parks the system cursor far from the thumb. Drag sends a message without moving it, so
    // finding it on the thumb later proves that the fader put it back.
    SetCursorPos(0, 0);
    Drag(fader_, 7, centre - 1, MK_LBUTTON | MK_CONTROL);
    Drag(fader_, 7, centre - 4, MK_LBUTTON | MK_CONTROL);
    // Moves count from where the pointer was put back, near the thumb centre.
    Drag(fader_, 7, centre + 6, MK_LBUTTON | MK_CONTROL);
    ASSERT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 5, 5, 5}));
    EXPECT_EQ(host_.notes[2].value, 1);
    EXPECT_EQ(host_.notes[3].value, 3);
    EXPECT_LT(host_.notes[4].value, 3);
    EXPECT_GE(host_.notes[4].value, -2);
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(fader_, &cursor);
    EXPECT_EQ(cursor.x, 7);
    EXPECT_NEAR(cursor.y, centre, 1) << "the pointer stays on the thumb";
    Release(fader_, 7, centre);
    // At the maximum the value stops and the pointer is left alone.
    host_.notes.clear();
    SendMessageA(fader_, RCM_SETPOS, 1, 200);
    Press(fader_, 7, 10);
    SetCursorPos(3, 3);
    // The value is already at its maximum, so this move sends no track code; the single 5 comes
    // from the press.
    Drag(fader_, 7, 5, MK_LBUTTON | MK_CONTROL);
    Release(fader_, 7, 5);
    EXPECT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 5, 4, 8}));
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 3);
    EXPECT_EQ(cursor.y, 3);
}

TEST_F(LevelFader, DoubleClickDigitsAndKeys) {
    SendMessageA(fader_, RCM_SETPOS, 1, -500);
    const int centre = ThumbCentre();
    Press(fader_, 7, centre);
    Release(fader_, 7, centre);
    host_.notes.clear();
    // A double click on the thumb sets the position to 0 and reports it with a single code 4,
    // without begin or end codes.
    DoubleClick(fader_, 7, centre);
    EXPECT_EQ(host_.Codes(), (Codes{4}));
    EXPECT_EQ(host_.notes[0].value, 0);
    EXPECT_EQ(Position(), 0);
    host_.notes.clear();
    // A digit picks a tenth of the range: -800 + 5 * 1000 / 10 = -300, and 0 gives the minimum.
    Key(fader_, '5');
    EXPECT_EQ(Position(), -300);
    Key(fader_, '0');
    EXPECT_EQ(Position(), -800);
    // Right acts like up and left like down. Each key-down sends its code and each key-up an 8,
    // giving the eight pairs after the two digits' 4s.
    const struct {
        UINT key;
        int code;
    } keys[] = {{VK_PRIOR, 2}, {VK_NEXT, 3},  {VK_END, 7},  {VK_HOME, 6},
                {VK_UP, 0},    {VK_RIGHT, 0}, {VK_DOWN, 1}, {VK_LEFT, 1}};
    for (const auto& k : keys) {
        Key(fader_, k.key);
        Key(fader_, k.key, false);
    }
    EXPECT_EQ(host_.Codes(), (Codes{4, 4, 2, 8, 3, 8, 7, 8, 6, 8, 0, 8, 0, 8, 1, 8, 1, 8}));
    EXPECT_EQ(host_.notes[0].value, -300);
    EXPECT_EQ(Position(), -800) << "keys other than digits only notify";
}

TEST_F(LevelFader, ZonePressRepeatsOnlyInsideItsZone) {
    // With the thumb at the bottom, y = 40 lies well above it, so the presses below land in a zone
    // and not on the thumb.
    SendMessageA(fader_, RCM_SETPOS, 1, -800);
    const auto count = [this](int code) { return host_.Count(code); };
    // Beside the channel, over the scale: a line zone; in the channel: a page zone.
    Press(fader_, 1, 40);
    Release(fader_, 1, 40);
    Press(fader_, 7, 40);
    ASSERT_EQ(host_.Codes(), (Codes{SB_BEGINTRACK, 0, 8, SB_BEGINTRACK, 2}));
    EXPECT_TRUE(PumpUntil([&] { return count(2) >= 3; }, 5000)) << "repeats every 250 ms";
    POINT outside = {7, 200};
    ClientToScreen(fader_, &outside);
    // Only the system cursor moves, and PumpUntil discards the mouse messages this causes. The
    // repeats must therefore check the cursor position themselves.
    SetCursorPos(outside.x, outside.y);
    // Lets a repeat that is already due arrive before the count is taken.
    PumpFor(100);
    const int before = count(2);
    // Long enough for two repeats at 250 ms if they had not stopped.
    PumpFor(700);
    EXPECT_EQ(count(2), before) << "no repeats outside the zone";
    POINT inside = {7, 40};
    ClientToScreen(fader_, &inside);
    SetCursorPos(inside.x, inside.y);
    EXPECT_TRUE(PumpUntil([&] { return count(2) > before; }, 5000)) << "repeats resume back in the zone";
    Release(fader_, 7, 40);
    EXPECT_EQ(host_.notes.back().code, 8);
    EXPECT_EQ(Position(), -800) << "zone codes only notify";
}

TEST_F(LevelFader, ParentHandlerMovesThePosition) {
    // The last two arguments are the line and page steps: up adds 1, page up then adds 30, giving
    // 31.
    host_.onScroll = [](const ScrollNote& note) { CtlFader_HandleScroll(note.message, note.code, note.from, 1, 30); };
    Key(fader_, VK_UP);
    EXPECT_EQ(Position(), 1);
    Key(fader_, VK_PRIOR);
    EXPECT_EQ(Position(), 31);
    Key(fader_, VK_HOME);
    // Home goes to 0, not to an end of the range; with Ctrl held it goes to the maximum of 200.
    EXPECT_EQ(Position(), 0);
    SetCtrl(true);
    Key(fader_, VK_HOME);
    EXPECT_EQ(Position(), 200);
    Key(fader_, VK_NEXT);
    // Ctrl makes the page step ten times as large: 200 - 10 * 30 = -100.
    EXPECT_EQ(Position(), -100);
    // The keyboard state belongs to the thread and outlives the test, so Ctrl must be let go.
    SetCtrl(false);
    Key(fader_, VK_END);
    EXPECT_EQ(Position(), -800);
}

TEST_F(LevelFader, FocusShowsACaretOverTheThumb) {
    SetFocus(fader_);
    POINT caret = {};
    ASSERT_TRUE(GetCaretPos(&caret));
    const int centre = ThumbCentre();
    EXPECT_EQ(caret.x, 2);
    // The caret sits 2 pixels inside the thumb, whose top is 10 above its centre: a centre of 58
    // gives 50.
    EXPECT_NEAR(caret.y, centre - 10 + 2, 1);
    SendMessageA(fader_, RCM_SETPOS, 1, 200);
    GetCaretPos(&caret);
    // At the maximum the thumb starts at row 0. The caret has followed the position change without
    // a new focus message.
    EXPECT_EQ(caret.y, 2);
    SetFocus(host_.window);
}

}  // namespace
