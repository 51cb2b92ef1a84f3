// ShowMessage's texts and styles, read from the real message box by a hook
// that then closes it.
#include "choosers/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/choosers/WindowShot.h"

namespace {

// What the hook saw of the message box.
struct Seen {
    std::string caption;
    std::string text;
    // IDOK is 1 and IDNO is 7, so eight slots let the id serve as the index; slot 0 stays unused.
    bool buttons[8] = {};  // by IDOK .. IDNO
    int defaultButton = 0;
    HICON icon = nullptr;
    int press = IDOK;  // the button the hook presses
    // Null means no picture is saved.
    const char* shot = nullptr;
};

// The Windows callbacks get no pointer to the result, so Show leaves it here. Null tells them
// there is nothing left to read.
Seen* g_seen = nullptr;
HHOOK g_hook = nullptr;

BOOL CALLBACK ReadChild(HWND child, LPARAM) {
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    const int id = GetDlgCtrlID(child);
    // The range check also keeps the id inside the buttons array.
    if (lstrcmpiA(name, "Button") == 0 && id >= IDOK && id <= IDNO) {
        g_seen->buttons[id] = true;
        // The button type is a number in the low bits, not a flag, so it is masked and then
        // compared whole.
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            g_seen->defaultButton = id;
        }
    } else if (lstrcmpiA(name, "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            g_seen->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        } else {
            char text[600] = "";
            GetWindowTextA(child, text, sizeof text);
            // An empty label must not wipe out text already read from another one.
            if (text[0] != '\0') {
                g_seen->text = text;
            }
        }
    }
    return TRUE;
}

// The first window activated after Show resets this; it also keeps OnCbt from starting a second
// timer.
HWND g_box = nullptr;

// Runs in the message box's own loop, once it is shown and has its focus.
void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer repeats until killed, so it goes first, even when there is nothing to read.
    KillTimer(nullptr, timer);
    if (g_seen == nullptr) {
        return;
    }
    char caption[64] = "";
    GetWindowTextA(g_box, caption, sizeof caption);
    g_seen->caption = caption;
    EnumChildWindows(g_box, ReadChild, 0);
    if (g_seen->shot != nullptr) {
        SaveWindowShot(g_box, g_seen->shot);
    }
    // Acts as a click on the button with this id. It is posted, so the box handles it after this
    // callback has returned.
    PostMessageA(g_box, WM_COMMAND, g_seen->press, 0);
    g_seen = nullptr;
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    // The hook is called before the activation takes place, too early to read focus and default
    // button; the reading is left to a timer.
    if (code == HCBT_ACTIVATE && g_seen != nullptr && g_box == nullptr) {
        g_box = reinterpret_cast<HWND>(wParam);
        // Without a window the timer belongs to the thread, and the message box's own loop
        // dispatches it to ReadAndClose.
        SetTimer(nullptr, 0, 100, ReadAndClose);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// ShowMessage blocks until a button is pressed, so the result pointer, the empty g_box and the
// hook must be in place before the call. Afterwards g_seen is cleared, as it points to a local.
Seen Show(UINT id, int press, const char* shot = nullptr) {
    Seen seen;
    seen.press = press;
    seen.shot = shot;
    g_seen = &seen;
    g_box = nullptr;
    g_hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    const int result = ShowMessage(nullptr, id);
    UnhookWindowsHookEx(g_hook);
    g_seen = nullptr;
    EXPECT_EQ(result, press) << id;
    return seen;
}

TEST(ShowMessage, StyleAndTextByStringId) {
    // System icons are shared, so the handle found in the box can be compared directly and is not
    // destroyed.
    const HICON question = LoadIconA(nullptr, IDI_QUESTION);
    const HICON information = LoadIconA(nullptr, IDI_INFORMATION);
    struct Case {
        UINT id;
        // Must be a button this box has, since Show expects it back as the result.
        int press;
        const char* text;
        bool yesNoCancel;
        HICON icon;
    };
    // Id 0 behaves as 64292, with a text and no icon. The unknown id 12345 still shows a box, with
    // empty text and the information icon.
    const Case cases[] = {
        {64288, IDNO, "The level of the second spike is low.\n\nDo you wish to use it as a timing spike?", true,
         question},
        {64290, IDYES, "The left and right spikes found are misaligned.\n\nDo you still want to use the timing spikes?",
         true, question},
        {64291, IDCANCEL, "The level of the first spike is low.\n\nDo you wish to use it as a timing spike?", true,
         question},
        {64292, IDOK, "The recovered impulse was successfully output to the destination file.", false, nullptr},
        {0, IDOK, "The recovered impulse was successfully output to the destination file.", false, nullptr},
        {64289, IDOK, "The end spike was not found.", false, information},
        {64299, IDOK, "The specified test file could not be found.", false, information},
        {12345, IDOK, "", false, information},
    };
    for (const Case& c : cases) {
        const Seen seen = Show(c.id, c.press, c.id == 64288 ? "message-64288" : nullptr);
        EXPECT_EQ(seen.caption, "Halvora") << c.id;
        EXPECT_EQ(seen.text, c.text) << c.id;
        EXPECT_EQ(seen.buttons[IDYES], c.yesNoCancel) << c.id;
        EXPECT_EQ(seen.buttons[IDNO], c.yesNoCancel) << c.id;
        EXPECT_EQ(seen.buttons[IDCANCEL], c.yesNoCancel) << c.id;
        EXPECT_EQ(seen.buttons[IDOK], !c.yesNoCancel) << c.id;
        EXPECT_EQ(seen.defaultButton, c.yesNoCancel ? IDNO : IDOK) << c.id;
        EXPECT_EQ(seen.icon, c.icon) << c.id;
    }
}

}  // namespace
