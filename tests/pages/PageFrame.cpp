/*
 * Runs a real property frame on its own thread while the test thread steers it with window
 * messages. Open starts the thread, waits until RunFrame has created and prepared the filter, then
 * polls for the frame window; Close cancels the frame, waits for the thread and releases the
 * filter. The helpers after that act on a page returned by ShowPage: they send bounded messages to
 * its controls, or poll until an expected state appears. PageTest ties both together for one page
 * per test.
 */
#include "tests/pages/PageFrame.h"

#include "choosers/SettingsStore.h"
#include "params/ClassIds.h"
#include "tests/baseclasses/ServerProbe.h"
#include "tests/choosers/DialogDriver.h"

#include <gtest/gtest.h>
#include <olectl.h>
#include <commctrl.h>
#include <prsht.h>
#include <strmif.h>

namespace {

// The limit holds for one wait, not for a whole operation: Open has two waits in a row and can
// take about 30 seconds before it gives up.
constexpr DWORD kFrameWaitMs = 15000;
constexpr int kStatusTextId = 141;

struct SheetSearch {
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first visible top-level window, so hidden helper
// windows of the thread are passed over.
BOOL CALLBACK FindSheet(HWND window, LPARAM param) {
    if (IsWindowVisible(window)) {
        reinterpret_cast<SheetSearch*>(param)->found = window;
        return FALSE;
    }
    return TRUE;
}

struct PageSearch {
    HWND found = nullptr;
};

// A property sheet keeps pages already visited as hidden children, so several status texts can
// exist at once. The one whose parent is visible marks the selected page.
BOOL CALLBACK FindVisiblePage(HWND window, LPARAM param) {
    if (GetDlgCtrlID(window) == kStatusTextId && IsWindowVisible(GetParent(window))) {
        reinterpret_cast<PageSearch*>(param)->found = GetParent(window);
        return FALSE;
    }
    return TRUE;
}

// The flag passed to RunRegsvr32 picks the direction: false registers before the first test, true
// unregisters after the last.
class RegistrationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(RunRegsvr32(BesideTestProgram(L"korventa.dll"), false), 0); }
    void TearDown() override { EXPECT_EQ(RunRegsvr32(BesideTestProgram(L"korventa.dll"), true), 0); }
};

}  // namespace

// Googletest takes ownership of the environment and deletes it; the call has to come before
// RUN_ALL_TESTS to have effect.
void RegisterLibraryForTests() { testing::AddGlobalTestEnvironment(new RegistrationEnvironment); }

PageFrame::~PageFrame() { Close(); }

bool PageFrame::Open(std::function<void(IConvoControl*)> prepare) {
    prepare_ = std::move(prepare);
    // Created before the thread, which signals it. Being manual-reset, it stays signalled once
    // set.
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, FrameThread, this, 0, &threadId_);
    if (!thread_ || !ready_) {
        return false;
    }
    const HANDLE waits[2] = {ready_, thread_};
    // Waiting on the thread too ends the wait early if it exits without signalling. The event is
    // also set when creating the filter failed, so control_ has to be checked as well.
    if (WaitForMultipleObjects(2, waits, FALSE, kFrameWaitMs) != WAIT_OBJECT_0 || !control_) {
        return false;
    }
    // OleCreatePropertyFrame gives no signal when its window appears, so the thread's windows are
    // polled every 20 ms.
    for (DWORD waited = 0; waited < kFrameWaitMs && !sheet_; waited += 20) {
        SheetSearch search;
        EnumThreadWindows(threadId_, FindSheet, reinterpret_cast<LPARAM>(&search));
        sheet_ = search.found;
        if (!sheet_) {
            Sleep(20);
        }
    }
    return sheet_ != nullptr;
}

bool PageFrame::Close() {
    // Nothing to do before Open or after an earlier Close that ended the thread, which lets the
    // destructor follow an explicit Close.
    if (!thread_) {
        return true;
    }
    if (sheet_ && IsWindow(sheet_)) {
        // Posted, not sent, so that the wait below, with its time limit, is the only place this
        // thread blocks.
        PostMessageW(sheet_, WM_COMMAND, IDCANCEL, 0);
    }
    const bool ended = WaitForSingleObject(thread_, kFrameWaitMs) == WAIT_OBJECT_0;
    // A frame thread that is still running may yet use the filter.
    if (ended) {
        CloseHandle(thread_);
        thread_ = nullptr;
        if (control_) {
            control_->Release();
            control_ = nullptr;
        }
        if (filter_) {
            filter_->Release();
            filter_ = nullptr;
        }
    }
    if (ready_) {
        CloseHandle(ready_);
        ready_ = nullptr;
    }
    sheet_ = nullptr;
    return ended && SUCCEEDED(frameResult_);
}

DWORD WINAPI PageFrame::FrameThread(void* self) { return static_cast<PageFrame*>(self)->RunFrame(); }

DWORD PageFrame::RunFrame() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ISpecifyPropertyPages* specify = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ConvoFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&filter_))) &&
        SUCCEEDED(filter_->QueryInterface(IID_IConvoControl, reinterpret_cast<void**>(&control_))) &&
        SUCCEEDED(filter_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)))) {
        // Runs on the frame thread, in the apartment that created the filter, and before any page
        // exists.
        if (prepare_) {
            prepare_(control_);
        }
        CAUUID pages = {0, nullptr};
        specify->GetPages(&pages);
        // Has to come before the next call, which returns only when the frame closes; filter_ and
        // control_ are set by now for the test thread to read.
        SetEvent(ready_);
        frameResult_ =
            OleCreatePropertyFrame(nullptr, 0, 0, L"Halvora", 1, &filter_, pages.cElems, pages.pElems, 0, 0, nullptr);
        CoTaskMemFree(pages.pElems);
        specify->Release();
    } else {
        // Wakes Open at once instead of letting it sit out the time limit; frameResult_ stays
        // E_FAIL, so Close reports false.
        SetEvent(ready_);
    }
    CoUninitialize();
    return 0;
}

int PageFrame::PageCount() const {
    const HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring PageFrame::TabTitle(int index) const {
    const HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    WCHAR text[128] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    if (!tabs || !SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) {
        return std::wstring();
    }
    return text;
}

HWND PageFrame::ShowPage(int index) const {
    SendMessageW(sheet_, PSM_SETCURSEL, index, 0);
    PageSearch search;
    EnumChildWindows(sheet_, FindVisiblePage, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // A timeout records a failure but does not stop the test, and the caller then gets 0.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kFrameWaitMs, &result)) {
        ADD_FAILURE() << "the page did not answer message " << message << " in time";
    }
    return static_cast<LRESULT>(result);
}

void SendCommand(HWND page, int id, int code) {
    SendBounded(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

void TypeAndLeave(HWND page, int id, const char* text) {
    char type[32] = "";
    GetClassNameA(GetDlgItem(page, id), type, sizeof type);
    const bool combo = lstrcmpiA(type, "ComboBox") == 0;
    // The modified flag belongs to the edit control, which in a combo box is a child window.
    const HWND edit = combo ? FindWindowExA(GetDlgItem(page, id), nullptr, "Edit", nullptr) : GetDlgItem(page, id);
    // Typed, not set by the page: the edit marks itself modified. A
    // notification the page follows between the two may set the box's text
    // (it leaves alone only a modified box), so the text is set again until
    // it stays.
    int tries = 0;
    // WM_SETTEXT clears the modified flag, so the flag is set after the text on each pass. At most
    // ten passes are made, and the focus notification is sent even if the text never stayed.
    do {
        SendBounded(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        SendBounded(edit, EM_SETMODIFY, TRUE, 0);
    } while (ControlText(page, id) != text && ++tries < 10);
    SendCommand(page, id, combo ? CBN_KILLFOCUS : EN_KILLFOCUS);
}

namespace {

// The window that takes the keys of box `id`: a combo box's own edit.
HWND KeyTarget(HWND page, int id) {
    const HWND box = GetDlgItem(page, id);
    const HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
    return edit ? edit : box;
}

void FocusBox(HWND page, int id) {
    // SetFocus works only for windows of the calling thread, so the page's dialog is asked to move
    // the focus itself. TRUE says that wParam is a control's handle.
    SendBounded(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, id)), TRUE);
}

// What Tab does in a dialog: the focus goes to the next control.
void PressTab(HWND page) { SendBounded(page, WM_NEXTDLGCTL, 0, FALSE); }

}  // namespace

void TypeKeys(HWND page, int id, const char* text) {
    FocusBox(page, id);
    const HWND target = KeyTarget(page, id);
    // A notification the page follows may set the box's text between the
    // selection and the keys (the page leaves alone only a modified box), so
    // the keys are typed again until the box holds them.
    int tries = 0;
    do {
        SendBounded(target, EM_SETSEL, 0, -1);
        // Backspace deletes the selection, so an empty `text` still clears the box.
        SendBounded(target, WM_CHAR, VK_BACK, 1);
        for (const char* c = text; *c != '\0'; ++c) {
            // The cast keeps characters above 127 from being sign-extended: byte 0xE9 is sent as
            // 0xE9, not as 0xFFFFFFE9.
            SendBounded(target, WM_CHAR, static_cast<unsigned char>(*c), 1);
        }
    } while (ControlText(page, id) != text && ++tries < 10);
    PressTab(page);
}

void TabThrough(HWND page, int id) {
    FocusBox(page, id);
    PressTab(page);
}

bool WaitForText(HWND page, int id, const std::string& text) {
    return Eventually([&] { return ControlText(page, id) == text; });
}

bool Eventually(const std::function<bool()>& condition) {
    for (DWORD waited = 0; waited < kFrameWaitMs; waited += 20) {
        if (condition()) {
            return true;
        }
        Sleep(20);
    }
    // One last check after the final sleep: 15000 ms in steps of 20 gives 750 checks in the loop,
    // and this is the 751st.
    return condition();
}

std::string ControlText(HWND page, int id) {
    // Longer text is cut to 259 characters, so comparing it with a longer string never succeeds.
    char text[MAX_PATH] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

std::string ComboItem(HWND page, int id, int index) {
    const HWND combo = GetDlgItem(page, id);
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) {
        return "<none>";
    }
    // The reported length leaves out the terminating null that CB_GETLBTEXT writes, hence one
    // extra character, dropped again below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

HWND WaitForDialog(HWND page, const char* title) {
    const DWORD thread = GetWindowThreadProcessId(page, nullptr);
    HWND found = nullptr;
    for (DWORD waited = 0; waited < kFrameWaitMs && !found; waited += 20) {
        found = DialogDriver::FindDialog(title, thread);
        if (!found) {
            Sleep(20);
        }
    }
    return found;
}

bool WaitUntilGone(HWND window) {
    for (DWORD waited = 0; waited < kFrameWaitMs && IsWindow(window); waited += 20) {
        Sleep(20);
    }
    return !IsWindow(window);
}

// Returns only when the page's handler does or the time limit passes, so a handler that runs a
// modal dialog holds this call.
void ClickButton(HWND page, int id) { SendBounded(GetDlgItem(page, id), BM_CLICK, 0, 0); }

MruSectionsRemoved::~MruSectionsRemoved() {
    // A null key name removes the whole section with its entries.
    WritePrivateProfileStringA(kImpulseMruSection, nullptr, nullptr, kSettingsIniFile);
    WritePrivateProfileStringA(kTestFileMruSection, nullptr, nullptr, kSettingsIniFile);
}

void PageTest::Open(int index, std::function<void(IConvoControl*)> prepare) {
    // A failed ASSERT leaves only this function, not the calling test; page_ is then still null.
    ASSERT_TRUE(frame_.Open(std::move(prepare)));
    page_ = frame_.ShowPage(index);
    ASSERT_NE(page_, nullptr);
}

int32_t PageTest::Value(Getter get) const {
    // The getter's HRESULT is not looked at; one that writes nothing reads as 0.
    int32_t value = 0;
    (frame_.Control()->*get)(&value);
    return value;
}
