/*
 * Runs a curve-editing window: it paints an EnvelopeModel's points and lines and turns mouse,
 * keyboard and ENVM_ messages into calls on that model. The window procedure finds the window's
 * EnvelopeEditor and hands it to the handler for the message. A left press picks a Drag kind and
 * takes the capture, mouse moves advance it, and a release, Escape, right press or loss of capture
 * ends it. Background and grid are painted through a buffer, while curve, rubber band and dragged
 * limit line are XORed on top, so they must be erased with the state they were drawn with.
 */
#include "controls/EnvelopeEditor.h"

#include "controls/CtlLib.h"
#include "controls/EnvelopeModel.h"

#include <windowsx.h>

#include <algorithm>
#include <new>

namespace {

constexpr int kGridColorIndex = 140;
constexpr int kLineColorIndex = 141;
// Shared by the painted limit line and the XOR line shown while it is dragged, so both cover the
// same columns.
constexpr int kLimitLineWidth = 2;
constexpr int kCursorHand = 105;
constexpr int kCursorHandBox = 106;
constexpr int kCursorMove = 107;

// What a left press started; the release, Escape or a right press end it.
enum class Drag { None, Point, Block, RubberBand, Limit };

// One per window, made in OnCreate and deleted in OnDestroy, with its address in the window's
// extra data. It owns the three pens and the backdrop bitmap; the font and the target windows are
// only referred to.
struct EnvelopeEditor {
    HWND window = nullptr;
    HFONT font = nullptr;
    COLORREF gridColor = 0;
    HPEN gridPen = nullptr;    // solid, for the grid
    HPEN dottedPen = nullptr;  // dotted, for the diagonal
    HPEN bandPen = nullptr;    // dotted black, for the rubber band
    bool diagonal = false;
    // Zero or less gives the centre and quarter lines instead of equal divisions; see
    // GridPositions.
    int32_t levelDivisions = -1;
    int32_t timeDivisions = -1;
    HBITMAP backdrop = nullptr;
    Drag drag = Drag::None;
    // For the rubber band this is the fixed corner. For a block drag it is the mouse position up
    // to which the movement has already been applied, kept separately for each axis.
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t bandX = -1;  // corner of the drawn rubber band, -1 when none is drawn
    int32_t bandY = -1;
    int32_t limitLineX = -1;  // x of the drawn limit-drag line, -1 when none is drawn
    // Set when a press on a line selected that segment's two points just for the drag; the
    // selection goes when the drag ends.
    bool temporarySelection = false;
    bool readOnly = false;
    // Holds back the change reports during a drag; the one at the release is still posted.
    bool quiet = false;
    bool enabled = true;
    HWND changeTarget = nullptr;
    HWND hoverTarget = nullptr;
    HWND limitTarget = nullptr;
    EnvelopeModel model;
};

// Null until OnCreate has stored the pointer and again once OnDestroy has cleared it; the window
// procedure then uses default handling.
EnvelopeEditor* EditorOf(HWND window) { return reinterpret_cast<EnvelopeEditor*>(GetWindowLongPtrA(window, 0)); }

void Beep() { MessageBeep(MB_OK); }

bool Capturing(const EnvelopeEditor& e) { return GetCapture() == e.window; }

void Invalidate(const EnvelopeEditor& e, bool erase) { InvalidateRect(e.window, nullptr, erase ? TRUE : FALSE); }

// The "redraw" wParam of the control's messages.
void RedrawIf(const EnvelopeEditor& e, WPARAM redraw) {
    if (redraw != 0) {
        // Invalidating only marks the area; UpdateWindow makes the paint happen before the message
        // returns to its sender.
        Invalidate(e, true);
        UpdateWindow(e.window);
    }
}

void Post(HWND target, UINT message, LPARAM lParam) {
    if (target != nullptr) {
        // Posted rather than sent, so the target handles it later and cannot re-enter the editor
        // in the middle of a change.
        PostMessageA(target, message, 0, lParam);
    }
}

// Packs two values the way the notifications carry them, keeping the low 16 bits of each: 3 and 5
// become 0x00050003, and -1 becomes 0xFFFF in its half.
LPARAM Words(int32_t low, int32_t high) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(low), static_cast<WORD>(high)));
}

LPARAM SelectionWords(const EnvelopeModel& m) { return Words(m.SelFirst(), m.SelLast()); }

// The words of a change reported at or during the end of a drag.
LPARAM DragWords(const EnvelopeModel& m) {
    return m.SelFirst() > 0 ? SelectionWords(m) : Words(m.Pressed(), m.Pressed());
}

void UpdatePens(EnvelopeEditor& e) {
    // Both are null on the first call, from OnCreate. Later calls may delete them because the
    // drawing functions put the DC's former pen back when they finish.
    for (HPEN pen : {e.gridPen, e.dottedPen}) {
        if (pen != nullptr) {
            DeleteObject(pen);
        }
    }
    e.gridPen = CreatePen(PS_SOLID, 1, e.gridColor);
    e.dottedPen = CreatePen(PS_DOT, 1, e.gridColor);
}

// --- The XOR overlay, drawn straight into the window --------------------------

// XOR drawing on the window DC; the destructor restores the DC.
class OverlayDc {
public:
    // Gets the window's DC itself, so the destructor has to release it.
    explicit OverlayDc(HWND window) : window_(window), dc_(GetDC(window)), own_(true) { Prepare(); }
    // Borrows a DC, as OnPaint does with the one from BeginPaint; the destructor restores its
    // state but leaves releasing it to the caller.
    explicit OverlayDc(HDC dc) : dc_(dc) { Prepare(); }
    ~OverlayDc() {
        SetROP2(dc_, rop_);
        // The Xor functions select pens of their own without undoing it; this one call takes the
        // last of them out of the DC.
        SelectObject(dc_, pen_);
        SelectObject(dc_, brush_);
        SetBkMode(dc_, bkMode_);
        if (own_) {
            ReleaseDC(window_, dc_);
        }
    }
    OverlayDc(const OverlayDc&) = delete;
    OverlayDc& operator=(const OverlayDc&) = delete;
    HDC dc() const { return dc_; }

private:
    void Prepare() {
        // With this mode a black pen inverts the pixels beneath it and any pen undoes itself when
        // the same shape is drawn a second time. That is how the overlay is erased without
        // repainting what lies under it.
        rop_ = SetROP2(dc_, R2_NOTXORPEN);
        pen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
        // Without a fill, Rectangle touches only the outline, so handles and rubber band leave
        // their insides alone.
        brush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        // Keeps the gaps of the dotted band pen from being drawn in the background colour.
        bkMode_ = SetBkMode(dc_, TRANSPARENT);
    }
    HWND window_ = nullptr;
    HDC dc_;
    bool own_ = false;
    int rop_ = 0;
    HGDIOBJ pen_ = nullptr;
    HGDIOBJ brush_ = nullptr;
    int bkMode_ = 0;
};

// Segments first..last (segment i joins points i and i + 1). The final
// segment of the curve reaches one pixel further so its end pixel is drawn.
void XorSegments(const EnvelopeModel& m, HDC dc, int32_t first, int32_t last) {
    // Callers may ask for segments that do not exist. Around point 0 the range -1..0 becomes 0..0,
    // around the last point it ends at the last segment, and with fewer than two points the loop
    // does not run.
    first = std::max(first, 0);
    last = std::min(last, m.Count() - 2);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int32_t i = first; i <= last; ++i) {
        const EnvelopePixel from = m.ToPixel(m.Point(i));
        EnvelopePixel to = m.ToPixel(m.Point(i + 1));
        // LineTo leaves out its end pixel, so a joint is inverted once, by the segment that starts
        // there. The last segment has no follower: from x 10 to 20 it would stop at 19, so the
        // target becomes 21.
        if (i == m.Count() - 2) {
            if (to.X != from.X) {
                to.X += to.X > from.X ? 1 : -1;
            } else {
                to.Y += to.Y > from.Y ? 1 : -1;
            }
        }
        MoveToEx(dc, from.X, from.Y, nullptr);
        LineTo(dc, to.X, to.Y);
    }
}

void XorHandle(const EnvelopeModel& m, HDC dc, int32_t index) {
    if (index < 0 || index >= m.Count()) {
        return;
    }
    const EnvelopePixel p = m.ToPixel(m.Point(index));
    // The pen depends on the selection, so a handle has to be erased before its point is selected
    // or deselected. Code that changes the selection without doing so must invalidate the window
    // instead.
    SelectObject(dc, m.IsSelected(index) ? CtlLib_GetPen(kLineColorIndex) : GetStockObject(BLACK_PEN));
    const int r = EnvelopeModel::kHandleRadius;
    Rectangle(dc, p.X - r, p.Y - r, p.X + r, p.Y + r);
}

void XorCurve(const EnvelopeEditor& e, HDC dc) {
    // A disabled editor has no curve on the screen, so there is nothing to erase either; WM_ENABLE
    // repaints the window when this changes.
    if (!e.enabled) {
        return;
    }
    XorSegments(e.model, dc, 0, e.model.Count() - 2);
    for (int32_t i = 0; i < e.model.Count(); ++i) {
        XorHandle(e.model, dc, i);
    }
}

void XorCurve(const EnvelopeEditor& e) {
    OverlayDc overlay(e.window);
    XorCurve(e, overlay.dc());
}

// The part of the curve a point drag changes: the point's two segments and
// its handle.
void XorAround(const EnvelopeEditor& e, int32_t index) {
    if (!e.enabled) {
        return;
    }
    // Called once before the point moves and once after it. The first call must still see the old
    // position, or the old lines remain on the screen.
    OverlayDc overlay(e.window);
    XorSegments(e.model, overlay.dc(), index - 1, index);
    XorHandle(e.model, overlay.dc(), index);
}

void XorBand(const EnvelopeEditor& e, HDC dc) {
    // The first move of a drag finds -1 here and therefore only draws, with nothing to erase.
    if (e.bandX < 0 || e.bandPen == nullptr) {
        return;
    }
    SelectObject(dc, e.bandPen);
    // The mouse may go to any side of the anchor, so the corners are sorted. Rectangle leaves out
    // its right and bottom edge, hence the + 1: anchor 10 and corner 4 give 4 to 11, which covers
    // pixels 4 to 10.
    Rectangle(dc, std::min(e.anchorX, e.bandX), std::min(e.anchorY, e.bandY), std::max(e.anchorX, e.bandX) + 1,
              std::max(e.anchorY, e.bandY) + 1);
}

void XorLimitDragLine(const EnvelopeEditor& e, HDC dc) {
    if (e.limitLineX < 0) {
        return;
    }
    SelectObject(dc, CtlLib_GetPen(kLineColorIndex));
    for (int dx = 0; dx < kLimitLineWidth; ++dx) {
        MoveToEx(dc, e.limitLineX + dx, 0, nullptr);
        LineTo(dc, e.limitLineX + dx, e.model.Height());
    }
}

void XorBand(const EnvelopeEditor& e) {
    OverlayDc overlay(e.window);
    XorBand(e, overlay.dc());
}

void XorLimitDragLine(const EnvelopeEditor& e) {
    OverlayDc overlay(e.window);
    XorLimitDragLine(e, overlay.dc());
}

// --- Painting -------------------------------------------------------------------

void DrawLine(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// n lines dividing `extent` into equal parts, or the centre and (unless
// `centreOnly`) quarter lines when n is not positive.
template <typename Draw>
void GridPositions(int32_t extent, int32_t divisions, bool centreOnly, Draw draw) {
    if (divisions > 0) {
        for (int32_t i = 1; i < divisions; ++i) {
            // MulDiv rounds to the nearest pixel and does not overflow on the way: an extent of
            // 100 in 3 parts gives lines at 33 and 67.
            draw(MulDiv(extent, i, divisions));
        }
        return;
    }
    // An extent of 200 gives 100, then 50 and 150 unless only the centre is wanted.
    draw(extent / 2);
    if (!centreOnly) {
        draw(extent / 4);
        draw(3 * extent / 4);
    }
}

void DrawBackground(const EnvelopeEditor& e, HDC dc, const RECT& client, bool erase) {
    BITMAP info;
    // GetObject also supplies the bitmap's size for the stretch. When it fails, or no memory DC
    // can be had, the plain background below is used.
    if (e.backdrop != nullptr && GetObjectA(e.backdrop, sizeof info, &info) != 0) {
        HDC source = CreateCompatibleDC(dc);
        if (source != nullptr) {
            HGDIOBJ old = SelectObject(source, e.backdrop);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
            return;
        }
    }
    if (erase) {
        // The class value may be a system colour number plus one instead of a real brush; FillRect
        // accepts both.
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetClassLongPtrA(e.window, GCLP_HBRBACKGROUND)));
    }
}

void DrawGrid(const EnvelopeEditor& e, HDC dc, const RECT& client) {
    // The style is read at each paint, so a changed grid style shows at the next repaint without a
    // message of its own.
    const LONG grid = GetWindowLongA(e.window, GWL_STYLE) & ENVS_GRIDMASK;
    if (grid == ENVS_NOGRID || e.gridPen == nullptr) {
        return;
    }
    const bool centreOnly = grid == ENVS_CENTERLINES;
    HGDIOBJ old = SelectObject(dc, e.gridPen);
    GridPositions(client.bottom, e.levelDivisions, centreOnly, [&](int y) { DrawLine(dc, 0, y, client.right, y); });
    GridPositions(client.right, e.timeDivisions, centreOnly, [&](int x) { DrawLine(dc, x, 0, x, client.bottom); });
    SelectObject(dc, old);
}

void DrawDiagonal(const EnvelopeEditor& e, HDC dc, const RECT& client) {
    if (!e.diagonal || e.dottedPen == nullptr) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, e.dottedPen);
    // Unlike the rubber band, the diagonal has its gaps filled, with the window colour, so it
    // stays readable over a backdrop.
    const int bkMode = SetBkMode(dc, OPAQUE);
    const COLORREF bk = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawLine(dc, 0, client.bottom - 1, client.right - 1, 0);
    SetBkColor(dc, bk);
    SetBkMode(dc, bkMode);
    SelectObject(dc, old);
}

void DrawLimitLine(const EnvelopeEditor& e, HDC dc, const RECT& client) {
    if (!e.enabled || !e.model.LimitMode()) {
        return;
    }
    const int x = e.model.LimitX();
    const RECT line = {x, 0, x + kLimitLineWidth, client.bottom};
    // Painted solid as part of the background, not XORed, so moving or hiding it takes a repaint.
    FillRect(dc, &line, CtlLib_GetBrush(kLineColorIndex));
}

void DrawBuffered(const EnvelopeEditor& e, HDC dc, const RECT& client, bool erase) {
    DrawBackground(e, dc, client, erase);
    DrawGrid(e, dc, client);
    DrawDiagonal(e, dc, client);
    DrawLimitLine(e, dc, client);
    // DrawFocusRect is an XOR too. Painting includes it only while the window has the focus, and
    // the focus messages then toggle it on the screen.
    if (GetFocus() == e.window) {
        DrawFocusRect(dc, &client);
    }
}

LRESULT OnPaint(EnvelopeEditor& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(e.window, &ps);
    if (dc == nullptr) {
        return 0;
    }
    RECT client;
    GetClientRect(e.window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is made from the paint DC; a new memory DC holds a monochrome bitmap, and one
    // made from it would have no colours.
    HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (bitmap != nullptr) {
        // The buffer starts undefined, so it is always filled.
        HGDIOBJ old = SelectObject(memory, bitmap);
        DrawBuffered(e, memory, client, true);
        const RECT& area = ps.rcPaint;
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top,
               SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a DC, so the former one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    } else {
        // Without a buffer the same drawing goes straight to the window. The background is then
        // filled only if Windows asked for an erase.
        DrawBuffered(e, dc, client, ps.fErase != FALSE);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    {
        // The overlay of a drag in progress is drawn again too, so that the
        // next move erases what is on the screen.
        OverlayDc overlay(dc);
        // The DC from BeginPaint is clipped to the area being repainted, so overlay pixels outside
        // it, which are still on the screen, are not inverted a second time.
        XorCurve(e, overlay.dc());
        XorBand(e, overlay.dc());
        XorLimitDragLine(e, overlay.dc());
    }
    EndPaint(e.window, &ps);
    return 0;
}

// --- Mouse ----------------------------------------------------------------------

EnvelopeEditorPoint ClampedToAxes(const EnvelopeModel& m, EnvelopeEditorPoint p) {
    // An axis may run backwards, with its min above its max; std::clamp needs its bounds in order,
    // so they are sorted here.
    p.Time = std::clamp(p.Time, std::min(m.TimeMin(), m.TimeMax()), std::max(m.TimeMin(), m.TimeMax()));
    p.Level = std::clamp(p.Level, std::min(m.LevelMin(), m.LevelMax()), std::max(m.LevelMin(), m.LevelMax()));
    return p;
}

void PostHover(const EnvelopeEditor& e, int32_t x, int32_t y) {
    const EnvelopeModel& m = e.model;
    // While a point is held, its own stored position is reported, not the place under the mouse.
    const bool holding = (e.drag == Drag::Point || e.drag == Drag::Block) && m.Pressed() >= 0;
    const EnvelopeEditorPoint p = ClampedToAxes(m, holding ? m.Point(m.Pressed()) : m.ToPoint(x, y));
    Post(e.hoverTarget, ENVN_HOVER, Words(p.Time, p.Level));
}

void PostDragChange(const EnvelopeEditor& e) {
    // Changes are reported during a drag only when a hover target is set and the quiet flag is
    // off, although they go to the change target.
    if (e.hoverTarget != nullptr && !e.quiet) {
        Post(e.changeTarget, ENVN_CHANGED, DragWords(e.model));
    }
}

void StartCapture(EnvelopeEditor& e, Drag drag, HCURSOR cursor) {
    e.drag = drag;
    // The capture keeps moves and the release coming when the mouse leaves the window. The drag
    // handlers rely on it and do nothing once it is gone.
    SetCapture(e.window);
    if (cursor != nullptr) {
        SetCursor(cursor);
    }
}

void EndTemporarySelection(EnvelopeEditor& e) {
    if (e.temporarySelection) {
        e.temporarySelection = false;
        e.model.SelectNone();
        Invalidate(e, false);
    }
}

// Deletes point k with the curve redrawn around it; beeps when refused.
bool DeleteWithRedraw(EnvelopeEditor& e, int32_t k) {
    // The whole curve is erased and drawn again because a deletion renumbers the points behind it.
    // The second call is needed after a refusal as well, as it brings the unchanged curve back.
    XorCurve(e);
    const bool deleted = e.model.Delete(k);
    XorCurve(e);
    if (!deleted) {
        Beep();
    }
    return deleted;
}

// A press is tried against the points, then the limit line, then the curve, and on empty ground it
// starts a rubber band. A hit on a selected point drags the whole selection, one on an unselected
// point that point alone, unless it is locked.
LRESULT OnLeftDown(EnvelopeEditor& e, int32_t x, int32_t y, bool doubleClick) {
    if (e.readOnly) {
        Beep();
        return 0;
    }
    SetFocus(e.window);
    EnvelopeModel& m = e.model;
    int32_t k = m.HitPoint(x, y);
    if (k == EnvelopeModel::kNone) {
        // The first press of the double click has already acted here, so the second one starts
        // nothing.
        if (doubleClick) {
            return 0;
        }
        if (m.HitLimit(x, y)) {
            m.SetPressed(m.Count() - 1);
            e.limitLineX = -1;
            StartCapture(e, Drag::Limit, CtlLib_GetCursor(IDC_SIZEWE));
            return 0;
        }
        const int32_t segment = m.HitCurve(x, y);
        if (segment == EnvelopeModel::kNone) {
            if (m.HasSelection()) {
                // Only marks the window; the paint comes later and sees the selection already
                // cleared.
                Invalidate(e, false);
            }
            m.SelectNone();
            e.anchorX = x;
            e.anchorY = y;
            e.bandX = -1;
            e.bandY = -1;
            StartCapture(e, Drag::RubberBand, nullptr);
            return 0;
        }
        // The number of points is fixed when minimum and capacity are equal, so nothing can be
        // inserted. The segment's two ends are selected instead, and since k is then a selected
        // point, the code below starts a block drag.
        if (m.MinPoints() == m.Capacity()) {
            XorCurve(e);
            m.SelectRange(segment, segment + 1);
            XorCurve(e);
            e.temporarySelection = true;
            k = segment;
        } else {
            XorCurve(e);
            // A new point falls through to the code below, so the same press that inserts it can
            // also drag it.
            k = m.InsertAt(x, y);
            XorCurve(e);
            if (k == EnvelopeModel::kNone) {
                Beep();
                return 0;
            }
        }
    } else if (doubleClick) {
        if (DeleteWithRedraw(e, k)) {
            Post(e.changeTarget, ENVN_CHANGED, Words(k, 0));
        }
        return 0;
    }
    if (!m.IsSelected(k)) {
        if (m.IsLocked(k)) {
            Beep();
            return 0;
        }
        m.SetPressed(k);
        // Keeps a copy for CancelDrag to restore; a release or DropDrag discards it.
        m.SaveForPointDrag();
        StartCapture(e, Drag::Point, CtlLib_GetCursor(kCursorHand));
        return 0;
    }
    m.SetPressed(k);
    m.SaveForBlockDrag();
    e.anchorX = x;
    e.anchorY = y;
    StartCapture(e, Drag::Block, CtlLib_GetCursor(kCursorMove));
    return 0;
}

LRESULT OnMouseMove(EnvelopeEditor& e, int32_t x, int32_t y, WPARAM keys) {
    PostHover(e, x, y);
    if (!Capturing(e)) {
        return 0;
    }
    EnvelopeModel& m = e.model;
    switch (e.drag) {
    case Drag::Limit:
        // Drawn once at the old place to erase and once at the new one. The captured mouse can be
        // left of the window; a negative x draws nothing, and the next erase then skips it as
        // well.
        XorLimitDragLine(e);
        e.limitLineX = x;
        XorLimitDragLine(e);
        break;
    case Drag::RubberBand:
        XorBand(e);
        // Keeps the corner inside the window and not negative, as a negative x would mean that no
        // band is drawn. The inner max keeps the bounds in order for a window of zero width.
        e.bandX = std::clamp(x, 0, std::max(m.Width() - 1, 0));
        e.bandY = std::clamp(y, 0, std::max(m.Height() - 1, 0));
        XorBand(e);
        break;
    case Drag::Block: {
        const EnvelopeEditorPoint from = m.ToPoint(e.anchorX, e.anchorY);
        const EnvelopeEditorPoint to = m.ToPoint(x, y);
        const EnvelopeBlockMove moved =
            m.MoveBlock(to.Time - from.Time, to.Level - from.Level, (keys & MK_CONTROL) != 0);
        // An axis that did not move keeps its anchor, so small mouse steps add up. With ten pixels
        // to a unit, steps of 4 pixels are measured as 4, 8 and 12 from the same place instead of
        // being lost one by one.
        if (moved.Time) {
            e.anchorX = x;
        }
        if (moved.Level) {
            e.anchorY = y;
        }
        if (moved.Time || moved.Level) {
            // Several points may have moved, so the window is repainted rather than XORed segment
            // by segment.
            Invalidate(e, false);
        }
        PostDragChange(e);
        break;
    }
    case Drag::Point:
        XorAround(e, m.Pressed());
        m.DragPoint(m.Pressed(), x, y);
        XorAround(e, m.Pressed());
        PostDragChange(e);
        break;
    case Drag::None:
        break;
    }
    return 0;
}

void EndLimitDrag(EnvelopeEditor& e, int32_t x) {
    EnvelopeModel& m = e.model;
    // The line is erased while its x is still known. The model's limit has not changed during the
    // drag; it is set once, here.
    XorLimitDragLine(e);
    e.limitLineX = -1;
    const int32_t time =
        std::clamp(m.ToPoint(x, 0).Time, std::min(m.TimeMin(), m.TimeMax()), std::max(m.TimeMin(), m.TimeMax()));
    m.SetLimit(time);
    // The resting limit line is part of the painted background, so it takes a repaint to move it.
    Invalidate(e, true);
    Post(e.limitTarget, ENVN_LIMITCHANGED, static_cast<LPARAM>(time));
}

void EndRubberBand(EnvelopeEditor& e, int32_t x, int32_t y) {
    EnvelopeModel& m = e.model;
    XorBand(e);
    e.bandX = -1;
    // The release position is used, limited like the corner in OnMouseMove, so a click without any
    // move selects within a rectangle of one position.
    m.SelectInRectangle(e.anchorX, e.anchorY, std::clamp(x, 0, std::max(m.Width() - 1, 0)),
                        std::clamp(y, 0, std::max(m.Height() - 1, 0)));
    Invalidate(e, false);
}

LRESULT OnLeftUp(EnvelopeEditor& e, int32_t x, int32_t y) {
    if (!Capturing(e)) {
        return 0;
    }
    // From here on the new positions are final and Escape can no longer bring the old ones back.
    e.model.DiscardSaved();
    if (e.drag == Drag::Limit) {
        EndLimitDrag(e, x);
    } else if (e.drag == Drag::RubberBand) {
        EndRubberBand(e, x, y);
    } else {
        Post(e.changeTarget, ENVN_CHANGED, DragWords(e.model));
    }
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. OnCaptureChanged
    // then finds no drag and does not report the change a second time.
    e.drag = Drag::None;
    ReleaseCapture();
    // Cleared only after the report above, which reads the selection for its point numbers.
    EndTemporarySelection(e);
    e.model.SetPressed(EnvelopeModel::kNone);
    return 0;
}

// Ends whatever the left button started, leaving the points where they are;
// the capture is left to the caller.
void DropDrag(EnvelopeEditor& e) {
    // Does nothing unless a band is drawn, so it needs no test for the kind of drag.
    XorBand(e);
    e.bandX = -1;
    if (e.drag == Drag::Limit) {
        XorLimitDragLine(e);
        e.limitLineX = -1;
    }
    e.drag = Drag::None;
    e.model.DiscardSaved();
    e.model.SetPressed(EnvelopeModel::kNone);
    EndTemporarySelection(e);
}

// Another window took the mouse mid-drag (a dialog or a menu opening): the
// drag ends with nothing of it left drawn, and points it moved stay where
// they are shown and are reported as at a release.
LRESULT OnCaptureChanged(EnvelopeEditor& e, HWND taker) {
    if (taker == e.window || e.drag == Drag::None) {
        return 0;
    }
    // The report comes before DropDrag, which clears the pressed point and the temporary selection
    // that DragWords reads.
    if (e.drag == Drag::Point || e.drag == Drag::Block) {
        Post(e.changeTarget, ENVN_CHANGED, DragWords(e.model));
    }
    DropDrag(e);
    return 0;
}

LRESULT OnRightDown(EnvelopeEditor& e, int32_t x, int32_t y, bool doubleClick) {
    if (e.readOnly) {
        Beep();
        return 0;
    }
    if (Capturing(e)) {
        // DropDrag first, so that the drag is already None when ReleaseCapture triggers
        // OnCaptureChanged.
        DropDrag(e);
        ReleaseCapture();
        return 0;
    }
    const int32_t k = e.model.HitPoint(x, y);
    if (k == EnvelopeModel::kNone) {
        Beep();
        return 0;
    }
    // The second press of a double click deletes nothing; otherwise a quick double click could
    // remove two points.
    if (!doubleClick && DeleteWithRedraw(e, k)) {
        Post(e.changeTarget, ENVN_CHANGED, Words(e.model.SelFirst(), k));
    }
    return 0;
}

LRESULT OnSetCursor(EnvelopeEditor& e, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    POINT p;
    // WM_SETCURSOR carries a hit-test code but no coordinates, so the position is asked for and
    // converted to client coordinates for the model.
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    const EnvelopeModel& m = e.model;
    const int32_t k = m.HitPoint(p.x, p.y);
    LPCSTR cursor = IDC_ARROW;
    if (k != EnvelopeModel::kNone) {
        cursor = m.IsLocked(k) ? IDC_ARROW : MAKEINTRESOURCEA(kCursorHand);
    } else if (m.HitCurve(p.x, p.y) != EnvelopeModel::kNone) {
        cursor = MAKEINTRESOURCEA(kCursorHandBox);
    } else if (m.HitLimit(p.x, p.y)) {
        cursor = IDC_SIZEWE;
    }
    SetCursor(CtlLib_GetCursor(cursor));
    // TRUE ends the processing; otherwise the class cursor would replace this one.
    return TRUE;
}

// --- Keyboard -------------------------------------------------------------------

bool KeyDown(int key) { return GetKeyState(key) < 0; }

// The Escape counterpart of DropDrag: points moved by the drag return to their saved places, and
// -1 is reported instead of point numbers. The capture and a temporary selection remain until the
// key is released.
void CancelDrag(EnvelopeEditor& e) {
    EnvelopeModel& m = e.model;
    XorBand(e);
    e.bandX = -1;
    if (e.drag == Drag::Limit) {
        XorLimitDragLine(e);
        e.limitLineX = -1;
        Invalidate(e, true);
    }
    e.drag = Drag::None;
    if (m.RestoreSaved()) {
        Invalidate(e, false);
        Post(e.changeTarget, ENVN_CHANGED, static_cast<LPARAM>(-1));
    }
    m.SetPressed(EnvelopeModel::kNone);
}

// Moves the system cursor by one pixel within the control's window.
void NudgeCursor(const EnvelopeEditor& e, int dx, int dy) {
    POINT p;
    RECT bounds;
    if (!GetCursorPos(&p) || !GetWindowRect(e.window, &bounds)) {
        return;
    }
    const POINT moved = {p.x + dx, p.y + dy};
    if (PtInRect(&bounds, moved)) {
        // Moving the cursor produces a WM_MOUSEMOVE, and OnMouseMove then moves the dragged
        // points. This gives the arrow keys single-pixel control during a drag.
        SetCursorPos(moved.x, moved.y);
    }
}

void Nudge(EnvelopeEditor& e, int32_t deltaTime, int32_t deltaLevel) {
    if (!e.model.HasSelection()) {
        return;
    }
    // Passes true where a mouse drag passes the state of the Ctrl key; the steps are in axis
    // units, not pixels.
    const EnvelopeBlockMove moved = e.model.MoveBlock(deltaTime, deltaLevel, true);
    if (moved.Time || moved.Level) {
        Invalidate(e, false);
        Post(e.changeTarget, ENVN_CHANGED, SelectionWords(e.model));
    }
}

void OnArrow(EnvelopeEditor& e, int key) {
    EnvelopeModel& m = e.model;
    const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
    if (Capturing(e) && (e.drag == Drag::Point || e.drag == Drag::Block)) {
        NudgeCursor(e, dx, dy);
        return;
    }
    const bool shift = KeyDown(VK_SHIFT);
    // Ctrl with an arrow moves the selection by one unit. Ctrl+Shift+Left or Right without a
    // selection is let through, so that it reaches the extension below.
    if (KeyDown(VK_CONTROL) && (m.HasSelection() || !shift || dx == 0)) {
        // Screen y grows downwards and levels upwards: the Up key gives dy -1 and so a level
        // change of +1.
        Nudge(e, dx, -dy);
        return;
    }
    if (shift && dx != 0) {
        dx < 0 ? m.ExtendLeft() : m.ExtendRight();
        Invalidate(e, false);
    }
}

LRESULT OnKeyDown(EnvelopeEditor& e, WPARAM key, LPARAM lParam) {
    if (e.readOnly) {
        Beep();
        return 0;
    }
    EnvelopeModel& m = e.model;
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    switch (key) {
    case VK_TAB:
        if (ctrl) {
            m.SelectNextPoint(shift);
            Invalidate(e, false);
        } else {
            // WM_GETDLGCODE claims Tab from the dialog, so the control has to ask the parent to
            // move the focus: 0 for the next control, 1 for the previous one.
            PostMessageA(GetParent(e.window), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        }
        break;
    case VK_ESCAPE:
        if (Capturing(e)) {
            CancelDrag(e);
        } else {
            // Escape is claimed as well, so without a drag to cancel it is handed on to the
            // parent.
            PostMessageA(GetParent(e.window), WM_KEYDOWN, VK_ESCAPE, lParam);
        }
        break;
    case VK_END:
    case VK_HOME:
        if (shift && m.HasSelection()) {
            key == VK_END ? m.ExtendToEnd() : m.ExtendToStart();
            Invalidate(e, false);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        OnArrow(e, static_cast<int>(key));
        break;
    case VK_INSERT:
        // Without a selection Insert is ignored silently; the beep is for an insertion the model
        // refuses.
        if (m.HasSelection()) {
            if (m.InsertAfterSelection()) {
                Invalidate(e, true);
                Post(e.changeTarget, ENVN_CHANGED, SelectionWords(m));
            } else {
                Beep();
            }
        }
        break;
    case VK_DELETE:
        if (m.DeleteSelection()) {
            Invalidate(e, true);
            Post(e.changeTarget, ENVN_CHANGED, SelectionWords(m));
        } else {
            Beep();
        }
        break;
    case 'A':
        // Ctrl+A selects everything and Ctrl+Shift+A nothing; neither is allowed while the model
        // is dragging.
        if (ctrl && !m.Dragging()) {
            shift ? m.SelectNone() : m.SelectAll();
            Invalidate(e, false);
        }
        break;
    default:
        break;
    }
    return 0;
}

LRESULT OnKeyUp(EnvelopeEditor& e, WPARAM key) {
    if (e.readOnly) {
        Beep();
        return 0;
    }
    if (key == VK_ESCAPE) {
        // After CancelDrag the capture is still held with no drag left. The button-up path
        // releases it and ends a temporary selection; without the capture it returns at once.
        OnLeftUp(e, 0, 0);
    }
    return 0;
}

// --- Life cycle and the control's messages -------------------------------------

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create) {
    // The allocation must not throw through the window procedure; returning -1 makes the creation
    // of the window fail instead.
    EnvelopeEditor* e = new (std::nothrow) EnvelopeEditor;
    if (e == nullptr) {
        return -1;
    }
    if (e->model.SetCapacity(EnvelopeModel::kMinCapacity) == 0) {
        // The pointer is not stored in the window yet, so OnDestroy would not find this object and
        // it has to be deleted here.
        delete e;
        return -1;
    }
    e->window = window;
    e->gridColor = CtlLib_GetColor(kGridColorIndex);
    UpdatePens(*e);
    e->bandPen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    RECT client;
    GetClientRect(window, &client);
    e->model.SetClientSize(client.right, client.bottom);
    // From here on messages reach the handlers, so the model, pens and size are set up before it.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(e));
    if (create->lpszName != nullptr) {
        SetWindowTextA(window, create->lpszName);
    }
    return 0;
}

void OnDestroy(HWND window, EnvelopeEditor* e) {
    // Cleared first, so that messages arriving later, such as WM_NCDESTROY, get default handling
    // and do not reach the deleted object.
    SetWindowLongPtrA(window, 0, 0);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(e->backdrop), static_cast<HGDIOBJ>(e->gridPen),
                           static_cast<HGDIOBJ>(e->dottedPen), static_cast<HGDIOBJ>(e->bandPen)}) {
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
    delete e;
}

void SetBackdrop(EnvelopeEditor& e, HBITMAP bitmap) {
    // The editor owns the bitmap it is given and deletes it when another, or null, replaces it.
    // Setting the same one again must not delete it.
    if (e.backdrop != nullptr && e.backdrop != bitmap) {
        DeleteObject(e.backdrop);
    }
    e.backdrop = bitmap;
    Invalidate(e, false);
}

// Stores a value and repaints when it changed.
template <typename T>
void SetAndInvalidate(EnvelopeEditor& e, T& field, T value) {
    if (field != value) {
        field = value;
        Invalidate(e, false);
    }
}

int32_t Int(LPARAM value) { return static_cast<int32_t>(value); }

// The count in wParam, clamped so that no huge value wraps around.
int32_t Count(WPARAM value) { return static_cast<int32_t>(std::min<WPARAM>(value, EnvelopeModel::kMaxCapacity + 1)); }

// An axis end: stored as it is, the points stay where they are.
LRESULT SetAxisEnd(EnvelopeEditor& e, void (EnvelopeModel::*set)(int32_t), WPARAM redraw, LPARAM value) {
    (e.model.*set)(Int(value));
    RedrawIf(e, redraw);
    return value;
}

// A message that replaces the curve ends the drag in progress, as another
// window taking the mouse would, before the model drops the drag's state.
void EndDragForNewCurve(EnvelopeEditor& e) {
    if (e.drag != Drag::None) {
        // Sets the drag to None before the capture goes, so OnCaptureChanged stays silent and no
        // change is reported for the old curve.
        DropDrag(e);
        ReleaseCapture();
    }
}

LRESULT OnSetGridColor(EnvelopeEditor& e, COLORREF color) {
    if (e.gridColor != color) {
        e.gridColor = color;
        UpdatePens(e);
        Invalidate(e, false);
    }
    return 0;
}

LRESULT OnSetBkColor(EnvelopeEditor& e, COLORREF color) {
    // The brush belongs to the window class, so other editors of the same class take the new
    // colour at their next repaint.
    SetClassLongPtrA(e.window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(CreateSolidBrush(color)));
    Invalidate(e, false);
    return 0;
}

// The messages about the window: its look, its targets and its input.
LRESULT OnViewMessage(EnvelopeEditor& e, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ENVM_SETBACKDROP:
        SetBackdrop(e, reinterpret_cast<HBITMAP>(lParam));
        return 0;
    case ENVM_SETCHANGETARGET:
        e.quiet = wParam != 0;
        e.changeTarget = reinterpret_cast<HWND>(lParam);
        return 1;
    case ENVM_SETHOVERTARGET:
        e.hoverTarget = reinterpret_cast<HWND>(lParam);
        return 1;
    case ENVM_SETLIMITTARGET:
        e.limitTarget = reinterpret_cast<HWND>(lParam);
        return 1;
    case ENVM_SETDIAGONAL:
        SetAndInvalidate(e, e.diagonal, wParam != 0);
        return 0;
    case ENVM_SETGRIDCOLOR:
        return OnSetGridColor(e, static_cast<COLORREF>(lParam));
    case ENVM_SETBKCOLOR:
        return OnSetBkColor(e, static_cast<COLORREF>(lParam));
    case ENVM_SETLEVELDIVISIONS:
        SetAndInvalidate(e, e.levelDivisions, Int(lParam));
        return 0;
    case ENVM_SETTIMEDIVISIONS:
        SetAndInvalidate(e, e.timeDivisions, Int(lParam));
        return 0;
    case ENVM_SETREADONLY:
        e.readOnly = wParam != 0;
        return 1;
    default:
        return 0;
    }
}

LRESULT OnSetLimit(EnvelopeEditor& e, int32_t limit) {
    e.model.SetLimit(limit);
    // The limit is stored in either mode, but its line is on the screen only in limit mode.
    if (e.model.LimitMode()) {
        Invalidate(e, false);
    }
    return 0;
}

LRESULT OnGetLimit(EnvelopeEditor& e, LPARAM lParam) {
    // The value goes through the pointer, as it does for a null pointer not at all; the message
    // result is 0 either way.
    if (lParam != 0) {
        *reinterpret_cast<int32_t*>(lParam) = e.model.Limit();
    }
    return 0;
}

// The messages about the decay limit and the point bounds.
LRESULT OnLimitMessage(EnvelopeEditor& e, UINT message, WPARAM wParam, LPARAM lParam) {
    EnvelopeModel& m = e.model;
    switch (message) {
    case ENVM_LOCKPOINT:
        // The point is in lParam and the flag in wParam here, while the bound messages below carry
        // the point in wParam and the bound in lParam.
        return m.LockPoint(Int(lParam), wParam != 0) ? 1 : 0;
    case ENVM_SETPOINTLEVELMIN:
        return m.SetPointLevelMin(Count(wParam), Int(lParam)) ? 1 : 0;
    case ENVM_SETPOINTLEVELMAX:
        return m.SetPointLevelMax(Count(wParam), Int(lParam)) ? 1 : 0;
    case ENVM_SETPOINTTIMEMIN:
        return m.SetPointTimeMin(Count(wParam), Int(lParam)) ? 1 : 0;
    case ENVM_SETPOINTTIMEMAX:
        return m.SetPointTimeMax(Count(wParam), Int(lParam)) ? 1 : 0;
    case ENVM_CLEARPOINTBOUNDS:
        return m.ClearPointBounds(Count(wParam)) ? 1 : 0;
    case ENVM_SETLEVELONLYDRAG:
        m.SetLevelOnlyDrag(wParam != 0);
        return 0;
    case ENVM_SETLIMITMODE:
        if (m.SetLimitMode(wParam != 0)) {
            Invalidate(e, false);
        }
        return 0;
    case ENVM_SETLIMIT:
        return OnSetLimit(e, Int(lParam));
    case ENVM_GETLIMIT:
        return OnGetLimit(e, lParam);
    default:
        return OnViewMessage(e, message, wParam, lParam);
    }
}

// The messages about the curve and its axes; the rest pass on.
LRESULT OnControlMessage(EnvelopeEditor& e, UINT message, WPARAM wParam, LPARAM lParam) {
    EnvelopeModel& m = e.model;
    LRESULT result = 0;
    // The drag ends before the model is asked, so it is over even if the model then refuses the
    // new curve.
    if (message == ENVM_RESET || message == ENVM_SETCAPACITY || message == ENVM_SETPOINTS ||
        message == ENVM_NORMALIZE) {
        EndDragForNewCurve(e);
    }
    switch (message) {
    case ENVM_RESET:
        result = m.Reset() ? 1 : 0;
        RedrawIf(e, wParam);
        return result;
    case ENVM_SETCAPACITY:
        // Checked before the conversion to 32 bits, which in a 64-bit process would turn
        // 0x100000004 into an acceptable-looking 4.
        result = m.SetCapacity(lParam < 0 || lParam > EnvelopeModel::kMaxCapacity ? 0 : Int(lParam));
        if (result != 0) {
            RedrawIf(e, wParam);
        }
        return result;
    case ENVM_GETCAPACITY:
        return m.Capacity();
    case ENVM_GETPOINTS:
        return m.GetPoints(reinterpret_cast<EnvelopeEditorPoint*>(lParam), Count(wParam));
    case ENVM_SETPOINTS:
        result = m.SetPoints(reinterpret_cast<const EnvelopeEditorPoint*>(lParam), Count(wParam));
        if (result != 0) {
            // wParam holds the count in this message, so there is no redraw flag and a successful
            // change is shown at once.
            RedrawIf(e, 1);
        }
        return result;
    case ENVM_GETLEVELMIN:
        return m.LevelMin();
    case ENVM_GETLEVELMAX:
        return m.LevelMax();
    case ENVM_GETTIMEMIN:
        return m.TimeMin();
    case ENVM_GETTIMEMAX:
        return m.TimeMax();
    case ENVM_SETLEVELMIN:
        return SetAxisEnd(e, &EnvelopeModel::SetLevelMin, wParam, lParam);
    case ENVM_SETLEVELMAX:
        return SetAxisEnd(e, &EnvelopeModel::SetLevelMax, wParam, lParam);
    case ENVM_SETTIMEMIN:
        return SetAxisEnd(e, &EnvelopeModel::SetTimeMin, wParam, lParam);
    case ENVM_SETTIMEMAX:
        return SetAxisEnd(e, &EnvelopeModel::SetTimeMax, wParam, lParam);
    case ENVM_SETMINPOINTS:
        result = m.SetMinPoints(lParam < 0 || lParam > EnvelopeModel::kMaxCapacity ? 0 : Int(lParam));
        RedrawIf(e, wParam);
        return result;
    case ENVM_GETMINPOINTS:
        return m.MinPoints();
    case ENVM_NORMALIZE:
        result = m.Normalize() ? 1 : 0;
        Invalidate(e, true);
        return result;
    default:
        return OnLimitMessage(e, message, wParam, lParam);
    }
}

bool IsControlMessage(UINT message) {
    // New control messages must lie between these two ends, or they go to the default procedure.
    // The one number after ENVM_SETPOINTS is left out and goes there too.
    return message >= ENVM_RESET && message <= ENVM_GETLIMIT && message != ENVM_SETPOINTS + 1;
}

}  // namespace

// WM_CREATE comes first because it makes the editor. Messages sent before that, such as
// WM_NCCREATE, find an empty slot and get default handling.
LRESULT CALLBACK EnvelopeEditor_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    }
    EnvelopeEditor* e = EditorOf(window);
    if (e == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (IsControlMessage(message)) {
        return OnControlMessage(*e, message, wParam, lParam);
    }
    // Read as signed values, since a captured mouse can be left of or above the window: -5 would
    // otherwise arrive as 65531. They mean something only for mouse messages.
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_DESTROY:
        OnDestroy(window, e);
        return 0;
    case WM_SIZE:
        e->model.SetClientSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        return OnPaint(*e);
    case WM_ERASEBKGND:
        // Zero tells Windows that nothing was erased, so BeginPaint sets fErase. Leaving the fill
        // to OnPaint's buffer avoids flicker.
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        HDC dc = GetDC(window);
        RECT client;
        GetClientRect(window, &client);
        // Drawing the rectangle again removes it, so the same call serves gaining and losing the
        // focus.
        DrawFocusRect(dc, &client);
        ReleaseDC(window, dc);
        return 0;
    }
    case WM_ENABLE:
        e->enabled = wParam != 0;
        Invalidate(*e, true);
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(*e, window, message, wParam, lParam);
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e->font);
    case WM_GETDLGCODE:
        // With the focus, the control takes the keys a dialog would otherwise use itself, among
        // them Tab, Escape and the arrows.
        return GetFocus() == window ? DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS : DLGC_WANTTAB;
    case WM_KEYDOWN:
        return OnKeyDown(*e, wParam, lParam);
    case WM_KEYUP:
        return OnKeyUp(*e, wParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(*e, x, y, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return OnLeftDown(*e, x, y, message == WM_LBUTTONDBLCLK);
    case WM_LBUTTONUP:
        return OnLeftUp(*e, x, y);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return OnRightDown(*e, x, y, message == WM_RBUTTONDBLCLK);
    case WM_RBUTTONUP:
        // Handled here so that the default procedure does not turn the release into a context menu
        // request.
        return 0;
    case WM_CAPTURECHANGED:
        return OnCaptureChanged(*e, reinterpret_cast<HWND>(lParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool EnvelopeEditor_RegisterClass(HINSTANCE instance, const char* className) {
    WNDCLASSA wc = {};
    // Without CS_DBLCLKS no double-click messages arrive. The redraw flags repaint the whole
    // window on a size change, which WM_SIZE relies on as it only tells the model.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = EnvelopeEditor_WindowProc;
    // Windows fills the extra bytes with zero, which EditorOf reads as no editor yet.
    wc.cbWndExtra = sizeof(EnvelopeEditor*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

void EnvelopeEditor_UnregisterClass(HINSTANCE instance, const char* className) {
    // Windows refuses this while a window of the class still exists, so the editors have to be
    // destroyed first.
    UnregisterClassA(className, instance);
}
