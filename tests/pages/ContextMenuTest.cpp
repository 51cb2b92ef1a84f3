// The pages' context menu as it is shown: read while it is open, through a
// hook on the frame's thread, then dismissed with Escape.
#include "tests/pages/PageFrame.h"

#include "resources/PageResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr DWORD kMenuWaitMs = 5000;

struct PresetItem {
    std::string text;
    UINT id;
};

// What the hook saw on the frame's thread.
struct MenuSeen {
    std::atomic<bool> opened{false};
    std::atomic<bool> closed{false};
    std::string firstItem;  // written before `opened`
    std::vector<PresetItem> presets;
};
MenuSeen* seen = nullptr;

LRESULT CALLBACK WatchMenu(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && seen && call->message == WM_INITMENUPOPUP && !seen->opened) {
        const HMENU menu = reinterpret_cast<HMENU>(call->wParam);
        char first[64] = "";
        GetMenuStringA(menu, 0, first, sizeof first, MF_BYPOSITION);
        seen->firstItem = first;
        const HMENU presets = GetSubMenu(menu, 0);
        for (int i = 0; presets && i < GetMenuItemCount(presets); ++i) {
            char text[128] = "";
            GetMenuStringA(presets, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            seen->presets.push_back({text, GetMenuItemID(presets, i)});
        }
        seen->opened = true;
    } else if (code == HC_ACTION && seen && call->message == WM_EXITMENULOOP) {
        seen->closed = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM param) {
    char type[16] = "";
    GetClassNameA(window, type, sizeof type);
    if (lstrcmpA(type, "#32768") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The open menu's window on `thread`, once it is up (bounded wait), or null.
HWND WaitForMenuWindow(DWORD thread, DWORD waitMs = kMenuWaitMs) {
    HWND menu = nullptr;
    for (DWORD waited = 0; waited < waitMs && !menu; waited += 20) {
        EnumThreadWindows(thread, FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
        if (!menu) {
            Sleep(20);
        }
    }
    return menu;
}

void Dismiss(HWND menu) {
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0);
}

// Keys pressed and released in order on the real keyboard.
void TypeKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> input;
    for (const bool up : {false, true}) {
        for (size_t i = 0; i < keys.size(); ++i) {
            INPUT key = {};
            key.type = INPUT_KEYBOARD;
            key.ki.wVk = up ? keys.begin()[keys.size() - 1 - i] : keys.begin()[i];
            key.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            input.push_back(key);
        }
    }
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

bool WaitFor(const std::atomic<bool>& flag) {
    for (DWORD waited = 0; waited < kMenuWaitMs && !flag; waited += 20) {
        Sleep(20);
    }
    return flag;
}

class ContextMenu : public PageTest {};

TEST_F(ContextMenu, PresetsSubmenuListsOnlyReset) {
    Open(0);
    MenuSeen watched;
    seen = &watched;
    const DWORD frameThread = GetWindowThreadProcessId(page_, nullptr);
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMenu, nullptr, frameThread);
    ASSERT_NE(hook, nullptr);
    // The menu key: the page places the menu itself.
    PostMessageA(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(-1, -1));
    const bool opened = WaitFor(watched.opened);
    const HWND menu = opened ? WaitForMenuWindow(frameThread) : nullptr;
    if (menu) {
        Dismiss(menu);
    }
    const bool closed = WaitFor(watched.closed);
    UnhookWindowsHookEx(hook);
    seen = nullptr;
    ASSERT_TRUE(opened) << "no menu came up";
    EXPECT_NE(menu, nullptr);
    EXPECT_TRUE(closed) << "Escape did not close the menu";
    EXPECT_EQ(watched.firstItem, "Presets");
    ASSERT_EQ(watched.presets.size(), 1u);
    EXPECT_EQ(watched.presets[0].text, "Reset");
    EXPECT_EQ(watched.presets[0].id, 40500u);
}

// From the keyboard the menu opens at the page's centre, a quarter of its
// height down, wherever the pointer is; from the mouse, at the pointer.
TEST_F(ContextMenu, PlacedAtThePageFromTheKeyboardAndAtThePointerFromTheMouse) {
    Open(0);
    const DWORD frameThread = GetWindowThreadProcessId(page_, nullptr);
    const HWND control = GetDlgItem(page_, IDC_QUALITY_TRACKBAR);
    SendBounded(page_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    RECT rect;
    GetWindowRect(page_, &rect);
    const POINT quarter = {(rect.left + rect.right) / 2, rect.top + (rect.bottom - rect.top) / 4};
    POINT pointer;
    GetCursorPos(&pointer);
    ASSERT_FALSE(pointer.x == quarter.x && pointer.y == quarter.y) << "the pointer would hide a wrong place";
    const POINT clicked = {rect.left + 40, rect.top + 30};
    const struct {
        const char* how;
        std::function<void()> open;
        POINT at;
    } cases[] = {
        {"Shift+F10",
         [] {
             TypeKeys({VK_SHIFT, VK_F10});
         },
         quarter},
        {"the menu key", [] { TypeKeys({VK_APPS}); }, quarter},
        {"a right click",
         [&] {
             PostMessageA(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), MAKELPARAM(clicked.x, clicked.y));
         },
         clicked},
    };
    for (const auto& c : cases) {
        // The display is shared with other tests' windows: the keys go to
        // the frame only while it is in front, so a stolen press is repeated.
        HWND menu = nullptr;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            SetForegroundWindow(frame_.Sheet());
            if (GetForegroundWindow() == frame_.Sheet()) {
                c.open();
                menu = WaitForMenuWindow(frameThread, kMenuWaitMs / 2);
            }
        }
        ASSERT_NE(menu, nullptr) << "no menu from " << c.how;
        RECT placed;
        GetWindowRect(menu, &placed);
        EXPECT_EQ(placed.left, c.at.x) << c.how;
        EXPECT_EQ(placed.top, c.at.y) << c.how;
        Dismiss(menu);
        EXPECT_TRUE(WaitUntilGone(menu)) << c.how;
    }
}

}  // namespace
