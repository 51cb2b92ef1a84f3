/*
 * Checks the window placement and dialog helpers against real windows. Bare popups play the dialog
 * or reference window, a helper moves or queries them, and the result is read back from the system
 * as a rectangle or control state. Position checks work on hidden windows, but the combo box test
 * needs a shown one because it depends on the keyboard focus. Each test creates its own windows
 * and destroys them at its end.
 */
#include "controls/CtlLib.h"

#include <gtest/gtest.h>

namespace {

// Hidden unless asked: unmapping a shown top-level window costs Wine two
// seconds without a window manager, and placement needs no pixels.
HWND Popup(int x, int y, int width, int height, bool shown = false) {
    // With no border or caption, the client area equals the window rectangle, so the expected
    // positions need no frame allowance.
    return CreateWindowExA(0, "STATIC", "", WS_POPUP | (shown ? WS_VISIBLE : 0), x, y, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// The result is in screen coordinates, for child windows as well.
RECT WindowRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// The window is 200 x 90. Centred in the 600 x 300 reference it lands at 100 + (600 - 200) / 2 =
// 300 and 60 + (300 - 90) / 2 = 165. With flag 1 only a third of the spare height goes above it:
// 60 + 210 / 3 = 130. With flags 3 the point becomes the centre, even when a reference is passed:
// 500 - 100 = 400 and 400 - 45 = 355. Near an edge the result is clamped to keep the window on the
// screen: 20 - 100 = -80 becomes 0.
TEST(CtlLibLayout, CenterWindowPlacements) {
    const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND reference = Popup(100, 60, 600, 300);
    HWND window = Popup(0, 0, 200, 90);
    ASSERT_NE(window, nullptr);
    const struct {
        const char* name;
        HWND reference;
        POINT point;
        UINT flags;
        LONG x, y;
    } cases[] = {
        {"centred in the reference", reference, {0, 0}, 0, 100 + 200, 60 + 105},
        {"upper third", reference, {0, 0}, 1, 100 + 200, 60 + 100 - 30},
        {"on a point", reference, {500, 400}, 3, 400, 355},
        {"no reference: the screen", nullptr, {0, 0}, 0, (screenWidth - 200) / 2, (screenHeight - 90) / 2},
        {"point near the origin", nullptr, {20, 10}, 3, 0, 0},
        {"point beyond the far edge", nullptr, {screenWidth, screenHeight}, 3, screenWidth - 200, screenHeight - 90},
    };
    // One window goes through the cases without a reset, so a result must not depend on where the
    // previous case left it.
    for (const auto& c : cases) {
        CtlLib_CenterWindow(window, c.reference, c.point, c.flags);
        const RECT rect = WindowRect(window);
        EXPECT_EQ(rect.left, c.x) << c.name;
        EXPECT_EQ(rect.top, c.y) << c.name;
        EXPECT_EQ(rect.right - rect.left, 200) << c.name;
    }
    DestroyWindow(window);
    DestroyWindow(reference);
}

TEST(CtlLibLayout, CenterChildInItsParent) {
    HWND parent = Popup(50, 40, 400, 300);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // The passed reference is replaced by the parent; the position is relative to it.
    CtlLib_CenterWindow(child, nullptr, POINT{}, 0x8000);
    // The child sits at (150, 120) in its parent; the parent's origin (50, 40) is added because
    // the rectangle is in screen coordinates.
    RECT rect = WindowRect(child);
    EXPECT_EQ(rect.left, 50 + 150);
    EXPECT_EQ(rect.top, 40 + 120);
    DestroyWindow(parent);
}

TEST(CtlLibLayout, DialogItemHelpers) {
    HWND dialog = Popup(10, 10, 300, 200);
    for (int id = 1503; id <= 1505; ++id) {
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 10, 10 + 30 * (id - 1503), 80, 20,
                        dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }
    // With no button checked the last argument comes back as the fallback.
    EXPECT_EQ(CtlLib_GetCheckedRadio(dialog, 1503, 1505, 7), 7);
    CheckDlgButton(dialog, 1504, BST_CHECKED);
    EXPECT_EQ(CtlLib_GetCheckedRadio(dialog, 1503, 1505, 7), 1504);
    // CheckDlgButton does not clear the other buttons, so 1503 and 1504 are now both checked and
    // the lower id must win.
    CheckDlgButton(dialog, 1503, BST_CHECKED);
    EXPECT_EQ(CtlLib_GetCheckedRadio(dialog, 1503, 1505, 7), 1503);

    // The arguments are offsets, not a position: button 1505 starts at (10, 70) and ends at (15,
    // 67).
    EXPECT_EQ(CtlLib_MoveDlgItem(dialog, 1505, 5, -3), 1);
    RECT rect = WindowRect(GetDlgItem(dialog, 1505));
    // Two points cover the whole RECT, turning both corners from screen into dialog coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 67);
    EXPECT_EQ(rect.right - rect.left, 80);
    // Resizing also adds to the current size, 80 + 20 by 20 + 4, and leaves the top-left corner in
    // place.
    EXPECT_EQ(CtlLib_ResizeDlgItem(dialog, 1505, 20, 4), 1);
    rect = WindowRect(GetDlgItem(dialog, 1505));
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 24);
    // An id with no control reports 0 instead of 1.
    EXPECT_EQ(CtlLib_MoveDlgItem(dialog, 999, 1, 1), 0);
    EXPECT_EQ(CtlLib_ResizeDlgItem(dialog, 999, 1, 1), 0);
    DestroyWindow(dialog);
}

TEST(CtlLibLayout, CloseComboDropdownClosesTheFocusedList) {
    HWND dialog = Popup(10, 10, 300, 200, true);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 150, 120, dialog,
                                 reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SetForegroundWindow(dialog);
    // The helper takes no window and works from the focus, so the combo box must have it before
    // the calls below.
    SetFocus(combo);
    // The result tells whether a list was closed: 0 while it is shut, 1 when it was open, and 0
    // again afterwards.
    EXPECT_EQ(CtlLib_CloseComboDropdown(), 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(CtlLib_CloseComboDropdown(), 1);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(CtlLib_CloseComboDropdown(), 0);
    DestroyWindow(dialog);
}

}  // namespace
