// The About box as the context menu's command opens it: its texts and its
// picture as they show on the screen.
#include "tests/pages/PageFrame.h"

#include "resources/PageResources.h"

#include <gtest/gtest.h>

namespace {

constexpr WPARAM kAboutCommand = 41001;
constexpr char kAboutTitle[] = "About Veltrane Halvora";

// The colour at x, y of a control as it shows on the screen.
COLORREF ScreenPixel(HWND control, int x, int y) {
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(200);
    const HDC dc = GetDC(control);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return colour;
}

class AboutBox : public PageTest {};

TEST_F(AboutBox, TextsAndPictureOnTheDialogsGround) {
    Open(0);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    ASSERT_NE(face, RGB(0xC0, 0xC0, 0xC0)) << "the picture's own grey would hide a plain picture";
    // Opened twice: the second box must get its picture as well, and each
    // box's bitmap goes with it.
    for (int round = 0; round < 2; ++round) {
        PostMessageA(page_, WM_COMMAND, kAboutCommand, 0);
        const HWND about = WaitForDialog(page_, kAboutTitle);
        ASSERT_NE(about, nullptr) << "no About box in round " << round;
        EXPECT_EQ(GetWindow(about, GW_OWNER), GetAncestor(page_, GA_ROOT));
        EXPECT_EQ(ControlText(about, IDC_ABOUT_PLUGIN), "Veltrane Halvora Plug-In");
        EXPECT_EQ(ControlText(about, IDC_ABOUT_VERSION), "Version 1.0 (Build 52)");
        EXPECT_EQ(ControlText(about, IDC_ABOUT_EXTRA), "");

        // The product picture, 120 x 80 pixels: a navy panel on a grey ground
        // 4 pixels wide, which takes the dialog's colour.
        const HWND picture = GetDlgItem(about, IDC_ABOUT_BITMAP);
        RECT rect;
        GetClientRect(picture, &rect);
        EXPECT_EQ(rect.right, 120);
        EXPECT_EQ(rect.bottom, 80);
        EXPECT_EQ(ScreenPixel(picture, 60, 40), RGB(0x00, 0x00, 0x80)) << "the panel";
        for (const POINT ground : {POINT{1, 1}, POINT{118, 78}, POINT{60, 2}}) {
            EXPECT_EQ(ScreenPixel(picture, ground.x, ground.y), face) << "ground at " << ground.x << ", " << ground.y;
        }
        const HGDIOBJ shown = reinterpret_cast<HGDIOBJ>(SendBounded(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
        EXPECT_EQ(GetObjectType(shown), static_cast<DWORD>(OBJ_BITMAP));
        PostMessageA(about, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitUntilGone(about));
        EXPECT_EQ(GetObjectType(shown), 0u) << "the picture's bitmap outlived the box";
    }
}

}  // namespace
