/*
 * Runs what the property pages share: the link to the filter, the status line, help, the context
 * menu, the impulse box and the level faders. Window messages enter at OnReceiveMessage, and what
 * it doesn't handle goes on to OnPageMessage. A user's change is sent to the filter through
 * control_ and then read back by RefreshControls. Changes made elsewhere arrive as a notification
 * or are found by the timer, and go through FollowFilter, which compares the filter's record with
 * shown_. Window and filter can come in either order, so control_ and m_hwnd are checked before
 * use.
 */
#include "pages/ConvoPage.h"

#include "baseclasses/ModuleState.h"
#include "choosers/FileDialogs.h"
#include "choosers/SettingsStore.h"
#include "controls/CtlLib.h"
#include "controls/CtlLibConstants.h"
#include "controls/CtlScrollHandlers.h"
#include "filter/PackagedImpulseControl.h"
#include "pages/HelpContexts.h"
#include "pages/PageText.h"
#include "resources/PageResources.h"

#include <cderr.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kStatusTimerId = 1000;
constexpr UINT kStatusTimerMs = 500;
// Menu commands for presets: preset 1 is 40500, and the range has room for 500 of them. The help
// and About commands must stay outside it.
constexpr int kFirstPresetCommand = 40500;
constexpr int kLastPresetCommand = 40999;
constexpr int kHelpContentsCommand = 41000;
constexpr int kAboutCommand = 41001;

constexpr int32_t kFaderFloor = kLevelOff;
constexpr int32_t kFaderPageStep = 30;
// Placement of the About box: over its owner, a third of the way down.
constexpr UINT kCenterOverOwner = 0x8001;
// Library colours of the status text.
constexpr int kProcessingColor = 134;
constexpr int kNotFoundColor = 136;

// Returns 0 for a status without a text, which leaves the status line empty.
int StatusTextId(int32_t status) {
    switch (status) {
    case StatusInitializing:
        return IDS_STATUS_INITIALIZING;
    case StatusLoadingImpulse:
        return IDS_STATUS_LOADING;
    case StatusPreparingImpulse:
        return IDS_STATUS_PREPARING;
    case StatusProcessing:
        return IDS_STATUS_PROCESSING;
    case StatusStopping:
        return IDS_STATUS_STOPPING;
    case StatusImpulseNotFound:
        return IDS_STATUS_NOT_FOUND;
    default:
        return 0;
    }
}

// The status text of `status`; an impulse that was not found but names an
// existing file is one the filter could not read as an impulse.
int StatusTextId(int32_t status, const char* impulsePath) {
    if (status == StatusImpulseNotFound && impulsePath[0] != '\0') {
        const DWORD attributes = GetFileAttributesA(impulsePath);
        // A folder or a missing path keeps the plain "not found" text.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return IDS_STATUS_NOT_IMPULSE;
        }
    }
    return StatusTextId(status);
}

// The states during which ShowStatus keeps the wait cursor up.
bool IsBusyStatus(int32_t status) {
    return status == StatusInitializing || status == StatusLoadingImpulse || status == StatusPreparingImpulse ||
           status == StatusStopping;
}

// The text of a module string, empty when it is missing.
void LoadText(int id, char* out, int capacity) {
    if (LoadStringA(ModuleState::Instance(), static_cast<UINT>(id), out, capacity) <= 0) {
        out[0] = '\0';
    }
}

// A copy of `text` in a CoTaskMemAlloc block, or null.
LPOLESTR TaskMemText(const WCHAR* text) {
    // Counts the terminating zero too: a text of three characters takes 8 bytes.
    const size_t bytes = (lstrlenW(text) + 1) * sizeof(WCHAR);
    LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy) {
        CopyMemory(copy, text, bytes);
    }
    return copy;
}

// The help file's full path when the file is there. WinHelp on a missing
// file puts up a modal error box that would block the host, so callers
// leave the viewer alone without one.
bool ExistingHelpFile(char* path) {
    // path must have room for MAX_PATH characters. It may be written even when the result is
    // false.
    return ModuleSiblingPath(kConvoHelpFile, path, MAX_PATH) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The About box's picture, recoloured so that its grey ground is the dialog's
// own colour. The static hands back the bitmap it loaded from the template,
// which is then ours to delete; the one given here stays ours too and is
// kept in DWLP_USER until the dialog ends.
void ShowAboutPicture(HWND about) {
    const HBITMAP bitmap = CtlLib_LoadSystemColoredBitmap(ModuleState::Instance(), IDB_HALVORA);
    if (!bitmap) {
        return;
    }
    SetWindowLongPtrA(about, DWLP_USER, reinterpret_cast<LONG_PTR>(bitmap));
    const HGDIOBJ loaded = reinterpret_cast<HGDIOBJ>(
        SendDlgItemMessageA(about, IDC_ABOUT_BITMAP, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (loaded) {
        DeleteObject(loaded);
    }
}

// Takes the picture back from the static before the bitmaps go. A static
// that kept a copy of ours returns the copy, which is ours to delete as well.
void FreeAboutPicture(HWND about) {
    const HGDIOBJ given = reinterpret_cast<HGDIOBJ>(GetWindowLongPtrA(about, DWLP_USER));
    const HGDIOBJ shown =
        reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(about, IDC_ABOUT_BITMAP, STM_SETIMAGE, IMAGE_BITMAP, 0));
    // When the static returns the same handle that was given to it, it is deleted once, below.
    if (shown && shown != given) {
        DeleteObject(shown);
    }
    if (given) {
        DeleteObject(given);
        SetWindowLongPtrA(about, DWLP_USER, 0);
    }
}

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        CtlLib_CenterWindow(window, GetParent(window), POINT{0, 0}, kCenterOverOwner);
        ShowAboutPicture(window);
        char product[64];
        char line[128];
        char format[64];
        LoadText(IDS_PRODUCT_NAME, product, sizeof product);
        LoadText(IDS_ABOUT_PLUGIN_LINE, format, sizeof format);
        // The loaded string is used as the format with product as its only argument, so it may
        // contain one %s and no other conversion.
        std::snprintf(line, sizeof line, format, product);
        SetDlgItemTextA(window, IDC_ABOUT_PLUGIN, line);
        LoadText(IDS_ABOUT_VERSION, line, sizeof line);
        SetDlgItemTextA(window, IDC_ABOUT_VERSION, line);
        LoadText(IDS_ABOUT_TITLE, line, sizeof line);
        const size_t length = std::strlen(line);
        // The product name is appended in the space left: after a title of 6 characters, 122 of
        // the 128 bytes remain. The title string has to bring its own space before the name.
        std::snprintf(line + length, sizeof line - length, "%s", product);
        SetWindowTextA(window, line);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    // The parent receives WM_DESTROY before its children are destroyed, so the static can still
    // give the picture back.
    case WM_DESTROY:
        FreeAboutPicture(window);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

bool ModuleSiblingPath(const char* name, char* out, size_t capacity) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ModuleState::Instance(), path, sizeof path);
    // A length equal to the buffer size means that the path was cut off, so it is refused too.
    if (length == 0 || length >= sizeof path) {
        return false;
    }
    // Cuts back to just after the last separator, so that C:\Host\a.dll and the name b.hlp give
    // C:\Host\b.hlp.
    char* cut = path + length;
    while (cut > path && cut[-1] != '\\' && cut[-1] != '/' && cut[-1] != ':') {
        --cut;
    }
    *cut = '\0';
    const int written = std::snprintf(out, capacity, "%s%s", path, name);
    // A result that doesn't fit in out counts as a failure, though out then holds the shortened
    // text.
    return written > 0 && static_cast<size_t>(written) < capacity;
}

ConvoPage::ConvoPage(IUnknown* outer, const ConvoPageKind& kind)
    : CBasePropertyPage(outer, kind.dialogId, kind.titleId), kind_(kind) {}

// Covers a page that is released while still connected; OnDisconnect clears control_, so nothing
// is released twice.
ConvoPage::~ConvoPage() {
    if (control_) {
        control_->Release();
    }
}

HRESULT STDMETHODCALLTYPE ConvoPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    const HRESULT hr = CBasePropertyPage::GetPageInfo(info);
    if (FAILED(hr)) {
        return hr;
    }
    char path[MAX_PATH] = "";
    WCHAR widePath[MAX_PATH] = L"";
    if (ModuleSiblingPath(kConvoHelpFile, path, sizeof path)) {
        MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH);
    }
    // The caller frees this string, as it does the title, so it has to be a task memory block.
    // When no path could be formed, an empty string is returned rather than null.
    info->pszHelpFile = TaskMemText(widePath);
    if (!info->pszHelpFile) {
        // The base class has already allocated the title, and a caller that gets an error won't
        // free it.
        CoTaskMemFree(info->pszTitle);
        info->pszTitle = nullptr;
        return E_OUTOFMEMORY;
    }
    info->dwHelpContext = kConvoHelpPageContext;
    return S_OK;
}

// The frame's Help button: the page's topic, when the help file is there.
// S_OK either way, so the frame does not try the missing file itself.
HRESULT STDMETHODCALLTYPE ConvoPage::Help(LPCOLESTR) {
    char path[MAX_PATH];
    if (m_hwnd && ExistingHelpFile(path)) {
        WinHelpA(m_hwnd, path, HELP_CONTEXT, kConvoHelpPageContext);
    }
    return S_OK;
}

// Connecting again first drops the old link. The reference gained from QueryInterface is held in
// control_ until OnDisconnect or the destructor releases it. If the filter lacks the interface,
// filter_ is cleared again, so that the two are set or empty together.
HRESULT ConvoPage::OnConnect(IUnknown* filter) {
    if (!filter) {
        return E_POINTER;
    }
    if (control_) {
        OnDisconnect();
    }
    filter_ = filter;
    IConvoControl* control = nullptr;
    if (FAILED(filter->QueryInterface(IID_IConvoControl, reinterpret_cast<void**>(&control))) || !control) {
        filter_ = nullptr;
        return E_NOINTERFACE;
    }
    control_ = control;
    // If the window already exists it is registered and filled here; otherwise OnInitDialog does
    // both later.
    if (m_hwnd) {
        control_->SetNotifyWindow(m_hwnd, kConvoNotifyCommand);
        RefreshControls(0);
    }
    return S_OK;
}

void ConvoPage::OnShow() { FollowFilter(false); }

// Brings the page up to date with the filter. Unless always is set, a record equal to shown_ ends
// the call without touching any control. The following_ flag stops a nested call during the
// refresh, and tells SetBoxText and SetRangePosition to spare whatever the user is working on.
void ConvoPage::FollowFilter(bool always) {
    if (!control_ || !m_hwnd || following_) {
        return;
    }
    ConvoParams now;
    if (FAILED(control_->GetParams(&now)) || (!always && std::memcmp(&now, &shown_, sizeof now) == 0)) {
        return;
    }
    // Set before Refresh, so that it can tell whether the impulse is among the changes.
    impulseChanged_ = always || now.ImpulsePackaged != shown_.ImpulsePackaged ||
                      std::strncmp(now.ImpulseFile, shown_.ImpulseFile, sizeof now.ImpulseFile) != 0;
    // Taken before the refresh: a change made meanwhile shows at the next one.
    shown_ = now;
    following_ = true;
    Refresh(0);
    following_ = false;
}

// A combo box keeps its text in a child edit control, so the modified flag is asked of that child.
// A combo without one counts as unedited.
bool ConvoPage::UserEdited(int id) const {
    HWND box = GetDlgItem(m_hwnd, id);
    char type[16] = "";
    GetClassNameA(box, type, sizeof type);
    if (lstrcmpiA(type, "ComboBox") == 0) {
        box = FindWindowExA(box, nullptr, "Edit", nullptr);
    }
    return box && SendMessageA(box, EM_GETMODIFY, 0, 0) != 0;
}

void ConvoPage::SetBoxText(int id, const char* text) {
    // A refresh caused by the filter must not wipe out a path that is half typed. A refresh after
    // the user's own action writes the text regardless.
    if (following_ && UserEdited(id)) {
        return;
    }
    SetDlgItemTextA(m_hwnd, id, text);
}

HRESULT ConvoPage::OnDisconnect() {
    if (!control_) {
        return E_UNEXPECTED;
    }
    if (m_hwnd) {
        // The window is withdrawn before the reference goes, since control_ can't be used after
        // Release.
        control_->SetNotifyWindow(m_hwnd, 0);
    }
    control_->Release();
    control_ = nullptr;
    filter_ = nullptr;
    return S_OK;
}

// An id of 0 means every control, and the notification command is treated the same way. Only a
// full refresh outside FollowFilter takes a new shown_; after a refresh for one control the record
// still differs, so the next FollowFilter updates the rest of the page.
void ConvoPage::RefreshControls(int id) {
    if (!control_ || !m_hwnd) {
        return;
    }
    if (id == kConvoNotifyCommand) {
        id = 0;
    }
    if (id == 0 && !following_) {
        control_->GetParams(&shown_);
    }
    Refresh(id);
}

INT_PTR ConvoPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // The page's own handler comes after the shared set-up, when the controls are already
        // filled.
        OnPageMessage(message, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        // The reverse order of WM_INITDIALOG: the page's own handler runs while m_hwnd is still
        // set, because OnDestroy clears it.
        OnPageMessage(message, wParam, lParam);
        OnDestroy();
        return FALSE;
    case WM_TIMER:
        if (wParam == kStatusTimerId) {
            OnStatusTimer();
            return TRUE;
        }
        break;
    case WM_CONTEXTMENU:
        OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_HELP:
        OnHelp(reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_VSCROLL: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // Other scroll bars, and these two IDs on a page without the impulse selector, go to
        // OnPageMessage.
        if (kind_.impulseSelector && (id == IDC_DRY_FADER || id == IDC_WET_FADER)) {
            OnFaderScroll(wParam, reinterpret_cast<HWND>(lParam));
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        if (kind_.impulseSelector && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_STATUS) {
            return OnStatusColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        }
        return FALSE;
    default:
        break;
    }
    (void)window;
    return OnPageMessage(message, wParam, lParam) ? TRUE : FALSE;
}

void ConvoPage::OnInitDialog() {
    if (control_) {
        control_->SetNotifyWindow(m_hwnd, kConvoNotifyCommand);
    }
    if (kind_.impulseSelector) {
        LoadMruList(kImpulseMruSection, GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO));
    } else {
        LoadMruList(kTestFileMruSection, GetDlgItem(m_hwnd, IDC_TEST_FILE_COMBO));
    }
    InitControls();
    RefreshControls(0);
    // Only the page with the impulse selector has the timer, so the others depend on notifications
    // and OnShow to follow the filter.
    if (kind_.impulseSelector) {
        statusTimer_ = SetTimer(m_hwnd, kStatusTimerId, kStatusTimerMs, nullptr);
    }
}

void ConvoPage::OnDestroy() {
    if (control_) {
        control_->SetNotifyWindow(m_hwnd, 0);
    }
    if (statusTimer_) {
        KillTimer(m_hwnd, kStatusTimerId);
        statusTimer_ = 0;
    }
    // If the window goes during a busy status, no later ShowStatus would put the cursor back.
    if (waitCursorUp_) {
        SetCursor(savedCursor_);
        waitCursorUp_ = false;
    }
    char path[MAX_PATH];
    if (ExistingHelpFile(path)) {
        WinHelpA(m_hwnd, path, HELP_QUIT, 0);
    }
    // Forgets the status, so that a new window of the same page doesn't take it as already shown.
    lastStatus_ = 0;
    statusNote_ = false;
    // Last, because the calls above still need the window.
    m_hwnd = nullptr;
}

void ConvoPage::OnCommand(int id, int code) {
    if (id >= kFirstPresetCommand && id <= kLastPresetCommand) {
        // Command 40500 becomes preset 1. The id is then set to 0, because a preset can change
        // every control.
        ApplyPreset(id - (kFirstPresetCommand - 1));
        id = 0;
    } else if (id == kHelpContentsCommand) {
        char path[MAX_PATH];
        if (ExistingHelpFile(path)) {
            WinHelpA(m_hwnd, path, HELP_FINDER, 0);
        }
    } else if (id == kAboutCommand) {
        ShowAbout();
    } else if (id == kConvoNotifyCommand) {
        // A new status: the status line. A pin's new format or a whole record
        // loaded: everything; a single change: what differs from the record
        // shown.
        if ((static_cast<uint32_t>(code) & ~kNotifyStatusMask) == kNotifyCodeStatus) {
            if (kind_.impulseSelector) {
                ShowStatus(static_cast<int32_t>(static_cast<uint32_t>(code) & kNotifyStatusMask));
            }
        } else {
            FollowFilter(static_cast<uint32_t>(code) != kNotifyCodeParams);
        }
        return;
    } else {
        // Both handlers return whether a refresh is still needed; false means that nothing changed
        // or that the handler has done it already.
        const bool refresh = kind_.impulseSelector && (id == IDC_BROWSE_IMPULSE || id == IDC_IMPULSE_COMBO)
                                 ? OnImpulseCommand(id, code)
                                 : OnPageCommand(id, code);
        if (!refresh) {
            return;
        }
    }
    RefreshControls(id);
}

void ConvoPage::OnStatusTimer() {
    // Also catches changes whose notification never came (the filter's
    // notify table holds six windows).
    FollowFilter(false);
    int32_t status = 0;
    if (control_ && SUCCEEDED(control_->GetStatus(&status))) {
        ShowStatus(status);
    }
}

// The text is chosen when the status changes, so that an impulse named
// while the filter still reports the last one is not judged by it.
void ConvoPage::ShowStatus(int32_t status) {
    if (status == lastStatus_) {
        return;
    }
    statusNote_ = false;
    char text[64] = "";
    const int textId = StatusTextId(status, impulsePath_);
    if (textId) {
        LoadText(textId, text, sizeof text);
    }
    if (IsBusyStatus(status)) {
        // The old cursor is saved only on entering the busy states. Going from initializing to
        // loading to processing saves it once and restores it once; saving it again would store
        // the wait cursor itself.
        if (!waitCursorUp_) {
            savedCursor_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            waitCursorUp_ = true;
        }
    } else if (waitCursorUp_) {
        SetCursor(savedCursor_);
        waitCursorUp_ = false;
    }
    // The text colour follows the status: record it before the text repaints.
    lastStatus_ = status;
    SetDlgItemTextA(m_hwnd, IDC_STATUS, text);
}

// Puts a passing message in the status line. lastStatus_ is left alone, so the note stays until
// the filter reports a different status and keeps the colour of the current one.
void ConvoPage::ShowStatusNote(int textId) {
    char text[64] = "";
    LoadText(textId, text, sizeof text);
    SetDlgItemTextA(m_hwnd, IDC_STATUS, text);
    statusNote_ = true;
}

bool ConvoPage::PathTooLong(int id, int code) {
    const HWND box = GetDlgItem(m_hwnd, id);
    LRESULT length = 0;
    // At CBN_SELCHANGE the edit part may still hold the old text, so the chosen list item is
    // measured instead.
    if (code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageA(box, CB_GETCURSEL, 0, 0);
        length = item == CB_ERR ? 0 : SendMessageA(box, CB_GETLBTEXTLEN, item, 0);
    } else {
        length = GetWindowTextLengthA(box);
    }
    // MAX_PATH includes the terminating zero: 259 characters pass and 260 don't.
    if (length < MAX_PATH) {
        return false;
    }
    ShowStatusNote(IDS_STATUS_PATH_TOO_LONG);
    return true;
}

void ConvoPage::OnContextMenu(int x, int y) {
    if (x < 0 || y < 0) {
        RECT frame;
        GetWindowRect(m_hwnd, &frame);
        x = (frame.left + frame.right) / 2;
        y = frame.top + (frame.bottom - frame.top) / 4;
    }
    const HMENU menu = CreatePopupMenu();
    const HMENU presets = CreatePopupMenu();
    // Both menus are needed; when only one was created it is destroyed, as nothing owns it yet.
    if (!menu || !presets) {
        if (menu) {
            DestroyMenu(menu);
        }
        if (presets) {
            DestroyMenu(presets);
        }
        return;
    }
    IConvoPresets* source = nullptr;
    if (filter_ && SUCCEEDED(filter_->QueryInterface(IID_IConvoPresets, reinterpret_cast<void**>(&source))) && source) {
        int32_t count = 0;
        source->GetPresetCount(&count);
        // Preset 0 is not offered, and the list stops at the 500 commands reserved for it. A count
        // of 12 lists presets 1 to 11 as commands 40500 to 40510.
        const int32_t listed = count - 1 < kLastPresetCommand - kFirstPresetCommand + 1
                                   ? count - 1
                                   : kLastPresetCommand - kFirstPresetCommand + 1;
        for (int32_t index = 1; index <= listed; ++index) {
            WCHAR name[260];
            if (FAILED(source->GetPresetName(index, name, 260))) {
                // A preset without a readable name is left out, while the others keep the command
                // that belongs to their index.
                continue;
            }
            char ansi[260];
            if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr) > 0) {
                AppendMenuA(presets, MF_STRING, static_cast<UINT_PTR>(kFirstPresetCommand - 1 + index), ansi);
            }
        }
        source->Release();
    }
    char text[64];
    LoadText(IDS_MENU_PRESETS, text, sizeof text);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(presets), text);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    LoadText(IDS_MENU_HELP, text, sizeof text);
    AppendMenuA(menu, MF_STRING, kHelpContentsCommand, text);
    LoadText(IDS_MENU_ABOUT, text, sizeof text);
    AppendMenuA(menu, MF_STRING, kAboutCommand, text);
    // The choice comes back to this window as a WM_COMMAND and is handled in OnCommand.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, m_hwnd, nullptr);
    // The submenu goes with its menu.
    DestroyMenu(menu);
}

void ConvoPage::OnHelp(const HELPINFO* info) {
    char path[MAX_PATH];
    if (!info || !ExistingHelpFile(path)) {
        return;
    }
    if (info->iContextType == HELPINFO_WINDOW) {
        // The table holds pairs of control ID and topic, ending with a zero ID. The loop only
        // checks that the control is listed; WinHelp gets the whole table and looks up the topic
        // itself. An unlisted control falls through to the page's topic.
        for (const DWORD* pair = kConvoHelpContexts; pair[0] != 0; pair += 2) {
            if (static_cast<int>(pair[0]) == info->iCtrlId) {
                WinHelpA(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP,
                         reinterpret_cast<ULONG_PTR>(kConvoHelpContexts));
                return;
            }
        }
    }
    WinHelpA(m_hwnd, path, HELP_CONTEXT, kConvoHelpPageContext);
}

void ConvoPage::ShowAbout() {
    DialogBoxParamA(ModuleState::Instance(), MAKEINTRESOURCEA(IDD_ABOUT), m_hwnd, AboutProc, 0);
}

// Leaves the controls as they are; OnCommand refreshes them afterwards.
void ConvoPage::ApplyPreset(int index) {
    IConvoPresets* presets = nullptr;
    if (filter_ && SUCCEEDED(filter_->QueryInterface(IID_IConvoPresets, reinterpret_cast<void**>(&presets))) &&
        presets) {
        presets->ApplyPreset(index);
        presets->Release();
    }
}

INT_PTR ConvoPage::OnStatusColor(HDC dc, HWND) {
    COLORREF text = kind_.statusInWindowText ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0);
    // Uses lastStatus_, which is why ShowStatus records it before it sets the text.
    if (lastStatus_ == StatusProcessing) {
        text = CtlLib_GetColor(kProcessingColor);
    } else if (lastStatus_ == StatusImpulseNotFound) {
        text = CtlLib_GetColor(kNotFoundColor);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // A dialog procedure returns the brush directly for this message. It matches the background
    // colour set above, so the text shows no box around it.
    return reinterpret_cast<INT_PTR>(CtlLib_GetBrush(COLOR_BTNFACE));
}

// Sets the box and also impulsePath_, which ShowStatus uses to choose its text. For an impulse
// inside a preset the box shows a fixed wording while impulsePath_ gets the path of the packaged
// file. On failure the path is emptied, so that the status isn't judged by an old one. control_
// must be set.
void ConvoPage::RefreshImpulseCombo() {
    int32_t packaged = 0;
    control_->GetImpulsePackaged(&packaged);
    impulsePath_[0] = '\0';
    if (packaged) {
        char text[128];
        LoadText(IDS_IMPULSE_IN_PRESET, text, sizeof text);
        SetBoxText(IDC_IMPULSE_COMBO, text);
        IConvoPackaging* packaging = nullptr;
        if (filter_ && SUCCEEDED(filter_->QueryInterface(IID_IConvoPackaging, reinterpret_cast<void**>(&packaging))) &&
            packaging) {
            if (FAILED(packaging->GetPackagedImpulsePath(impulsePath_))) {
                impulsePath_[0] = '\0';
            }
            packaging->Release();
        }
        return;
    }
    if (FAILED(control_->GetImpulseFile(impulsePath_))) {
        impulsePath_[0] = '\0';
    }
    SetBoxText(IDC_IMPULSE_COMBO, impulsePath_);
}

// Returns true when the caller should refresh. Browsing refreshes the page itself and so returns
// false, even after a file was chosen.
bool ConvoPage::OnImpulseCommand(int id, int code) {
    if (!control_) {
        return false;
    }
    if (id == IDC_BROWSE_IMPULSE) {
        char path[MAX_PATH] = "";
        if (PromptForFile(false, IDS_OPEN_IMPULSE_TITLE, IDS_IMPULSE_FILTER, "*.wvi;*.wav", "ImpulseLastDir", path)) {
            control_->SetImpulseFile(path);
            control_->SetImpulsePackaged(0);
            AddToMruList(GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO), kImpulseMruSection, path, MruKind::File);
        }
        RefreshControls(0);
        return false;
    }
    const HWND combo = GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO);
    char text[MAX_PATH] = "";
    // The tests run in this order on purpose: leaving an unedited box does nothing, a path that is
    // too long gets its note before the text is read, and notifications other than a selection or
    // a loss of focus end in ComboChoiceText. An empty box keeps the present impulse.
    if ((code == CBN_KILLFOCUS && !UserEdited(IDC_IMPULSE_COMBO)) ||
        ((code == CBN_KILLFOCUS || code == CBN_SELCHANGE) && PathTooLong(IDC_IMPULSE_COMBO, code)) ||
        !ComboChoiceText(combo, code, text) || text[0] == '\0') {
        return false;
    }
    int32_t packaged = 0;
    control_->GetImpulsePackaged(&packaged);
    char packagedText[128];
    LoadText(IDS_IMPULSE_IN_PRESET, packagedText, sizeof packagedText);
    // The wording for a packaged impulse is not a file name; without this test it would be sent to
    // the filter as a path.
    if (packaged && std::strcmp(text, packagedText) == 0) {
        return false;
    }
    control_->SetImpulseFile(text);
    control_->SetImpulsePackaged(0);
    // A selected entry came from the list already, so only typed paths are added.
    if (code == CBN_KILLFOCUS) {
        AddToMruList(combo, kImpulseMruSection, text, MruKind::File);
    }
    OnImpulseChanged();
    return true;
}

void ConvoPage::OnFaderScroll(WPARAM wParam, HWND fader) {
    if (!control_) {
        return;
    }
    // The level is sent on at each scroll message, so the sound follows the fader while it is
    // being dragged.
    const int32_t level = CtlFader_HandleScroll(WM_VSCROLL, LOWORD(wParam), fader, 1, kFaderPageStep);
    const int id = GetDlgCtrlID(fader);
    if (id == IDC_DRY_FADER) {
        control_->SetDryLevel(level);
    } else {
        control_->SetWetLevel(level);
    }
    RefreshControls(id);
}

void ConvoPage::SetRanges(const PageRange* ranges, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const HWND control = GetDlgItem(m_hwnd, ranges[i].id);
        SendMessageA(control, RCM_SETMIN, 0, ranges[i].minimum);
        SendMessageA(control, RCM_SETMAX, 0, ranges[i].maximum);
    }
}

void ConvoPage::SetRangePosition(int id, int32_t position) {
    const HWND control = GetDlgItem(m_hwnd, id);
    // The control with the mouse capture is the one the user is dragging; moving it from here
    // would pull it out of their hand.
    if (following_ && GetCapture() == control) {
        return;
    }
    SendMessageA(control, RCM_SETPOS, 1, position);
}

bool ConvoPage::PromptForFile(bool save, int titleId, int descriptionId, const char* pattern, const char* lastDirKey,
                              char* path) {
    char title[64];
    char description[64];
    LoadText(titleId, title, sizeof title);
    LoadText(descriptionId, description, sizeof description);
    // The dialog's filter: description and pattern, each ending with a zero,
    // and one more zero at the end.
    char filter[160];
    // A description of 5 characters takes 6 bytes and the pattern *.wav another 6, so the last
    // zero goes to index 12. The pattern must fit in the space left: after a description of 63
    // characters that is 94 characters.
    const int descriptionLength = std::snprintf(filter, sizeof filter, "%s", description) + 1;
    const int patternLength =
        std::snprintf(filter + descriptionLength, sizeof filter - descriptionLength - 1, "%s", pattern) + 1;
    filter[descriptionLength + patternLength] = '\0';
    path[0] = '\0';
    const int result = save ? PromptSaveFile(m_hwnd, path, title, filter, lastDirKey, nullptr)
                            : PromptOpenFile(m_hwnd, path, title, filter, lastDirKey, nullptr);
    // Cancelling gives no note; only a path too long for the buffer does. In both cases the result
    // is false and the caller must not use path.
    if (result == FNERR_BUFFERTOOSMALL) {
        ShowStatusNote(IDS_STATUS_PATH_TOO_LONG);
    }
    return result == 0;
}

// For a single fader only the texts are rewritten, since the user has just moved the fader itself;
// its position is set only in a full refresh.
void ConvoPage::RefreshFaders(int id) {
    if (id != 0 && id != IDC_DRY_FADER && id != IDC_WET_FADER) {
        return;
    }
    int32_t dry = 0;
    int32_t wet = 0;
    control_->GetDryLevel(&dry);
    control_->GetWetLevel(&wet);
    if (id == 0) {
        SetRangePosition(IDC_DRY_FADER, dry);
        SetRangePosition(IDC_WET_FADER, wet);
    }
    SetDecibelText(IDC_DRY_TEXT, dry, kFaderFloor);
    SetDecibelText(IDC_WET_TEXT, wet, kFaderFloor);
}

void ConvoPage::SetDecibelText(int textId, int32_t tenths, int32_t floor) {
    char off[16];
    char text[kPageTextBytes];
    LoadText(IDS_DB_OFF, off, sizeof off);
    FormatDecibels(tenths, floor, off, text);
    SetDlgItemTextA(m_hwnd, textId, text);
}

// out must hold MAX_PATH characters. It is empty when the result is false, which is also the
// answer for other notification codes.
bool ComboChoiceText(HWND combo, int code, char* out) {
    out[0] = '\0';
    if (code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        // CB_GETLBTEXT takes no buffer size, so the length has to be checked before the copy.
        if (item == CB_ERR || SendMessageA(combo, CB_GETLBTEXTLEN, item, 0) >= MAX_PATH) {
            return false;
        }
        SendMessageA(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(out));
        return true;
    }
    if (code == CBN_KILLFOCUS) {
        GetWindowTextA(combo, out, MAX_PATH);
        return true;
    }
    return false;
}
