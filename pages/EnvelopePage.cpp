/*
 * Shows the impulse's decay envelope in an editor control over a graph of the impulse, and writes
 * each edit straight to the filter. Refreshing flows from filter to page: RefreshImpulseCombo
 * settles the impulse path, then the summary, axis and graph are built from it. Editing flows back
 * through the editor's ENVN messages, which read the points or the limit line and pass them to
 * control_. The axis rate and frame count found by the last impulse step are kept in members,
 * since the hover and limit handlers need them to turn editor positions into time.
 */
#include "pages/EnvelopePage.h"

#include "baseclasses/ModuleState.h"
#include "choosers/ImpulseGraph.h"
#include "controls/CtlLib.h"
#include "controls/EnvelopeMessages.h"
#include "filter/PackagedImpulseControl.h"
#include "pages/ImpulseAxis.h"
#include "pages/ImpulseSummary.h"
#include "pages/PageText.h"
#include "resources/PageResources.h"
#include "soundfile/ImpulseFile.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

const ConvoPageKind kEnvelopeKind = {IDD_ENVELOPE_PAGE, IDS_TITLE_ENVELOPE, true, false};

const PageRange kRanges[] = {
    {IDC_DRY_FADER, kLevelRange.Min, kLevelRange.Max},
    {IDC_WET_FADER, kLevelRange.Min, kLevelRange.Max},
};

constexpr UINT_PTR kHoverTimerId = 1001;
constexpr UINT kHoverTimerMs = 750;
// The axis of an impulse that cannot be read: 5 seconds at 44.1 kHz.
constexpr uint32_t kDefaultAxisRate = 44100;
constexpr uint32_t kDefaultAxisFrames = 220500;
// Larger impulses get no graph: drawing it would hold up the page.
constexpr uint32_t kGraphDataLimit = 1999999;
constexpr int kBackdropBrush = 104;
constexpr int kGraphPen = 100;

// The wait cursor for the length of a slow step.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    // Copying is barred because each copy would restore the saved cursor again, possibly after
    // another cursor had been set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// The impulse drawn over the editor's background, the size of its client
// area, or, without a path, the note `noteId` saying why there is no graph;
// null when no bitmap can be made.
HBITMAP MakeBackdrop(HWND editor, const char* path, int noteId = 0) {
    // Works in a memory DC and needs the editor's window only for its size, its screen DC and its
    // parent's font.
    RECT client;
    GetClientRect(editor, &client);
    const HDC screen = GetDC(editor);
    if (!screen) {
        return nullptr;
    }
    const HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield a
    // monochrome one here.
    const HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
    if (bitmap) {
        const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
        FillRect(dc, &client, CtlLib_GetBrush(kBackdropBrush));
        const HGDIOBJ previousPen = SelectObject(dc, CtlLib_GetPen(kGraphPen));
        // A null path counts as Neither, which leads to the note; a path of unknown kind without a
        // note leaves just the plain background.
        const ImpulseFileKind kind = path ? GetImpulseFileKind(path) : ImpulseFileKind::Neither;
        if (kind != ImpulseFileKind::Neither) {
            DrawImpulseGraph(dc, path, kind == ImpulseFileKind::ImpulseFile, client);
        } else if (noteId != 0) {
            char note[96] = "";
            LoadStringA(ModuleState::Instance(), static_cast<UINT>(noteId), note, sizeof note);
            const HGDIOBJ previousFont =
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(editor), WM_GETFONT, 0, 0)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextA(dc, note, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, previousFont);
        }
        // The old objects go back before the DC is deleted, so the returned bitmap is no longer
        // selected anywhere and the caller can use it.
        SelectObject(dc, previousPen);
        SelectObject(dc, previousBitmap);
    }
    if (dc) {
        DeleteDC(dc);
    }
    ReleaseDC(editor, screen);
    return bitmap;
}

}  // namespace

// Writes hr on failure alone, so on success the caller's initial value stands.
CUnknown* EnvelopePage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    EnvelopePage* page = new (std::nothrow) EnvelopePage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

EnvelopePage::EnvelopePage(IUnknown* outer) : ConvoPage(outer, kEnvelopeKind) {}

void EnvelopePage::InitControls() { SetRanges(kRanges, sizeof kRanges / sizeof kRanges[0]); }

// The combo box comes first because it brings ImpulsePath up to date, and both the summary and the
// editor's graph read that path.
void EnvelopePage::Refresh(int id) {
    if (id == 0 || id == IDC_IMPULSE_COMBO) {
        RefreshImpulseCombo();
        if (id == 0 && ImpulseStepDue()) {
            ShowImpulseSummary(m_hwnd, ImpulsePath());
        }
    }
    if (id == 0 || id == IDC_ENVELOPE_EDITOR) {
        RefreshEditor();
    }
    RefreshFaders(id);
}

void EnvelopePage::RefreshEditor() {
    const HWND editor = GetDlgItem(m_hwnd, IDC_ENVELOPE_EDITOR);
    // Following a change of something else, the axis and the graph stay.
    const bool impulseDue = ImpulseStepDue();
    ImpulseInfo info;
    // When no impulse step is due the file is not read and info stays unfilled, so later uses of
    // info must stay behind impulseDue and readable. A sample rate of 0 counts as unreadable, as
    // no length in time can come from it.
    const bool readable = impulseDue && GetImpulseInfo(ImpulsePath(), &info) != 0 && info.SampleRate != 0;
    if (impulseDue) {
        axisRate_ = readable ? info.SampleRate : kDefaultAxisRate;
        axisFrames_ = readable ? ImpulseFrames(info) : kDefaultAxisFrames;
    }
    const int32_t length = LengthHundredths(axisFrames_, axisRate_);
    char text[kPageTextBytes];
    FormatHundredths(length, text);
    SetDlgItemTextA(m_hwnd, IDC_AXIS_END_TEXT, text);

    int32_t applyEnvelope = 0;
    control_->GetApplyEnvelope(&applyEnvelope);
    CheckDlgButton(m_hwnd, IDC_APPLY_ENVELOPE, applyEnvelope ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(editor, applyEnvelope != 0);

    // The editor's scale is fixed at levels 0 to 100 and times 0 to 1000 whatever the impulse's
    // length. Points pass through unconverted, so they keep their relative place when the length
    // changes; only the limit line and the hover text are converted.
    SendMessageA(editor, ENVM_SETLEVELMIN, 0, 0);
    SendMessageA(editor, ENVM_SETLEVELMAX, 0, 100);
    SendMessageA(editor, ENVM_SETTIMEMIN, 0, 0);
    SendMessageA(editor, ENVM_SETTIMEMAX, 0, 1000);
    SendMessageA(editor, ENVM_SETCAPACITY, 0, kMaxEnvelopePoints);
    SendMessageA(editor, ENVM_SETLIMITMODE, 1, 0);
    // The page's own window is the target for all three, which brings the notifications to
    // OnPageMessage.
    SendMessageA(editor, ENVM_SETHOVERTARGET, 0, reinterpret_cast<LPARAM>(m_hwnd));
    SendMessageA(editor, ENVM_SETLIMITTARGET, 0, reinterpret_cast<LPARAM>(m_hwnd));
    SendMessageA(editor, ENVM_SETCHANGETARGET, 1, reinterpret_cast<LPARAM>(m_hwnd));

    // A curve or line the user is dragging is theirs until they let go.
    if (!Following() || GetCapture() != editor) {
        int32_t decayLimit = 0;
        control_->GetDecayLimit(&decayLimit);
        SendMessageA(editor, ENVM_SETLIMIT, 0, LimitLineTime(decayLimit, length));

        int32_t count = 0;
        control_->GetEnvelopePointCount(&count);
        // Keeps the count within the array and at no less than two points: a reported 0 becomes 2,
        // and entries the filter does not fill stay zero.
        count = std::clamp(count, 2, kMaxEnvelopePoints);
        EnvelopePoint points[kMaxEnvelopePoints] = {};
        control_->GetEnvelopePoints(points, count);
        SendMessageA(editor, ENVM_SETPOINTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(points));
    }
    if (!impulseDue) {
        return;
    }

    HBITMAP backdrop = nullptr;
    // An unreadable impulse must be tested first, as its DataBytes means nothing. At 1999999 bytes
    // the graph is still drawn; at 2000000 the note replaces it.
    if (!readable || info.DataBytes <= kGraphDataLimit) {
        WaitCursor wait;
        backdrop = MakeBackdrop(editor, ImpulsePath());
    } else {
        backdrop = MakeBackdrop(editor, nullptr, IDS_GRAPH_TOO_LONG);
    }
    SendMessageA(editor, ENVM_SETBACKDROP, 0, reinterpret_cast<LPARAM>(backdrop));
}

// Replaces the filter's whole point set with the editor's. Callers check control_ first.
void EnvelopePage::TakeEditorPoints() {
    EnvelopePoint points[kMaxEnvelopePoints] = {};
    const LRESULT count = SendDlgItemMessageA(m_hwnd, IDC_ENVELOPE_EDITOR, ENVM_GETPOINTS, kMaxEnvelopePoints,
                                              reinterpret_cast<LPARAM>(points));
    control_->SetEnvelopePoints(points, static_cast<int32_t>(count));
}

bool EnvelopePage::OnPageCommand(int id, int) {
    if (!control_) {
        return false;
    }
    switch (id) {
    case IDC_APPLY_ENVELOPE: {
        const bool on = IsDlgButtonChecked(m_hwnd, id) == BST_CHECKED;
        control_->SetApplyEnvelope(on);
        // Follows the check box at once, so the curve can be edited only while the envelope is
        // applied.
        EnableWindow(GetDlgItem(m_hwnd, IDC_ENVELOPE_EDITOR), on);
        return true;
    }
    case IDC_PACKAGE_IMPULSE:
        PackageImpulse();
        return true;
    case IDC_RESET_ENVELOPE:
        // The editor resets first and its points are then read back; the other order would store
        // the old curve.
        SendDlgItemMessageA(m_hwnd, IDC_ENVELOPE_EDITOR, ENVM_RESET, 1, 0);
        TakeEditorPoints();
        return true;
    default:
        return false;
    }
}

void EnvelopePage::PackageImpulse() {
    int32_t packaged = 0;
    char file[MAX_PATH] = "";
    control_->GetImpulsePackaged(&packaged);
    control_->GetImpulseFile(file);
    IConvoPackaging* packaging = nullptr;
    // Nothing happens when the impulse is already packaged, no file is set, or the filter does not
    // offer the packaging interface.
    if (packaged || file[0] == '\0' || !filter_ ||
        FAILED(filter_->QueryInterface(IID_IConvoPackaging, reinterpret_cast<void**>(&packaging))) || !packaging) {
        return;
    }
    WaitCursor wait;
    // A failed packaging leaves the record as it was.
    if (packaging->PackageIntoPreset() == S_OK) {
        RefreshImpulseCombo();
    }
    // Balances the QueryInterface above, whether or not packaging succeeded.
    packaging->Release();
}

bool EnvelopePage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        hoverTimer_ = SetTimer(m_hwnd, kHoverTimerId, kHoverTimerMs, nullptr);
        return false;
    case WM_DESTROY:
        if (hoverTimer_) {
            KillTimer(m_hwnd, kHoverTimerId);
            hoverTimer_ = 0;
        }
        return false;
    case WM_TIMER:
        // Other timers are left unhandled here so that the shared code can have them.
        if (wParam != kHoverTimerId) {
            return false;
        }
        ClearHoverOutsideEditor();
        return true;
    case ENVN_CHANGED:
        if (control_) {
            TakeEditorPoints();
        }
        return true;
    case ENVN_HOVER: {
        // The low word is the position on the editor's time scale, the high word the level. A
        // result of 237 hundredths is passed on as 2 and 37.
        const int32_t hundredths = EditorTimeHundredths(LOWORD(lParam), axisFrames_, axisRate_);
        char format[64] = "";
        char text[96];
        LoadStringA(ModuleState::Instance(), IDS_HOVER_FORMAT, format, sizeof format);
        // The format comes from the string resource, so its placeholders must stay one int
        // followed by two unsigned longs, in this order.
        std::snprintf(text, sizeof text, format, static_cast<int>(HIWORD(lParam)),
                      static_cast<unsigned long>(hundredths / 100), static_cast<unsigned long>(hundredths % 100));
        SetDlgItemTextA(m_hwnd, IDC_HOVER_TEXT, text);
        return true;
    }
    case ENVN_LIMITCHANGED:
        if (control_) {
            // Here the whole lParam is the line's position, unlike the packed hover message. This
            // reverses the conversion RefreshEditor makes with LimitLineTime.
            control_->SetDecayLimit(DecayLimitFromLine(static_cast<int32_t>(lParam), axisFrames_, axisRate_));
        }
        return true;
    default:
        return false;
    }
}

// Run by the hover timer, so the text may linger for about 750 ms after the mouse leaves. Cursor
// and window rectangle are both in screen coordinates and need no conversion.
void EnvelopePage::ClearHoverOutsideEditor() {
    POINT cursor;
    RECT editor;
    if (GetCursorPos(&cursor) && GetWindowRect(GetDlgItem(m_hwnd, IDC_ENVELOPE_EDITOR), &editor) &&
        !PtInRect(&editor, cursor)) {
        SetDlgItemTextA(m_hwnd, IDC_HOVER_TEXT, "");
    }
}

void EnvelopePage::OnImpulseChanged() {
    // Must come first: the summary and the editor's graph both use the path it updates.
    RefreshImpulseCombo();
    ShowImpulseSummary(m_hwnd, ImpulsePath());
    RefreshControls(IDC_ENVELOPE_EDITOR);
}
