// The progress dialog driven as an operation drives it, with Escape and the
// Cancel button given as real messages; and the resampler reporting to it.
#include "choosers/ProgressDialog.h"
#include "choosers/ResampleProgressDialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/choosers/WindowShot.h"

namespace {

// The bar's control answers both PBM_GETPOS and a text query, so position and percentage caption
// are read from this one id.
constexpr int kBar = 100;
constexpr int kText = 101;

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        // The predefined STATIC class needs no registration. The placement matters to the centring
        // check: left 100 plus half of 600 gives the expected centre of 400.
        owner_ = CreateWindowA("STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(owner_, nullptr);
        SetFocus(owner_);
        Drain();
    }
    void TearDown() override { DestroyWindow(owner_); }

    static void Drain() {
        MSG message;
        // A null window takes messages for all windows of this thread, so the owner, the dialog
        // and its controls are served alike.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    }
    static std::string Text(HWND dialog, int id) {
        char text[128] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    static LRESULT BarPosition(HWND dialog) { return SendDlgItemMessageA(dialog, kBar, PBM_GETPOS, 0, 0); }

    // Steps until the step reports a cancel, at most `steps` times; the
    // number of steps taken, or -1.
    static int StepsUntilCancel(HWND dialog, int steps) {
        for (int i = 1; i <= steps; ++i) {
            // The step number doubles as the progress value. ProgressStep answers 1 to go on and 0
            // once a cancel was given.
            if (ProgressStep(dialog, i) == 0) {
                return i;
            }
        }
        return -1;
    }

    HWND owner_ = nullptr;
};

TEST_F(Progress, PercentageTextAndBarPosition) {
    HWND dialog = ProgressDialogOpen(owner_, "Resampling impulse...", 100);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, kText), "Resampling impulse...");
    // Centred over the owner, its top a third of the way down.
    RECT box;
    GetWindowRect(dialog, &box);
    EXPECT_NEAR((box.left + box.right) / 2.0, 400, 1);
    // For a dialog 120 pixels high this is 100 + 133 - 40 = 193.
    EXPECT_NEAR(box.top, 100 + 400 / 3 - (box.bottom - box.top) / 3, 1);
    EXPECT_EQ(ProgressStep(dialog, 50), 1);
    EXPECT_EQ(BarPosition(dialog), 50);
    EXPECT_EQ(Text(dialog, kBar), "50 %");
    // Pending paint messages must be dispatched before the picture is taken, or it could show an
    // unpainted dialog.
    Drain();
    SaveWindowShot(dialog, "progress-50");

    ProgressDialogSetRange(dialog, 0, 3);
    EXPECT_EQ(ProgressStep(dialog, 2), 1);
    // 2 of 3 is 66.67 %, so this tells rounding from truncation, which would give 66.
    EXPECT_EQ(Text(dialog, kBar), "67 %");
    EXPECT_EQ(BarPosition(dialog), 2);

    ProgressDialogSetRange(dialog, 1000, 2000);
    EXPECT_EQ(ProgressStep(dialog, 1500), 1);
    EXPECT_EQ(Text(dialog, kBar), "50 %");
    // The bar counts from the range's minimum: 1500 - 1000 = 500 on a bar 1000 long.
    EXPECT_EQ(BarPosition(dialog), 500);
    EXPECT_EQ(SendDlgItemMessageA(dialog, kBar, PBM_GETRANGE, FALSE, 0), 1000);  // the bar's full length

    // An empty range has no share to compute; it reads as complete.
    ProgressDialogSetRange(dialog, 7, 7);
    EXPECT_EQ(ProgressStep(dialog, 7), 1);
    EXPECT_EQ(Text(dialog, kBar), "100 %");

    ProgressDialogSetText(dialog, "Writing impulse...");
    EXPECT_EQ(Text(dialog, kText), "Writing impulse...");
    ProgressDialogClose(dialog);
    EXPECT_FALSE(IsWindow(dialog));
    // A step on a destroyed dialog answers 1, so an operation that outlives its dialog goes on and
    // does not take this for a cancel.
    EXPECT_EQ(ProgressStep(dialog, 1), 1);
}

TEST_F(Progress, EscapeAtTheOwnerCancels) {
    HWND dialog = ProgressDialogOpen(owner_, "Working", 100);
    ASSERT_NE(dialog, nullptr);
    Drain();
    SetFocus(owner_);
    // These steps show that no leftover message counts as a cancel before Escape is posted.
    EXPECT_EQ(StepsUntilCancel(dialog, 3), -1);
    PostMessageA(owner_, WM_KEYDOWN, VK_ESCAPE, 1);
    // The posted key waits in the queue until ProgressStep takes it out, and that same first step
    // must report it.
    EXPECT_EQ(StepsUntilCancel(dialog, 20), 1);
    // The cancel sticks: later steps answer 0 without another key.
    EXPECT_EQ(ProgressStep(dialog, 5), 0);
    ProgressDialogClose(dialog);
}

TEST_F(Progress, CancelButtonClickCancels) {
    HWND dialog = ProgressDialogOpen(owner_, "Working", 100);
    ASSERT_NE(dialog, nullptr);
    Drain();
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    RECT r;
    GetClientRect(cancel, &r);
    const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageA(cancel, WM_LBUTTONUP, 0, middle);
    // A button reports its click on the release, so the number of steps is left open; any result
    // but -1 will do.
    EXPECT_GT(StepsUntilCancel(dialog, 20), 0);
    ProgressDialogClose(dialog);
}

TEST_F(Progress, ResamplerReportsToTheDialogAndCanBeCancelled) {
    // The buffer is as long as the larger of the two figures given to ResampleImpulse, and both
    // calls use it.
    std::vector<float> left(200000, 0.5f);
    HWND dialog = ProgressDialogOpen(owner_, "Resampling", 100);
    ASSERT_NE(dialog, nullptr);
    Drain();
    ResampleProgressDialog progress(dialog);
    EXPECT_EQ(ResampleImpulse(&progress, left.data(), nullptr, 100000, 200000), ResampleDone);
    EXPECT_GT(BarPosition(dialog), 90);
    // In a range of 0 to 100 position and percentage are the same number, so the caption follows
    // from the position.
    EXPECT_EQ(Text(dialog, kBar), std::to_string(BarPosition(dialog)) + " %");

    // Nothing here dispatches the key. ResampleCancelled comes back only if the resampler reports
    // a step during its run and heeds the answer.
    PostMessageA(owner_, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(ResampleImpulse(&progress, left.data(), nullptr, 200000, 100000), ResampleCancelled);
    ProgressDialogClose(dialog);
}

}  // namespace
