// The fader and trackbar window classes: one record per window, one handler
// per message.
#include "controls/CtlDraw.h"
#include "controls/CtlLib.h"
#include "controls/CtlLibWindows.h"
#include "controls/CtlPress.h"
#include "controls/CtlRangeControl.h"
#include "controls/CtlSlider.h"

#include <windowsx.h>

#include <new>

namespace {

// Owned by its window: OnCreate allocates it and stores the pointer at offset 0 of the window's
// extra bytes, which must have room for it, and OnDestroy deletes it.
struct Slider {
    // The low 16 bits of the style at creation; Layout works from this copy.
    uint32_t style = 0;
    HWND window = nullptr;
    CtlRange range;
    CtlSliderLayout layout;
    // Thumb centre minus pointer at the press, so pointer + grab is the pixel that stands for the
    // value.
    POINT grab = {};
    // The trackbar shows its arrow-box halves pressed; the fader has none.
    CtlPress press;
};

constexpr int kCaretInset = 2;

// Null until OnCreate has stored the record and again after OnDestroy; SliderProc then leaves the
// message to DefWindowProcA.
Slider* StateOf(HWND window) { return reinterpret_cast<Slider*>(GetWindowLongPtrA(window, 0)); }

bool IsTrackbar(const Slider& s) { return s.layout.kind == CtlSliderKind::Trackbar; }

bool Capturing(const Slider& s) { return CtlPress_Capturing(s.press, s.window); }

// The parent answers inside this call and may send RCM_SETPOS back, so the position and the thumb
// can differ once it returns.
void Notify(const Slider& s, int code, int32_t value = 0) {
    CtlRangeControl_Notify(s.window, GetParent(s.window), s.layout.vertical, code, value);
}

void RedrawNow(const Slider& s, bool erase) {
    InvalidateRect(s.window, nullptr, erase);
    UpdateWindow(s.window);
}

void PlaceCaret(const Slider& s) {
    // A thread's windows share one caret, so without the focus this would move the caret of
    // another window.
    if (GetFocus() == s.window) {
        SetCaretPos(s.layout.thumb.left + kCaretInset, s.layout.thumb.top + kCaretInset);
    }
}

void Layout(Slider& s) {
    RECT client = {};
    GetClientRect(s.window, &client);
    // The whole layout is replaced, so the kind is handed through and the thumb has to be placed
    // again below.
    s.layout = CtlSlider_Layout(s.layout.kind, s.style, client.right, client.bottom);
    s.range.position = CtlRange_Clamp(s.range, s.range.position);
    CtlSlider_PlaceThumb(s.layout, s.range, s.range.position);
}

// Redraws without telling the parent; callers notify afterwards, so a parent that asks for the
// position gets the new one.
void SetPosition(Slider& s, int32_t value) {
    s.range.position = CtlRange_Clamp(s.range, value);
    CtlSlider_PlaceThumb(s.layout, s.range, s.range.position);
    RedrawNow(s, false);
}

// ---- painting ----

void PaintScale(const Slider& s, HDC dc, HBRUSH background) {
    const CtlSliderLayout& l = s.layout;
    const int width = l.client.right;
    const int height = l.client.bottom;
    if (IsTrackbar(s)) {
        // Ticks at both ends of the travel and at its centre, or at zero.
        int ticks[3] = {CtlSlider_ValueToPixel(l, s.range, s.range.minimum),
                        CtlSlider_ValueToPixel(l, s.range, s.range.maximum),
                        (CtlSlider_ValueToPixel(l, s.range, s.range.minimum) +
                         CtlSlider_ValueToPixel(l, s.range, s.range.maximum)) /
                            2};
        if (s.range.minimum < 0 && s.range.maximum > 0) {
            // The third tick marks zero instead of the centre; the two differ when the range is
            // lopsided, such as -10..90.
            ticks[2] = CtlSlider_ValueToPixel(l, s.range, 0) + 1;
        }
        for (int tick : ticks) {
            if (l.vertical) {
                CtlDraw_HLine(dc, 1, width - 1, tick, COLOR_WINDOWFRAME);
                CtlDraw_HLine(dc, 1, width - 1, tick + 1, COLOR_BTNHIGHLIGHT);
            } else {
                CtlDraw_VLine(dc, tick, 1, height - 1, COLOR_WINDOWFRAME);
                CtlDraw_VLine(dc, tick + 1, 1, height - 1, COLOR_BTNHIGHLIGHT);
            }
        }
    } else if (l.vertical) {
        // The end lines and the short lines between them are etched in two passes, dark first and
        // the highlight one pixel lower.
        const int first = l.channel.top + l.inset - 1;
        const int last = l.channel.bottom - l.inset - 1;
        const int span = l.channel.bottom - l.channel.top - 2 * l.inset;
        for (int pass = 0; pass < 2; ++pass) {
            const int color = pass == 0 ? COLOR_WINDOWFRAME : COLOR_BTNHIGHLIGHT;
            CtlDraw_HLine(dc, 0, width, first + pass, color);
            // Half of what does not fill a step of ten goes before the first short line. With
            // first = 9 and a span of 180 there are 18 lines at 14, 24 and so on to 184, between
            // end lines at 9 and 189.
            int y = first + (span % 10) / 2 - 5 + 10;
            for (int k = 0; k < span / 10; ++k, y += 10) {
                CtlDraw_HLine(dc, 1, width - 1, y + pass, color);
            }
            CtlDraw_HLine(dc, 0, width, last + pass, color);
        }
    } else {
        // A horizontal fader has no scale, so there is nothing to clear either.
        return;
    }
    // Clear the scale next to the channel so the channel stands free.
    RECT edge = CtlDraw_Rect(l.channel);
    if (l.vertical) {
        edge.right = edge.left;
        edge.left -= 1;
        FillRect(dc, &edge, background);
        if (l.flat) {
            // Shifts the strip from just left of the channel to just right of it, [left - 1, left)
            // to [right, right + 1).
            OffsetRect(&edge, l.channel.right - l.channel.left + 1, 0);
            FillRect(dc, &edge, background);
        }
    } else {
        edge.bottom = edge.top;
        edge.top -= 1;
        FillRect(dc, &edge, background);
        if (l.flat) {
            OffsetRect(&edge, 0, l.channel.bottom - l.channel.top + 1);
            FillRect(dc, &edge, background);
        }
    }
}

void PaintChannel(const Slider& s, HDC dc) {
    const CtlSliderLayout& l = s.layout;
    const RECT c = CtlDraw_Rect(l.channel);
    RECT inner = c;
    InflateRect(&inner, -l.inset, -l.inset);
    FillRect(dc, &inner, CtlLib_GetBrush(COLOR_SCROLLBAR));
    // Sunken look: the dark frame stops one pixel short of the right and bottom sides, the
    // highlight takes that last pixel, and a shadow runs inside the top and left.
    if (!l.flat) {
        CtlDraw_HLine(dc, c.left, c.right - 1, c.top, COLOR_WINDOWFRAME);
        CtlDraw_VLine(dc, c.left, c.top, c.bottom - 1, COLOR_WINDOWFRAME);
        CtlDraw_HLine(dc, c.left, c.right - 1, c.bottom - 2, COLOR_WINDOWFRAME);
        CtlDraw_VLine(dc, c.right - 2, c.top, c.bottom - 1, COLOR_WINDOWFRAME);
        CtlDraw_VLine(dc, c.right - 1, c.top, c.bottom, COLOR_BTNHIGHLIGHT);
        CtlDraw_HLine(dc, c.left, c.right, c.bottom - 1, COLOR_BTNHIGHLIGHT);
        CtlDraw_HLine(dc, c.left + 1, c.right - 2, c.top + 1, COLOR_BTNSHADOW);
        CtlDraw_VLine(dc, c.left + 1, c.top + 1, c.bottom - 2, COLOR_BTNSHADOW);
        return;
    }
    if (l.vertical) {
        // A groove two pixels wide on the centre line: a channel from 10 to 20 gets 14..16.
        const int x = (c.left + c.right) / 2 - 1;
        const RECT groove = {x, c.top + 2, x + 2, c.bottom - 2};
        FillRect(dc, &groove, CtlLib_GetBrush(COLOR_WINDOWFRAME));
    } else {
        const int y = (c.top + c.bottom) / 2 - 1;
        const RECT groove = {c.left + 2, y, c.right - 2, y + 2};
        FillRect(dc, &groove, CtlLib_GetBrush(COLOR_WINDOWFRAME));
    }
    CtlDraw_VLine(dc, c.right - 1, c.top, c.bottom, COLOR_BTNHIGHLIGHT);
    CtlDraw_HLine(dc, c.left, c.right, c.bottom - 1, COLOR_BTNHIGHLIGHT);
    CtlDraw_HLine(dc, c.left, c.right - 1, c.top, COLOR_BTNSHADOW);
    CtlDraw_VLine(dc, c.left, c.top, c.bottom - 1, COLOR_BTNSHADOW);
}

void PaintThumb(const Slider& s, HDC dc) {
    const CtlSliderLayout& l = s.layout;
    const RECT t = CtlDraw_Rect(l.thumb);
    RECT face = t;
    // The outline and the bevel inside it take the two pixels left on each side.
    InflateRect(&face, -2, -2);
    FillRect(dc, &face, CtlLib_GetBrush(COLOR_BTNFACE));
    // The fader's outline leaves its corners open; the trackbar's is closed.
    const int corner = IsTrackbar(s) ? 0 : 1;
    CtlDraw_HLine(dc, t.left + corner, t.right - corner, t.top, COLOR_WINDOWFRAME);
    CtlDraw_HLine(dc, t.left + corner, t.right - corner, t.bottom - 1, COLOR_WINDOWFRAME);
    CtlDraw_VLine(dc, t.left, t.top + corner, t.bottom - corner, COLOR_WINDOWFRAME);
    CtlDraw_VLine(dc, t.right - 1, t.top + corner, t.bottom - corner, COLOR_WINDOWFRAME);
    CtlDraw_VLine(dc, t.right - 2, t.top + 1, t.bottom - 1, COLOR_BTNSHADOW);
    CtlDraw_HLine(dc, t.left + 1, t.right - 1, t.bottom - 2, COLOR_BTNSHADOW);
    CtlDraw_VLine(dc, t.left + 1, t.top + 1, t.bottom - 2, COLOR_BTNHIGHLIGHT);
    CtlDraw_HLine(dc, t.left + 1, t.right - 2, t.top + 1, COLOR_BTNHIGHLIGHT);
    if (!l.grip) {
        return;
    }
    const int width = t.right - t.left;
    if (l.vertical) {
        const int centre = (t.top + t.bottom) / 2;
        // Each `shorter` is twice its `inset`, which keeps the lines centred. In a thumb 20 high
        // the pairs fall on rows 5-6, 9-10 and 13-14, evenly about the middle.
        const struct { int dy, inset, shorter; } grips[] = {{-5, 4, 8}, {-1, 5, 10}, {3, 4, 8}};
        for (const auto& g : grips) {
            CtlDraw_HLine(dc, t.left + g.inset, t.left + g.inset + width - g.shorter, centre + g.dy, COLOR_BTNSHADOW);
            CtlDraw_HLine(dc, t.left + g.inset, t.left + g.inset + width - g.shorter, centre + g.dy + 1,
                          COLOR_BTNHIGHLIGHT);
        }
    } else {
        const int centre = (t.left + t.right) / 2;
        CtlDraw_VLine(dc, centre - 1, t.top + 2, t.bottom - 2, COLOR_BTNSHADOW);
        CtlDraw_VLine(dc, centre, t.top + 2, t.bottom - 2, COLOR_BTNHIGHLIGHT);
    }
}

void PaintBox(const Slider& s, HDC dc, bool enabled) {
    const CtlSliderLayout& l = s.layout;
    const RECT box = CtlDraw_Rect(l.box);
    RECT halves[2] = {box, box};
    if (l.vertical) {
        const int middle = box.top + (box.bottom - box.top) / 2;
        // The halves overlap by one pixel, so the buttons share a border: a box at 183..200 splits
        // into 183..192 and 191..200, nine pixels each.
        halves[0].bottom = middle + 1;
        halves[1].top = middle;
    } else {
        const int middle = box.left + (box.right - box.left) / 2;
        halves[0].right = middle + 1;
        halves[1].left = middle;
    }
    const CtlGlyph glyphs[2] = {l.vertical ? CtlGlyph::Up : CtlGlyph::Left,
                                l.vertical ? CtlGlyph::Down : CtlGlyph::Right};
    for (int k = 0; k < 2; ++k) {
        // The index is also the zone number: half 0 is drawn from pressed[0], which
        // CtlPress_ShowZone sets for zone 0.
        CtlDraw_Button(dc, halves[k], s.press.pressed[k]);
        RECT glyph = {halves[k].left + 2, halves[k].top + 2, halves[k].right - 3, halves[k].bottom - 3};
        if (s.press.pressed[k]) {
            OffsetRect(&glyph, 1, 1);
        }
        CtlDraw_Triangle(dc, glyph, glyphs[k], enabled);
    }
}

void Paint(Slider& s) {
    CtlPaintBuffer buffer(s.window);
    HDC dc = buffer.Dc();
    // The parent is asked for its dialog background so that the control blends in. The brush is
    // not deleted here, since it stays the parent's.
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(s.window), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.window)));
    if (background == nullptr) {
        background = CtlLib_GetBrush(COLOR_BTNFACE);
    }
    FillRect(dc, &buffer.Client(), background);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    const bool enabled = IsWindowEnabled(s.window) != FALSE;
    // Painted from back to front: the channel covers the scale, and the thumb comes last to cover
    // both.
    if (!s.layout.inert) {
        if (!s.layout.noScale) {
            PaintScale(s, dc, background);
        }
        if (!s.layout.hiddenChannel) {
            PaintChannel(s, dc);
        }
        if (s.layout.hasBox) {
            PaintBox(s, dc, enabled);
        }
        // A disabled control shows no thumb, which is why WM_ENABLE forces a redraw.
        if (enabled) {
            PaintThumb(s, dc);
        }
    }
    // Moves the caret along with the painted thumb; after an RCM_SETPOS without redraw it stays
    // behind until the next paint.
    PlaceCaret(s);
}

// ---- mouse ----

void ShowPressed(Slider& s, int zone) {
    if (IsTrackbar(s)) {
        CtlPress_ShowZone(s.press, s.window, zone);
    }
}

int Zone(const Slider& s, POINT p) { return CtlSlider_Zone(s.layout, IsWindowEnabled(s.window) != FALSE, p.x, p.y); }

// Where the pointer holds the thumb at `value`: on the grab point along the
// travel, kept within the thumb across it.
POINT HoldPoint(const Slider& s, int32_t value, POINT p) {
    const int32_t pixel = CtlSlider_ValueToPixel(s.layout, s.range, value);
    const CtlRect& t = s.layout.thumb;
    POINT reference = p;
    if (s.layout.vertical) {
        // Undoes the grab offset: a thumb centred at 100 and pressed at 97 has a grab of 3, so a
        // value at pixel 120 puts the pointer at 117. CtlPress_DragThumb keeps this point as
        // `last`, so the move that the warp causes counts as no distance.
        reference.y = pixel - s.grab.y;
        reference.x = p.x < t.left ? t.left : (p.x >= t.right ? t.right - 1 : p.x);
    } else {
        reference.x = pixel - s.grab.x;
        reference.y = p.y < t.top ? t.top : (p.y >= t.bottom ? t.bottom - 1 : p.y);
    }
    return reference;
}

void TrackThumb(Slider& s, POINT p) {
    const auto toValue = [&s](int32_t along) {
        // Adding the grab offset keeps the thumb from jumping its centre to the pointer when a
        // drag starts off centre.
        return CtlSlider_PixelToValue(s.layout, s.range, along + (s.layout.vertical ? s.grab.y : s.grab.x));
    };
    const auto toPointer = [&s](int32_t value, POINT at) { return HoldPoint(s, value, at); };
    int32_t value = 0;
    // False means the value is the one already reported, so neither a repaint nor a notification
    // is due.
    if (CtlPress_DragThumb(s.press, s.window, s.range, s.layout.vertical, p, toValue, toPointer, &value)) {
        SetPosition(s, value);
        Notify(s, CTL_SB_THUMBTRACK, value);
    }
}

// One step of the running press, made by the press itself, by timer ticks for the line and page
// zones, and by mouse moves for the thumb.
void TrackStep(Slider& s, POINT p) {
    if (s.press.action == CTL_ZONE_THUMB) {
        TrackThumb(s, p);
        return;
    }
    const int zone = Zone(s, p);
    ShowPressed(s, zone);
    // The control does not move itself here; the zone number goes out as the scroll code and the
    // parent sets the position. Paging stops by itself when the thumb arrives under the pointer,
    // because the zone is then the thumb's and no longer matches.
    if (zone == s.press.action) {
        Notify(s, zone);
    }
}

void EndAction(Slider& s) {
    // Without a press of its own the control ignores a button release or WM_CANCELMODE.
    if (!Capturing(s)) {
        return;
    }
    const int action = s.press.action;
    // Released before the notifications: Capturing is then false, so an EndAction reached from the
    // parent's handler returns at once. `action` stays set until CtlPress_Clear, which keeps
    // OnButtonDown from starting a new press in between.
    ReleaseCapture();
    if (action == CTL_ZONE_THUMB) {
        Notify(s, CTL_SB_THUMBPOSITION, CtlPress_FinalValue(s.press, s.range.position));
    }
    CtlPress_StopRepeat(s.press, s.window);
    Notify(s, CTL_SB_ENDSCROLL);
    // Balances the HideCaret in OnButtonDown; hides add up, so a missed one would leave the caret
    // invisible.
    ShowCaret(s.window);
    CtlPress_Clear(s.press);
    // Comes after CtlPress_Clear so that the repaint shows the arrow halves released.
    SetPosition(s, s.range.position);
}

void OnButtonDown(Slider& s, POINT p, bool doubleClick) {
    const int zone = Zone(s, p);
    // A double click resets the value on the thumb alone. Elsewhere it counts as an ordinary
    // press, so quick clicks on a line or page zone are not lost.
    if (doubleClick && zone == CTL_ZONE_THUMB) {
        SetPosition(s, CtlRange_DoubleClickValue(s.range));
        Notify(s, CTL_SB_THUMBPOSITION, s.range.position);
        return;
    }
    SetFocus(s.window);
    // The focus is taken even where no zone is hit, but a press that is still running is not
    // restarted.
    if (zone == CTL_ZONE_NONE || s.press.action != CTL_ZONE_NONE) {
        return;
    }
    s.press.valueAtPress = s.range.position;
    if (zone == CTL_ZONE_THUMB) {
        const CtlRect& t = s.layout.thumb;
        const int32_t centre = CtlSlider_ValueToPixel(s.layout, s.range, s.range.position);
        // Along the travel the centre comes from the value's pixel, across it from the middle of
        // the thumb rectangle. With the centre at 100, a press at 97 gives 3.
        s.grab.x = (s.layout.vertical ? (t.left + t.right) / 2 : centre) - p.x;
        s.grab.y = (s.layout.vertical ? centre : (t.top + t.bottom) / 2) - p.y;
        // Starting from the press point makes the first step a distance of zero, so pressing alone
        // does not shift the value.
        s.press.last = p;
    }
    HideCaret(s.window);
    SetCapture(s.window);
    // Capture and zone are both set before the parent hears of the press, so Capturing already
    // holds if the parent's answer brings messages back.
    s.press.action = zone;
    // Lets the first drag step through even though the value is unchanged: a plain click on the
    // thumb sends one CTL_SB_THUMBTRACK.
    s.press.reported = false;
    Notify(s, SB_BEGINTRACK);
    if (zone != CTL_ZONE_THUMB) {
        // The thumb needs no timer, since mouse moves drive it.
        CtlPress_StartRepeat(s.press, s.window);
    }
    // The first step is made now, without waiting for the first timer tick.
    TrackStep(s, p);
}

void OnMouseMove(Slider& s, WPARAM keys, POINT p) {
    if (s.press.action == CTL_ZONE_THUMB && !s.press.warping) {
        // Read again on each move, so pressing or letting go of Ctrl or the right button switches
        // between fine and coarse in mid-drag.
        s.press.fineDrag = (keys & (MK_CONTROL | MK_RBUTTON)) != 0;
        TrackStep(s, p);
    } else if (s.press.action != CTL_ZONE_NONE) {
        // Moves in a line or page zone just refresh the pressed look; the steps come from the
        // timer, so shaking the mouse does not speed them up.
        ShowPressed(s, Zone(s, p));
    }
}

void OnTimer(Slider& s) {
    // KillTimer does not remove a WM_TIMER already in the queue, so a late tick can arrive after
    // the press has ended.
    if (s.press.action != CTL_ZONE_NONE) {
        // A timer message carries no coordinates, so the pointer comes from the message queue's
        // record.
        TrackStep(s, CtlRangeControl_MessagePoint(s.window));
    }
}

// ---- keyboard ----

int KeyCode(const Slider& s, WPARAM key) {
    switch (key) {
    case VK_PRIOR:
        return CTL_SB_PAGEUP;
    case VK_NEXT:
        return CTL_SB_PAGEDOWN;
    case VK_END:
        return CTL_SB_BOTTOM;
    case VK_HOME:
        return CTL_SB_TOP;
    case VK_UP:
        return CTL_SB_LINEUP;
    case VK_DOWN:
        return CTL_SB_LINEDOWN;
    case VK_RIGHT:
        // Left and right trade codes between the kinds because line up subtracts for a trackbar
        // and adds for a vertical fader in CtlScroll_NewPosition; with a positive step, Right
        // raises the value in both.
        return IsTrackbar(s) ? CTL_SB_LINEDOWN : CTL_SB_LINEUP;
    case VK_LEFT:
        return IsTrackbar(s) ? CTL_SB_LINEUP : CTL_SB_LINEDOWN;
    default:
        return -1;
    }
}

void OnKeyDown(Slider& s, WPARAM key) {
    // During a press neither scroll keys nor digits are taken, so the keyboard does not compete
    // with the mouse.
    if (Capturing(s)) {
        if (key == VK_ESCAPE) {
            s.range.position = s.press.valueAtPress;
            EndAction(s);
        }
        return;
    }
    const int code = KeyCode(s, key);
    if (code >= 0) {
        // A scroll key is just reported and the parent moves the control, while a digit sets the
        // position here and reports the result: 7 in a range 0..100 gives 70.
        Notify(s, code);
    } else if (key >= '0' && key <= '9' && s.press.action == CTL_ZONE_NONE) {
        SetPosition(s, CtlRange_DigitValue(s.range, static_cast<int>(key - '0')));
        Notify(s, CTL_SB_THUMBPOSITION, s.range.position);
    }
}

void OnKeyUp(Slider& s, WPARAM key) {
    // The virtual keys from VK_PRIOR to VK_DOWN are exactly the eight that KeyCode translates.
    // Holding one repeats its code, and the release closes the series.
    if (!Capturing(s) && key >= VK_PRIOR && key <= VK_DOWN) {
        Notify(s, CTL_SB_ENDSCROLL);
    }
}

// ---- range messages ----

void OnRangeChanged(Slider& s, WPARAM redraw) {
    // CtlRangeControl_Message has already clamped the position, but the thumb rectangle still
    // belongs to the old range and would be hit-tested there.
    CtlSlider_PlaceThumb(s.layout, s.range, s.range.position);
    if (redraw) {
        RedrawNow(s, true);
    }
}

LRESULT OnSetPos(Slider& s, WPARAM redraw, LPARAM value) {
    const int32_t clamped = CtlRange_Clamp(s.range, static_cast<int32_t>(value));
    // Compared before the position is overwritten, and in pixels: with a range 0..1000 on a travel
    // of 180, going from 500 to 502 stays on the same pixel and causes no repaint.
    const bool moves = CtlSlider_ValueToPixel(s.layout, s.range, clamped) !=
                       CtlSlider_ValueToPixel(s.layout, s.range, s.range.position);
    s.range.position = clamped;
    if (!redraw) {
        // Without a redraw the thumb rectangle still has to follow, or the hit zones would answer
        // for the old value.
        CtlSlider_PlaceThumb(s.layout, s.range, clamped);
    } else if (moves) {
        SetPosition(s, clamped);
    }
    return s.range.position;
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA& create, CtlSliderKind kind) {
    Slider* s = new (std::nothrow) Slider;
    if (s == nullptr) {
        // Makes the creation of the window fail, so no window exists without its record.
        return -1;
    }
    s->window = window;
    // The upper half holds the general window styles; the control's own bits are in the lower one.
    s->style = static_cast<uint32_t>(create.style) & 0xFFFF;
    s->layout.kind = kind;
    // Set before CtlRange_Update, which computes a taper span only for a tapered range. The limits
    // start at CtlRange's defaults, 0..100 with the position at 50.
    s->range.tapered = (s->style & CTLS_TAPER) != 0;
    CtlRange_Update(s->range);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
    Layout(*s);
    return 0;
}

void OnDestroy(HWND window, Slider* s) {
    CtlPress_StopRepeat(s->press, window);
    // Cleared before the delete, since messages such as WM_NCDESTROY still follow and must not
    // find the freed record.
    SetWindowLongPtrA(window, 0, 0);
    delete s;
}

LRESULT SliderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CtlSliderKind kind) {
    // Handled before the lookup, because the record does not exist yet.
    if (message == WM_CREATE) {
        return OnCreate(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam), kind);
    }
    Slider* s = StateOf(window);
    if (s == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (CtlRangeControl_Message(s->range, message, lParam, &result)) {
        // Tells setters from getters by number, so the getter messages must stay below
        // RCM_SETRANGE and the setters at or above it.
        if (message >= RCM_SETRANGE) {
            OnRangeChanged(*s, wParam);
        }
        return result;
    }
    // Signed, because a captured pointer can lie left of or above the client; meaningful for the
    // mouse messages alone.
    const POINT mouse = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_DESTROY:
        OnDestroy(window, s);
        return 0;
    case WM_SIZE:
        Layout(*s);
        return 0;
    case RCM_SETPOS:
        return OnSetPos(*s, wParam, lParam);
    case WM_PAINT:
        Paint(*s);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client itself, so erasing beforehand would just add flicker.
        return 0;
    case WM_SETFOCUS:
        // The bitmap value 1 asks Windows for a grey caret. Its size is fixed now from the thumb
        // less the inset on both sides, so a thumb of 20 gets 16.
        CreateCaret(window, reinterpret_cast<HBITMAP>(1),
                    s->layout.thumb.right - s->layout.thumb.left - 2 * kCaretInset,
                    s->layout.thumb.bottom - s->layout.thumb.top - 2 * kCaretInset);
        // A new caret starts hidden, so it is placed first and then appears on the thumb.
        PlaceCaret(*s);
        ShowCaret(window);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_ENABLE:
        RedrawNow(*s, true);
        return 0;
    case WM_CANCELMODE:
        EndAction(*s);
        return 0;
    case WM_GETDLGCODE:
        // During a press all keys are claimed so that Escape reaches OnKeyDown instead of the
        // dialog; otherwise arrows and characters suffice, and Tab stays with the dialog.
        return Capturing(*s) ? DLGC_WANTALLKEYS : DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_TIMER:
        OnTimer(*s);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(*s, wParam);
        break;
    case WM_KEYUP:
        OnKeyUp(*s, wParam);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(*s, wParam, mouse);
        break;
    case WM_LBUTTONDOWN:
        OnButtonDown(*s, mouse, false);
        break;
    case WM_LBUTTONDBLCLK:
        OnButtonDown(*s, mouse, true);
        break;
    case WM_LBUTTONUP:
        EndAction(*s);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK CtlFader_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The kind matters for WM_CREATE alone; afterwards the record's layout carries it.
    return SliderProc(window, message, wParam, lParam, CtlSliderKind::Fader);
}

LRESULT CALLBACK CtlTrackbar_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SliderProc(window, message, wParam, lParam, CtlSliderKind::Trackbar);
}
