/*
 * Positions windows and adjusts dialog items with plain Win32 calls, keeping no state between
 * calls. CtlLib_CenterWindow picks a reference area in screen coordinates, places the window in
 * it, converts the result for child windows and clamps it to the primary screen. The dialog
 * helpers look items up by id and report 0 when there is nothing to act on.
 */
#include "controls/CtlLib.h"

namespace {

// The buffer takes nine characters, one more than "ComboBox" has, so a longer name such as
// "ComboBoxEx32" arrives as "ComboBoxE" and still differs.
bool ClassIs(HWND window, const char* name) {
    char text[10] = "";
    GetClassNameA(window, text, sizeof text);
    return lstrcmpiA(text, name) == 0;
}

// The far edge is tested first, so a window larger than the screen ends at 0: size 1200 on 1000
// gives -200, then 0.
LONG Clamped(LONG position, LONG size, LONG screen) {
    if (position + size > screen) {
        position = screen - size;
    }
    return position < 0 ? 0 : position;
}

}  // namespace

BOOL CtlLib_CenterWindow(HWND window, HWND reference, POINT point, UINT flags) {
    if (flags & CTL_CENTER_PARENT) {
        reference = GetParent(window);
    }
    const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT area = {0, 0, screenWidth, screenHeight};
    if (reference != nullptr) {
        if (flags & CTL_CENTER_CLIENT) {
            GetClientRect(reference, &area);
            MapWindowPoints(reference, nullptr, reinterpret_cast<POINT*>(&area), 2);
        } else {
            GetWindowRect(reference, &area);
        }
    }
    RECT own = {};
    GetWindowRect(window, &own);
    const LONG width = own.right - own.left;
    const LONG height = own.bottom - own.top;
    const LONG areaWidth = area.right - area.left;
    const LONG areaHeight = area.bottom - area.top;
    LONG x = area.left + (areaWidth - width) / 2;
    LONG y = area.top + (areaHeight - height) / 2;
    switch (flags & 0xF) {
    // With an area 900 high and a window 300 high this gives 300 - 100 = 200, where plain centring
    // gives 300.
    case CTL_CENTER_UPPER_THIRD:
        y = area.top + areaHeight / 3 - height / 3;
        break;
    case CTL_CENTER_ON_CURSOR:
        // The cursor replaces the caller's point before the shared placement code runs.
        GetCursorPos(&point);
        [[fallthrough]];
    case CTL_CENTER_ON_POINT:
        x = point.x - width / 2;
        y = point.y - height / 2;
        break;
    default:
        break;
    }
    if (reference != nullptr && reference == GetParent(window) && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        x -= area.left;
        y -= area.top;
    }
    x = Clamped(x, width, screenWidth);
    y = Clamped(y, height, screenHeight);
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CtlLib_CloseComboDropdown() {
    HWND focus = GetFocus();
    if (focus == nullptr) {
        return 0;
    }
    HWND combo = nullptr;
    if (ClassIs(focus, "ComboBox")) {
        // An editable combo box keeps the focus in its inner edit control, so the parent is
        // checked too.
        combo = focus;
    } else if (ClassIs(focus, "Edit") && GetParent(focus) != nullptr && ClassIs(GetParent(focus), "ComboBox")) {
        combo = GetParent(focus);
    }
    if (combo == nullptr || !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) {
        return 0;
    }
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return 1;
}

int CtlLib_GetCheckedRadio(HWND dialog, int first, int last, int fallback) {
    for (int id = first; id <= last; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            return id;
        }
    }
    return fallback;
}

int CtlLib_MoveDlgItem(HWND dialog, int id, int dx, int dy) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        return 0;
    }
    RECT rect = {};
    GetWindowRect(item, &rect);
    // SetWindowPos takes a child's position in client coordinates of its parent, while
    // GetWindowRect reports screen coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(item, nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

int CtlLib_ResizeDlgItem(HWND dialog, int id, int dx, int dy) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        return 0;
    }
    RECT rect = {};
    GetWindowRect(item, &rect);
    // A size is the same in both coordinate systems, so no mapping is needed.
    SetWindowPos(item, nullptr, 0, 0, rect.right - rect.left + dx, rect.bottom - rect.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}
