// The pages' context menu as it is shown: read while it is open, through a
// hook on the frame's thread, then dismissed with Escape.
#include "tests/pages/PageFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr DWORD MenuWaitMs = 5000;

struct PresetItem {
    std::string text;
    UINT id;
};

// What the hook saw on the frame's thread.
struct MenuSeen {
    std::atomic<bool> opened{false};
    std::atomic<bool> closed{false};
    std::string firstItem;            // written before `opened`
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

bool WaitFor(const std::atomic<bool>& flag) {
    for (DWORD waited = 0; waited < MenuWaitMs && !flag; waited += 20) {
        Sleep(20);
    }
    return flag;
}

class ContextMenu : public PageTest {};

TEST_F(ContextMenu, PresetsSubmenuListsOnlyReset) {
    Open(0);
    MenuSeen watched;
    seen = &watched;
    const DWORD frameThread = GetWindowThreadProcessId(page, nullptr);
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMenu, nullptr, frameThread);
    ASSERT_NE(hook, nullptr);
    // The menu key: the page places the menu itself.
    PostMessageA(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(-1, -1));
    const bool opened = WaitFor(watched.opened);
    HWND menu = nullptr;
    for (DWORD waited = 0; opened && waited < MenuWaitMs && !menu; waited += 20) {
        EnumThreadWindows(frameThread, FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
        if (!menu) {
            Sleep(20);
        }
    }
    if (menu) {
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0);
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

}  // namespace
