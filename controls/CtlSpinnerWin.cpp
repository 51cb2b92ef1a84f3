// The spinner window class and the procedure it installs on its buddy edit.
#include "controls/CtlDraw.h"
#include "controls/CtlLib.h"
#include "controls/CtlLibWindows.h"
#include "controls/CtlPress.h"
#include "controls/CtlRangeControl.h"
#include "controls/CtlSpinner.h"

#include <windowsx.h>

#include <new>

namespace {

// State of one spinner window. OnCreate allocates it and stores the pointer in the window's extra
// bytes at offset 0; OnDestroy clears that slot and deletes it. The window handles for notify,
// buddy and previousFocus are references that the spinner does not destroy.
struct Spinner {
    uint32_t style = 0;
    HWND notify = nullptr;
    HWND buddy = nullptr;
    bool bitmapGlyphs = false;
    HCURSOR stripCursor = nullptr;
    HWND window = nullptr;
    CtlSpinnerLayout layout;
    CtlRange range;
    // Track pixel of the value at press minus the pointer coordinate at press; added to the
    // pointer during a drag so the value does not jump when the strip is grabbed off centre.
    int32_t grab = 0;
    CtlPress press;
    // Set while a transient focus is held; EndAction gives the focus back to it and resets it to
    // null.
    HWND previousFocus = nullptr;
    // Length in pixels of the next drag's track. OnButtonDown copies it into track, so a change
    // during a drag does not disturb that drag.
    int32_t dragTravel = 0;
    CtlSpinnerTrack track;
};

// The buddy edit's properties: the spinner window and the edit's own procedure.
const char kSpinnerProp[] = "SpinMeRound";
const char kPreviousProp[] = "SpinMeLo";
constexpr int kBuddyWidth = 13;

// Gives null until OnCreate has stored the state and again after OnDestroy has cleared it, so
// callers must test the result.
Spinner* StateOf(HWND window) {
    return window != nullptr ? reinterpret_cast<Spinner*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

bool Capturing(const Spinner& s) { return CtlPress_Capturing(s.press, s.window); }

void Notify(const Spinner& s, int code, int32_t value = 0) {
    CtlRangeControl_Notify(s.window, s.notify != nullptr ? s.notify : GetParent(s.window), s.layout.vertical, code,
                           value);
}

// UpdateWindow paints at once instead of waiting for the message queue. No erase is requested
// because Paint fills the whole client area.
void RedrawNow(const Spinner& s) {
    InvalidateRect(s.window, nullptr, FALSE);
    UpdateWindow(s.window);
}

int32_t AlongOf(const Spinner& s, POINT p) { return s.layout.vertical ? p.y : p.x; }

// Reads layout.hasStrip, so Layout has to store the new rectangles before calling this.
void DeriveFlags(Spinner& s) {
    s.layout.vertical = (s.style & CTLS_VERTICAL) != 0;
    s.layout.transientFocus = !s.layout.hasStrip || (s.style & SPS_TRANSIENTFOCUS) != 0;
    s.bitmapGlyphs = (s.style & SPS_BITMAPGLYPHS) != 0;
    s.range.tapered = (s.style & CTLS_TAPER) != 0;
    CtlRange_Update(s.range);
    s.stripCursor = CtlLib_GetCursor(s.layout.vertical ? CTL_IDC_VDRAG : CTL_IDC_HDRAG);
}

void Layout(Spinner& s) {
    RECT client = {};
    GetClientRect(s.window, &client);
    s.layout = CtlSpinner_Layout(s.style, client.right, client.bottom);
    DeriveFlags(s);
}

// ---- painting ----

void PaintGlyph(const Spinner& s, HDC dc, int index, bool enabled) {
    RECT button = CtlDraw_Rect(s.layout.buttons[index]);
    if (s.bitmapGlyphs && CtlLib_SpinnerBitmap() != nullptr) {
        BITMAP info = {};
        GetObject(CtlLib_SpinnerBitmap(), sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        if (source == nullptr) {
            return;
        }
        HGDIOBJ old = SelectObject(source, CtlLib_SpinnerBitmap());
        InflateRect(&button, -2, -2);
        // The saved state lets RestoreDC drop the clip region and stretch mode. Otherwise the clip
        // set for the first button would still apply when the second one is painted into the same
        // DC.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, button.left, button.top, button.right, button.bottom);
        SetStretchBltMode(dc, info.bmBitsPixel * info.bmPlanes <= 1 ? BLACKONWHITE : COLORONCOLOR);
        // The bitmap is a grid of two by two cells: the column selects enabled or disabled, the
        // row the button. In a 32 by 32 bitmap the disabled glyph of button 1 starts at (16, 16).
        const int cellWidth = info.bmWidth / 2;
        const int cellHeight = info.bmHeight / 2;
        StretchBlt(dc, button.left, button.top, button.right - button.left, button.bottom - button.top, source,
                   enabled ? 0 : cellWidth, index * cellHeight, cellWidth, cellHeight, SRCCOPY);
        RestoreDC(dc, saved);
        // The shared bitmap must be deselected before its memory DC is deleted.
        SelectObject(source, old);
        DeleteDC(source);
        return;
    }
    if (s.layout.vertical) {
        InflateRect(&button, -3, -2);
    } else {
        InflateRect(&button, -2, -3);
    }
    if (s.press.pressed[index]) {
        OffsetRect(&button, 1, 1);
    }
    const CtlGlyph direction = s.layout.vertical ? (index == 0 ? CtlGlyph::Up : CtlGlyph::Down)
                                                 : (index == 0 ? CtlGlyph::Left : CtlGlyph::Right);
    CtlDraw_Triangle(dc, button, direction, enabled);
}

void Paint(Spinner& s) {
    {
        CtlPaintBuffer buffer(s.window);
        HDC dc = buffer.Dc();
        // The parent is asked for its dialog background brush, so the spinner blends into it; a
        // null answer falls back to the button face colour.
        HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageA(
            GetParent(s.window), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.window)));
        FillRect(dc, &buffer.Client(), background != nullptr ? background : CtlLib_GetBrush(COLOR_BTNFACE));
        const bool enabled = IsWindowEnabled(s.window) != FALSE;
        for (int k = 0; k < 2; ++k) {
            CtlDraw_Button(dc, CtlDraw_Rect(s.layout.buttons[k]), s.press.pressed[k]);
            PaintGlyph(s, dc, k, enabled);
        }
        // Drawn after the buttons, so the strip covers the one-pixel edges it shares with them.
        if (s.layout.hasStrip) {
            CtlDraw_Button(dc, CtlDraw_Rect(s.layout.strip), s.press.action == CTL_ZONE_THUMB);
        }
    }
    if (!s.layout.transientFocus && GetFocus() == s.window) {
        SetCaretPos(s.layout.strip.left + 1, s.layout.strip.top + 1);
    }
}

// ---- mouse ----

int Zone(const Spinner& s, POINT p) { return CtlSpinner_Zone(s.layout, IsWindowEnabled(s.window) != FALSE, p.x, p.y); }

// Moves the value with the pointer along the virtual track. The two lambdas are inverses: toValue
// adds grab to get from pointer to track, toPointer subtracts it and changes just the coordinate
// along the axis. Position and notification follow only when CtlPress_DragThumb reports a value.
void TrackStrip(Spinner& s, POINT p) {
    const auto toValue = [&s](int32_t along) {
        return CtlSpinner_DragValue(s.layout, s.range, s.track, along + s.grab);
    };
    const auto toPointer = [&s](int32_t value, POINT at) {
        (s.layout.vertical ? at.y : at.x) = CtlSpinner_TrackPixel(s.layout, s.range, s.track, value) - s.grab;
        return at;
    };
    int32_t value = 0;
    if (CtlPress_DragThumb(s.press, s.window, s.range, s.layout.vertical, p, toValue, toPointer, &value)) {
        s.range.position = CtlRange_Clamp(s.range, value);
        Notify(s, CTL_SB_THUMBTRACK, s.range.position);
    }
}

// One step of the current action, shared by the initial press, mouse moves and timer ticks. An
// arrow sends its code only while the pointer is over the arrow that was pressed; sliding off it
// pauses the notifications without ending the action. The zone number, 0 or 1, is itself the code
// sent. The position is left alone here, so the notified window has to set a new one.
void TrackStep(Spinner& s, POINT p) {
    if (s.press.action == CTL_ZONE_THUMB) {
        TrackStrip(s, p);
        return;
    }
    const int zone = Zone(s, p);
    CtlPress_ShowZone(s.press, s.window, zone);
    if (zone == s.press.action) {
        Notify(s, zone);
    }
}

// Finishes a press on button-up, cancel mode or Escape. Without the capture it does nothing, so a
// button-up with no press behind it sends no notifications, and a nested call after ReleaseCapture
// returns at once.
void EndAction(Spinner& s) {
    if (!Capturing(s)) {
        return;
    }
    const int action = s.press.action;
    ReleaseCapture();
    if (s.layout.transientFocus && s.previousFocus != nullptr && IsWindow(s.previousFocus)) {
        SetFocus(s.previousFocus);
    }
    s.previousFocus = nullptr;
    s.press.fineDrag = false;
    if (action == CTL_ZONE_THUMB) {
        // The final value is sent before the end-scroll code and before CtlPress_Clear resets the
        // press it is taken from.
        Notify(s, CTL_SB_THUMBPOSITION, CtlPress_FinalValue(s.press, s.range.position));
    }
    CtlPress_StopRepeat(s.press, s.window);
    Notify(s, CTL_SB_ENDSCROLL);
    if (!s.layout.transientFocus) {
        // Balances the HideCaret in OnButtonDown; hide calls add up, so a missing ShowCaret would
        // leave the caret invisible.
        ShowCaret(s.window);
    }
    CtlPress_Clear(s.press);
    // Has to follow CtlPress_Clear, because Paint reads the pressed flags and the action.
    RedrawNow(s);
    s.range.position = CtlRange_Clamp(s.range, s.range.position);
}

void OnButtonDown(Spinner& s, POINT p, bool doubleClick) {
    const int zone = Zone(s, p);
    // A double click on the strip sets a value without taking the capture, so the button-up that
    // follows finds nothing to end. On an arrow it continues below as an ordinary press.
    if (doubleClick && zone == CTL_ZONE_THUMB) {
        s.range.position = CtlRange_DoubleClickValue(s.range);
        Notify(s, CTL_SB_THUMBPOSITION, s.range.position);
        return;
    }
    if (!s.layout.transientFocus) {
        SetFocus(s.window);
    }
    // Also ignores a second press while an action is still running.
    if (zone == CTL_ZONE_NONE || s.press.action != CTL_ZONE_NONE) {
        return;
    }
    if (!s.layout.transientFocus) {
        HideCaret(s.window);
    }
    // Moving the focus to the buddy first makes the SetFocus below return the buddy as the
    // previous focus, so EndAction leaves the focus there.
    if ((s.style & SPS_TRANSIENTFOCUS) && s.layout.hasStrip && s.buddy != nullptr && GetFocus() != s.buddy) {
        SetFocus(s.buddy);
    }
    Notify(s, SB_BEGINTRACK);
    SetCapture(s.window);
    if (s.layout.transientFocus) {
        s.previousFocus = SetFocus(s.window);
    }
    s.press.action = zone;
    s.press.reported = false;
    if (zone != CTL_ZONE_THUMB) {
        s.press.pressed[zone] = true;
    }
    RedrawNow(s);
    s.press.valueAtPress = s.range.position;
    if (zone == CTL_ZONE_THUMB) {
        s.track = CtlSpinner_Track(s.layout, s.range, s.dragTravel, s.press.valueAtPress);
        // With the value at track pixel 15 and the press at 18, grab is -3: the pointer at 18 maps
        // back to 15, the starting value. The track must be set before this is computed.
        s.grab = CtlSpinner_TrackPixel(s.layout, s.range, s.track, s.press.valueAtPress) - AlongOf(s, p);
        s.press.last = p;
    } else {
        CtlPress_StartRepeat(s.press, s.window);
    }
    // The first step is taken now, so an arrow acts on the press itself and not just from the
    // first timer tick.
    TrackStep(s, p);
}

void OnMouseMove(Spinner& s, WPARAM keys, POINT p) {
    // Moves arriving while warping is set are dropped, so they do not count as drag input.
    if (s.press.action == CTL_ZONE_NONE || s.press.warping) {
        return;
    }
    if (s.press.action == CTL_ZONE_THUMB) {
        // Read again on every strip move, so Control or the right button can switch fine dragging
        // on and off in mid-drag.
        s.press.fineDrag = (keys & (MK_CONTROL | MK_RBUTTON)) != 0;
    }
    TrackStep(s, p);
}

void OnTimer(Spinner& s) {
    if (s.press.action != CTL_ZONE_NONE) {
        // WM_TIMER carries no pointer position, so it has to be fetched separately.
        TrackStep(s, CtlRangeControl_MessagePoint(s.window));
    }
}

// ---- keyboard, also reached through the buddy ----

int KeyCode(WPARAM key) {
    switch (key) {
    case VK_PRIOR:
        return CTL_SB_PAGEUP;
    case VK_NEXT:
        return CTL_SB_PAGEDOWN;
    case VK_END:
        return CTL_SB_BOTTOM;
    case VK_HOME:
        return CTL_SB_TOP;
    // The arrow keys map the same way in both orientations: left and up share one code, right and
    // down the other.
    case VK_LEFT:
    case VK_UP:
        return CTL_SB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN:
        return CTL_SB_LINEDOWN;
    default:
        return -1;
    }
}

// During a mouse action only Escape has an effect: it restores the value at press, reports it as a
// track position and ends the action. Otherwise navigation keys send scroll codes and leave the
// position to the notified window, while digits set the position directly.
void OnKeyDown(Spinner& s, WPARAM key, LPARAM flags) {
    if (Capturing(s)) {
        if (key == VK_ESCAPE) {
            // Both values are reset before EndAction, which passes them to CtlPress_FinalValue for
            // the closing notification.
            s.range.position = s.press.lastReported = s.press.valueAtPress;
            Notify(s, CTL_SB_THUMBTRACK, s.press.valueAtPress);
            EndAction(s);
        }
        return;
    }
    const int code = KeyCode(key);
    if (code >= 0) {
        // Bit 30 is set when the key was already down, so auto-repeat sends the code again but
        // SB_BEGINTRACK just once per key press.
        if ((flags & (1 << 30)) == 0) {
            Notify(s, SB_BEGINTRACK);
        }
        Notify(s, code);
    } else if (key >= '0' && key <= '9' && s.press.action == CTL_ZONE_NONE) {
        s.range.position = CtlRange_DigitValue(s.range, static_cast<int>(key - '0'));
        Notify(s, CTL_SB_THUMBPOSITION, s.range.position);
    }
}

void OnKeyUp(Spinner& s, WPARAM key) {
    // VK_PRIOR to VK_DOWN is a contiguous block holding exactly the keys that KeyCode translates.
    if (!Capturing(s) && key >= VK_PRIOR && key <= VK_DOWN) {
        Notify(s, CTL_SB_ENDSCROLL);
    }
}

// ---- the buddy ----

bool ForwardedKey(WPARAM key) {
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        return true;
    case VK_END:
    case VK_HOME:
        // Plain End and Home stay with the edit for moving its caret; with Control they go to the
        // spinner.
        return GetKeyState(VK_CONTROL) < 0;
    default:
        return false;
    }
}

// Replaces the edit's window procedure and finds both the old procedure and the spinner through
// window properties. Forwarded keys are consumed here; other messages go on to the old procedure,
// also when the spinner's state is gone and s is null.
LRESULT CALLBACK BuddyProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(edit, kPreviousProp));
    // Covers messages that arrive between installing this procedure and setting the property, or
    // after the property was removed.
    if (previous == nullptr) {
        return DefWindowProcA(edit, message, wParam, lParam);
    }
    Spinner* s = StateOf(static_cast<HWND>(GetPropA(edit, kSpinnerProp)));
    switch (message) {
    case WM_SETFOCUS:
        if (s != nullptr) {
            // The buddy's time with the focus is reported as one tracking period, closed by the
            // end-scroll code in WM_KILLFOCUS.
            Notify(*s, SB_BEGINTRACK);
        }
        break;
    case WM_KILLFOCUS:
        if (s != nullptr) {
            Notify(*s, CTL_SB_ENDSCROLL);
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        if (s != nullptr && ForwardedKey(wParam)) {
            if (message == WM_KEYDOWN) {
                OnKeyDown(*s, wParam, lParam);
            } else if (message == WM_KEYUP) {
                OnKeyUp(*s, wParam);
            }
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        // The edit's own procedure runs first, then the properties are removed, since a window
        // must not be destroyed with them still attached.
        const LRESULT result = CallWindowProcA(previous, edit, message, wParam, lParam);
        RemovePropA(edit, kSpinnerProp);
        RemovePropA(edit, kPreviousProp);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(previous, edit, message, wParam, lParam);
}

void Unsubclass(HWND edit) {
    // Must be read before the properties are removed, as the old procedure is stored nowhere else.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(edit, kPreviousProp));
    RemovePropA(edit, kSpinnerProp);
    RemovePropA(edit, kPreviousProp);
    if (previous != nullptr) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
}

// Detaches the old buddy, then subclasses the new edit, limits its text and docks the spinner to
// its right side. A null edit only detaches. Returns the new buddy, or 0 when there is none.
LRESULT OnSetBuddy(Spinner& s, HWND edit, int textLimit) {
    if (s.buddy != nullptr && IsWindow(s.buddy)) {
        Unsubclass(s.buddy);
    }
    s.buddy = nullptr;
    if (edit == nullptr) {
        return 0;
    }
    const LONG_PTR previous = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    if (previous == 0) {
        return 0;
    }
    SetPropA(edit, kSpinnerProp, s.window);
    SetPropA(edit, kPreviousProp, reinterpret_cast<HANDLE>(previous));
    s.buddy = edit;
    SendMessageA(edit, EM_LIMITTEXT, textLimit, 0);
    RECT rect = {};
    GetWindowRect(edit, &rect);
    const bool oldSystem = LOBYTE(LOWORD(GetVersion())) < 4;
    POINT corner = {rect.right + (oldSystem ? 1 : 0), rect.top};
    // SetWindowPos takes a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen coordinates. An edit 22 pixels high yields a spinner of 13 by 22.
    ScreenToClient(GetParent(s.window), &corner);
    SetWindowPos(s.window, nullptr, corner.x, corner.y, kBuddyWidth, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return reinterpret_cast<LRESULT>(edit);
}

// ---- creation and the message table ----

LRESULT OnCreate(HWND window, const CREATESTRUCTA& create) {
    Spinner* s = new (std::nothrow) Spinner;
    if (s == nullptr) {
        return -1;
    }
    s->window = window;
    // The low 16 bits hold the control's own styles; the high ones are the general WS_ bits.
    s->style = static_cast<uint32_t>(create.style) & 0xFFFF;
    s->dragTravel = GetSystemMetrics(SM_CYSCREEN) / 4;
    // Stored before the SetWindowPos below, because that sends WM_SIZE back to the window
    // procedure, which needs the state.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
    if (s->style & SPS_GROWBY2) {
        // A vertical spinner of even width gains one pixel to make it odd: 12 by 20 at y 50
        // becomes 13 by 22 at y 49.
        const bool wider = (s->style & CTLS_VERTICAL) && create.cx % 2 == 0;
        SetWindowPos(window, nullptr, create.x, create.y - 1, create.cx + (wider ? 1 : 0), create.cy + 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout(*s);
    return 0;
}

void OnDestroy(HWND window, Spinner* s) {
    CtlPress_StopRepeat(s->press, window);
    // Cleared before the delete, so later messages such as WM_NCDESTROY find null and go to the
    // default procedure.
    SetWindowLongPtrA(window, 0, 0);
    delete s;
}

LRESULT OnSetCursor(const Spinner& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p = {};
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    // The message holds a hit-test code but no point, hence the cursor query above. A disabled
    // spinner has no zones and keeps the default cursor.
    if (LOWORD(lParam) == HTCLIENT &&
        CtlSpinner_Zone(s.layout, IsWindowEnabled(window) != FALSE, p.x, p.y) == CTL_ZONE_THUMB) {
        SetCursor(s.stripCursor);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT OnSetStyle(Spinner& s, WPARAM wParam, LPARAM lParam) {
    s.style = static_cast<uint32_t>(wParam) & 0xFFFF;
    // Replaces the low 16 style bits and keeps the window's high ones: 0x50000003 with a new style
    // of 5 becomes 0x50000005.
    SetWindowLongA(s.window, GWL_STYLE,
                   static_cast<LONG>((GetWindowLongA(s.window, GWL_STYLE) & 0xFFFF0000) | s.style));
    DeriveFlags(s);
    if (LOWORD(lParam)) {
        InvalidateRect(s.window, nullptr, TRUE);
    }
    return 0;
}

// The spinner's own messages; any other goes to the default procedure.
LRESULT OnSpinnerMessage(Spinner& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case RCM_SETPOS:
        // Returns the position actually stored after clamping. It sends no notification, so a
        // notified window can call it from its handler without a loop, and needs no repaint
        // because Paint does not show the position.
        s.range.position = CtlRange_Clamp(s.range, static_cast<int32_t>(lParam));
        return s.range.position;
    case SPM_GETDRAGRANGE:
        return s.dragTravel;
    case SPM_SETDRAGRANGE:
        s.dragTravel = static_cast<int32_t>(lParam);
        CtlRange_Update(s.range);
        return 0;
    case SPM_GETNOTIFYWND:
        return reinterpret_cast<LRESULT>(s.notify != nullptr ? s.notify : GetParent(window));
    case SPM_SETNOTIFYWND:
        s.notify = reinterpret_cast<HWND>(wParam);
        return static_cast<LRESULT>(wParam);
    case SPM_SETSTYLE:
        return OnSetStyle(s, wParam, lParam);
    case SPM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case SPM_SETBUDDY:
        return OnSetBuddy(s, reinterpret_cast<HWND>(wParam), LOWORD(lParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// A focus taken only for the length of a drag shows no caret.
LRESULT OnSetFocus(const Spinner& s) {
    if (!s.layout.transientFocus) {
        // The bitmap handle 1 asks Windows for a grey caret. It lies one pixel inside the strip on
        // all sides, so a strip of 7 by 20 gets a caret of 5 by 18.
        CreateCaret(s.window, reinterpret_cast<HBITMAP>(1), s.layout.strip.right - s.layout.strip.left - 2,
                    s.layout.strip.bottom - s.layout.strip.top - 2);
        SetCaretPos(s.layout.strip.left + 1, s.layout.strip.top + 1);
        ShowCaret(s.window);
    }
    return 0;
}

LRESULT OnKillFocus(const Spinner& s) {
    if (!s.layout.transientFocus) {
        // The caret is shared by the whole message queue, so it must be given up with the focus.
        DestroyCaret();
    }
    return 0;
}

}  // namespace

// WM_CREATE is handled first because no state exists yet. After that the shared range messages get
// the first chance, then the table below, and last the spinner's own messages.
LRESULT CALLBACK CtlSpinner_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        return OnCreate(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
    }
    Spinner* s = StateOf(window);
    if (s == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (CtlRangeControl_Message(s->range, message, lParam, &result)) {
        return result;
    }
    // The signed macros matter during capture, when the pointer can lie left of or above the
    // window and the coordinates are negative.
    const POINT mouse = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_DESTROY:
        OnDestroy(window, s);
        return 0;
    case WM_SIZE:
        Layout(*s);
        return 0;
    case WM_PAINT:
        Paint(*s);
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_SETFOCUS:
        return OnSetFocus(*s);
    case WM_KILLFOCUS:
        return OnKillFocus(*s);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return 0;
    case WM_CANCELMODE:
        // Ends like a button-up and keeps the value reached, unlike Escape, which restores the old
        // one.
        EndAction(*s);
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(*s, window, message, wParam, lParam);
    case WM_GETDLGCODE:
        // Asking for all keys during an action lets Escape reach OnKeyDown instead of closing a
        // dialog. When idle with a lasting focus, arrows and characters are enough and Tab stays
        // with the dialog.
        return s->layout.transientFocus || Capturing(*s) ? DLGC_WANTALLKEYS : DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_TIMER:
        OnTimer(*s);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(*s, wParam, lParam);
        return 0;
    case WM_KEYUP:
        OnKeyUp(*s, wParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(*s, wParam, mouse);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(*s, mouse, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnButtonDown(*s, mouse, true);
        return 0;
    case WM_LBUTTONUP:
        EndAction(*s);
        return 0;
    default:
        return OnSpinnerMessage(*s, window, message, wParam, lParam);
    }
}
