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

constexpr UINT_PTR StatusTimerId = 1000;
constexpr UINT StatusTimerMs = 500;
constexpr int FirstPresetCommand = 40500;
constexpr int LastPresetCommand = 40999;
constexpr int HelpContentsCommand = 41000;
constexpr int AboutCommand = 41001;

constexpr int32_t FaderFloor = LevelOff;
constexpr int32_t FaderPageStep = 30;
// Placement of the About box: over its owner, a third of the way down.
constexpr UINT CenterOverOwner = 0x8001;
// Library colours of the status text.
constexpr int ProcessingColor = 134;
constexpr int NotFoundColor = 136;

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
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return IDS_STATUS_NOT_IMPULSE;
        }
    }
    return StatusTextId(status);
}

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
    return ModuleSiblingPath(ConvoHelpFile, path, MAX_PATH) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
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
        CtlLib_CenterWindow(window, GetParent(window), POINT{0, 0}, CenterOverOwner);
        ShowAboutPicture(window);
        char product[64];
        char line[128];
        char format[64];
        LoadText(IDS_PRODUCT_NAME, product, sizeof product);
        LoadText(IDS_ABOUT_PLUGIN_LINE, format, sizeof format);
        std::snprintf(line, sizeof line, format, product);
        SetDlgItemTextA(window, IDC_ABOUT_PLUGIN, line);
        LoadText(IDS_ABOUT_VERSION, line, sizeof line);
        SetDlgItemTextA(window, IDC_ABOUT_VERSION, line);
        LoadText(IDS_ABOUT_TITLE, line, sizeof line);
        const size_t length = std::strlen(line);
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
    if (length == 0 || length >= sizeof path) {
        return false;
    }
    char* cut = path + length;
    while (cut > path && cut[-1] != '\\' && cut[-1] != '/' && cut[-1] != ':') {
        --cut;
    }
    *cut = '\0';
    const int written = std::snprintf(out, capacity, "%s%s", path, name);
    return written > 0 && static_cast<size_t>(written) < capacity;
}

ConvoPage::ConvoPage(IUnknown* outer, const ConvoPageKind& kind)
    : CBasePropertyPage(outer, kind.dialogId, kind.titleId), m_kind(kind) {}

ConvoPage::~ConvoPage() {
    if (m_control) {
        m_control->Release();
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
    if (ModuleSiblingPath(ConvoHelpFile, path, sizeof path)) {
        MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH);
    }
    info->pszHelpFile = TaskMemText(widePath);
    if (!info->pszHelpFile) {
        CoTaskMemFree(info->pszTitle);
        info->pszTitle = nullptr;
        return E_OUTOFMEMORY;
    }
    info->dwHelpContext = ConvoHelpPageContext;
    return S_OK;
}

// The frame's Help button: the page's topic, when the help file is there.
// S_OK either way, so the frame does not try the missing file itself.
HRESULT STDMETHODCALLTYPE ConvoPage::Help(LPCOLESTR) {
    char path[MAX_PATH];
    if (m_hwnd && ExistingHelpFile(path)) {
        WinHelpA(m_hwnd, path, HELP_CONTEXT, ConvoHelpPageContext);
    }
    return S_OK;
}

HRESULT ConvoPage::OnConnect(IUnknown* filter) {
    if (!filter) {
        return E_POINTER;
    }
    if (m_control) {
        OnDisconnect();
    }
    m_filter = filter;
    IConvoControl* control = nullptr;
    if (FAILED(filter->QueryInterface(IID_IConvoControl, reinterpret_cast<void**>(&control))) || !control) {
        m_filter = nullptr;
        return E_NOINTERFACE;
    }
    m_control = control;
    if (m_hwnd) {
        m_control->SetNotifyWindow(m_hwnd, ConvoNotifyCommand);
        RefreshControls(0);
    }
    return S_OK;
}

void ConvoPage::OnShow() { FollowFilter(false); }

void ConvoPage::FollowFilter(bool always) {
    if (!m_control || !m_hwnd || m_following) {
        return;
    }
    ConvoParams now;
    if (FAILED(m_control->GetParams(&now)) || (!always && std::memcmp(&now, &m_shown, sizeof now) == 0)) {
        return;
    }
    m_impulseChanged = always || now.ImpulsePackaged != m_shown.ImpulsePackaged ||
                       std::strncmp(now.ImpulseFile, m_shown.ImpulseFile, sizeof now.ImpulseFile) != 0;
    // Taken before the refresh: a change made meanwhile shows at the next one.
    m_shown = now;
    m_following = true;
    Refresh(0);
    m_following = false;
}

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
    if (m_following && UserEdited(id)) {
        return;
    }
    SetDlgItemTextA(m_hwnd, id, text);
}

HRESULT ConvoPage::OnDisconnect() {
    if (!m_control) {
        return E_UNEXPECTED;
    }
    if (m_hwnd) {
        m_control->SetNotifyWindow(m_hwnd, 0);
    }
    m_control->Release();
    m_control = nullptr;
    m_filter = nullptr;
    return S_OK;
}

void ConvoPage::RefreshControls(int id) {
    if (!m_control || !m_hwnd) {
        return;
    }
    if (id == ConvoNotifyCommand) {
        id = 0;
    }
    if (id == 0 && !m_following) {
        m_control->GetParams(&m_shown);
    }
    Refresh(id);
}

INT_PTR ConvoPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        OnPageMessage(message, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        OnPageMessage(message, wParam, lParam);
        OnDestroy();
        return FALSE;
    case WM_TIMER:
        if (wParam == StatusTimerId) {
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
        if (m_kind.impulseSelector && (id == IDC_DRY_FADER || id == IDC_WET_FADER)) {
            OnFaderScroll(wParam, reinterpret_cast<HWND>(lParam));
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        if (m_kind.impulseSelector && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_STATUS) {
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
    if (m_control) {
        m_control->SetNotifyWindow(m_hwnd, ConvoNotifyCommand);
    }
    if (m_kind.impulseSelector) {
        LoadMruList(ImpulseMruSection, GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO));
    } else {
        LoadMruList(TestFileMruSection, GetDlgItem(m_hwnd, IDC_TEST_FILE_COMBO));
    }
    InitControls();
    RefreshControls(0);
    if (m_kind.impulseSelector) {
        m_statusTimer = SetTimer(m_hwnd, StatusTimerId, StatusTimerMs, nullptr);
    }
}

void ConvoPage::OnDestroy() {
    if (m_control) {
        m_control->SetNotifyWindow(m_hwnd, 0);
    }
    if (m_statusTimer) {
        KillTimer(m_hwnd, StatusTimerId);
        m_statusTimer = 0;
    }
    if (m_waitCursorUp) {
        SetCursor(m_savedCursor);
        m_waitCursorUp = false;
    }
    char path[MAX_PATH];
    if (ExistingHelpFile(path)) {
        WinHelpA(m_hwnd, path, HELP_QUIT, 0);
    }
    m_lastStatus = 0;
    m_statusNote = false;
    m_hwnd = nullptr;
}

void ConvoPage::OnCommand(int id, int code) {
    if (id >= FirstPresetCommand && id <= LastPresetCommand) {
        ApplyPreset(id - (FirstPresetCommand - 1));
        id = 0;
    } else if (id == HelpContentsCommand) {
        char path[MAX_PATH];
        if (ExistingHelpFile(path)) {
            WinHelpA(m_hwnd, path, HELP_FINDER, 0);
        }
    } else if (id == AboutCommand) {
        ShowAbout();
    } else if (id == ConvoNotifyCommand) {
        // A new status: the status line. A pin's new format or a whole record
        // loaded: everything; a single change: what differs from the record
        // shown.
        if ((static_cast<uint32_t>(code) & ~NotifyStatusMask) == NotifyCodeStatus) {
            if (m_kind.impulseSelector) {
                ShowStatus(static_cast<int32_t>(static_cast<uint32_t>(code) & NotifyStatusMask));
            }
        } else {
            FollowFilter(static_cast<uint32_t>(code) != NotifyCodeParams);
        }
        return;
    } else {
        const bool refresh = m_kind.impulseSelector && (id == IDC_BROWSE_IMPULSE || id == IDC_IMPULSE_COMBO)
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
    if (m_control && SUCCEEDED(m_control->GetStatus(&status))) {
        ShowStatus(status);
    }
}

// The text is chosen when the status changes, so that an impulse named
// while the filter still reports the last one is not judged by it.
void ConvoPage::ShowStatus(int32_t status) {
    if (status == m_lastStatus) {
        return;
    }
    m_statusNote = false;
    char text[64] = "";
    const int textId = StatusTextId(status, m_impulsePath);
    if (textId) {
        LoadText(textId, text, sizeof text);
    }
    if (IsBusyStatus(status)) {
        if (!m_waitCursorUp) {
            m_savedCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            m_waitCursorUp = true;
        }
    } else if (m_waitCursorUp) {
        SetCursor(m_savedCursor);
        m_waitCursorUp = false;
    }
    // The text colour follows the status: record it before the text repaints.
    m_lastStatus = status;
    SetDlgItemTextA(m_hwnd, IDC_STATUS, text);
}

void ConvoPage::ShowStatusNote(int textId) {
    char text[64] = "";
    LoadText(textId, text, sizeof text);
    SetDlgItemTextA(m_hwnd, IDC_STATUS, text);
    m_statusNote = true;
}

bool ConvoPage::PathTooLong(int id, int code) {
    const HWND box = GetDlgItem(m_hwnd, id);
    LRESULT length = 0;
    if (code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageA(box, CB_GETCURSEL, 0, 0);
        length = item == CB_ERR ? 0 : SendMessageA(box, CB_GETLBTEXTLEN, item, 0);
    } else {
        length = GetWindowTextLengthA(box);
    }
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
    if (m_filter && SUCCEEDED(m_filter->QueryInterface(IID_IConvoPresets, reinterpret_cast<void**>(&source))) &&
        source) {
        int32_t count = 0;
        source->GetPresetCount(&count);
        const int32_t listed = count - 1 < LastPresetCommand - FirstPresetCommand + 1
                                   ? count - 1
                                   : LastPresetCommand - FirstPresetCommand + 1;
        for (int32_t index = 1; index <= listed; ++index) {
            WCHAR name[260];
            if (FAILED(source->GetPresetName(index, name, 260))) {
                continue;
            }
            char ansi[260];
            if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr) > 0) {
                AppendMenuA(presets, MF_STRING, static_cast<UINT_PTR>(FirstPresetCommand - 1 + index), ansi);
            }
        }
        source->Release();
    }
    char text[64];
    LoadText(IDS_MENU_PRESETS, text, sizeof text);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(presets), text);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    LoadText(IDS_MENU_HELP, text, sizeof text);
    AppendMenuA(menu, MF_STRING, HelpContentsCommand, text);
    LoadText(IDS_MENU_ABOUT, text, sizeof text);
    AppendMenuA(menu, MF_STRING, AboutCommand, text);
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
        for (const DWORD* pair = ConvoHelpContexts; pair[0] != 0; pair += 2) {
            if (static_cast<int>(pair[0]) == info->iCtrlId) {
                WinHelpA(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP,
                         reinterpret_cast<ULONG_PTR>(ConvoHelpContexts));
                return;
            }
        }
    }
    WinHelpA(m_hwnd, path, HELP_CONTEXT, ConvoHelpPageContext);
}

void ConvoPage::ShowAbout() {
    DialogBoxParamA(ModuleState::Instance(), MAKEINTRESOURCEA(IDD_ABOUT), m_hwnd, AboutProc, 0);
}

void ConvoPage::ApplyPreset(int index) {
    IConvoPresets* presets = nullptr;
    if (m_filter && SUCCEEDED(m_filter->QueryInterface(IID_IConvoPresets, reinterpret_cast<void**>(&presets))) &&
        presets) {
        presets->ApplyPreset(index);
        presets->Release();
    }
}

INT_PTR ConvoPage::OnStatusColor(HDC dc, HWND) {
    COLORREF text = m_kind.statusInWindowText ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0);
    if (m_lastStatus == StatusProcessing) {
        text = CtlLib_GetColor(ProcessingColor);
    } else if (m_lastStatus == StatusImpulseNotFound) {
        text = CtlLib_GetColor(NotFoundColor);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(CtlLib_GetBrush(COLOR_BTNFACE));
}

void ConvoPage::RefreshImpulseCombo() {
    int32_t packaged = 0;
    m_control->GetImpulsePackaged(&packaged);
    m_impulsePath[0] = '\0';
    if (packaged) {
        char text[128];
        LoadText(IDS_IMPULSE_IN_PRESET, text, sizeof text);
        SetBoxText(IDC_IMPULSE_COMBO, text);
        IConvoPackaging* packaging = nullptr;
        if (m_filter &&
            SUCCEEDED(m_filter->QueryInterface(IID_IConvoPackaging, reinterpret_cast<void**>(&packaging))) &&
            packaging) {
            if (FAILED(packaging->GetPackagedImpulsePath(m_impulsePath))) {
                m_impulsePath[0] = '\0';
            }
            packaging->Release();
        }
        return;
    }
    if (FAILED(m_control->GetImpulseFile(m_impulsePath))) {
        m_impulsePath[0] = '\0';
    }
    SetBoxText(IDC_IMPULSE_COMBO, m_impulsePath);
}

bool ConvoPage::OnImpulseCommand(int id, int code) {
    if (!m_control) {
        return false;
    }
    if (id == IDC_BROWSE_IMPULSE) {
        char path[MAX_PATH] = "";
        if (PromptForFile(false, IDS_OPEN_IMPULSE_TITLE, IDS_IMPULSE_FILTER, "*.wvi;*.wav", "ImpulseLastDir", path)) {
            m_control->SetImpulseFile(path);
            m_control->SetImpulsePackaged(0);
            AddToMruList(GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO), ImpulseMruSection, path, MruKind::File);
        }
        RefreshControls(0);
        return false;
    }
    const HWND combo = GetDlgItem(m_hwnd, IDC_IMPULSE_COMBO);
    char text[MAX_PATH] = "";
    if ((code == CBN_KILLFOCUS && !UserEdited(IDC_IMPULSE_COMBO)) ||
        ((code == CBN_KILLFOCUS || code == CBN_SELCHANGE) && PathTooLong(IDC_IMPULSE_COMBO, code)) ||
        !ComboChoiceText(combo, code, text) || text[0] == '\0') {
        return false;
    }
    int32_t packaged = 0;
    m_control->GetImpulsePackaged(&packaged);
    char packagedText[128];
    LoadText(IDS_IMPULSE_IN_PRESET, packagedText, sizeof packagedText);
    if (packaged && std::strcmp(text, packagedText) == 0) {
        return false;
    }
    m_control->SetImpulseFile(text);
    m_control->SetImpulsePackaged(0);
    if (code == CBN_KILLFOCUS) {
        AddToMruList(combo, ImpulseMruSection, text, MruKind::File);
    }
    OnImpulseChanged();
    return true;
}

void ConvoPage::OnFaderScroll(WPARAM wParam, HWND fader) {
    if (!m_control) {
        return;
    }
    const int32_t level = CtlFader_HandleScroll(WM_VSCROLL, LOWORD(wParam), fader, 1, FaderPageStep);
    const int id = GetDlgCtrlID(fader);
    if (id == IDC_DRY_FADER) {
        m_control->SetDryLevel(level);
    } else {
        m_control->SetWetLevel(level);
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
    if (m_following && GetCapture() == control) {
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
    const int descriptionLength = std::snprintf(filter, sizeof filter, "%s", description) + 1;
    const int patternLength =
        std::snprintf(filter + descriptionLength, sizeof filter - descriptionLength - 1, "%s", pattern) + 1;
    filter[descriptionLength + patternLength] = '\0';
    path[0] = '\0';
    const int result = save ? PromptSaveFile(m_hwnd, path, title, filter, lastDirKey, nullptr)
                            : PromptOpenFile(m_hwnd, path, title, filter, lastDirKey, nullptr);
    if (result == FNERR_BUFFERTOOSMALL) {
        ShowStatusNote(IDS_STATUS_PATH_TOO_LONG);
    }
    return result == 0;
}

void ConvoPage::RefreshFaders(int id) {
    if (id != 0 && id != IDC_DRY_FADER && id != IDC_WET_FADER) {
        return;
    }
    int32_t dry = 0;
    int32_t wet = 0;
    m_control->GetDryLevel(&dry);
    m_control->GetWetLevel(&wet);
    if (id == 0) {
        SetRangePosition(IDC_DRY_FADER, dry);
        SetRangePosition(IDC_WET_FADER, wet);
    }
    SetDecibelText(IDC_DRY_TEXT, dry, FaderFloor);
    SetDecibelText(IDC_WET_TEXT, wet, FaderFloor);
}

void ConvoPage::SetDecibelText(int textId, int32_t tenths, int32_t floor) {
    char off[16];
    char text[PageTextBytes];
    LoadText(IDS_DB_OFF, off, sizeof off);
    FormatDecibels(tenths, floor, off, text);
    SetDlgItemTextA(m_hwnd, textId, text);
}

bool ComboChoiceText(HWND combo, int code, char* out) {
    out[0] = '\0';
    if (code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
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
