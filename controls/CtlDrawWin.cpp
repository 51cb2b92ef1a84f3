/*
 * Draws the controls' lines, bevelled buttons and triangles with the library's cached pens and
 * brushes, and provides a buffer against flicker. Each drawing function puts the previous pen and
 * brush back before it returns, so the device context can be passed from one to the next.
 * CtlPaintBuffer spans one WM_PAINT: it begins the paint when constructed, and its destructor
 * copies the finished picture to the window and ends the paint.
 */
#include "controls/CtlDraw.h"

#include "controls/CtlLib.h"

// Filled as a rectangle one pixel high, so `right` is excluded: left 2 and right 5 paint columns
// 2, 3 and 4.
void CtlDraw_HLine(HDC dc, int left, int right, int y, int sysColor) {
    const RECT line = {left, y, right, y + 1};
    FillRect(dc, &line, CtlLib_GetBrush(sysColor));
}

void CtlDraw_VLine(HDC dc, int x, int top, int bottom, int sysColor) {
    const RECT line = {x, top, x + 1, bottom};
    FillRect(dc, &line, CtlLib_GetBrush(sysColor));
}

// The bevel lies just inside the frame. In a raised 10 by 10 button at 0,0 the frame covers rows
// and columns 0 and 9, the shadow lies on 8 and the highlight on 1. The highlight stops at 7,
// which leaves the top right and bottom left corners to the shadow.
void CtlDraw_Button(HDC dc, const RECT& r, bool pressed) {
    HGDIOBJ oldPen = SelectObject(dc, CtlLib_GetPen(COLOR_WINDOWFRAME));
    HGDIOBJ oldBrush = SelectObject(dc, CtlLib_GetBrush(COLOR_BTNFACE));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (pressed) {
        CtlDraw_HLine(dc, r.left + 1, r.right - 1, r.top + 1, COLOR_BTNSHADOW);
        CtlDraw_VLine(dc, r.left + 1, r.top + 1, r.bottom - 1, COLOR_BTNSHADOW);
        return;
    }
    CtlDraw_HLine(dc, r.left + 1, r.right - 1, r.bottom - 2, COLOR_BTNSHADOW);
    CtlDraw_VLine(dc, r.right - 2, r.top + 1, r.bottom - 1, COLOR_BTNSHADOW);
    CtlDraw_HLine(dc, r.left + 1, r.right - 2, r.top + 1, COLOR_BTNHIGHLIGHT);
    CtlDraw_VLine(dc, r.left + 1, r.top + 1, r.bottom - 2, COLOR_BTNHIGHLIGHT);
}

void CtlDraw_Triangle(HDC dc, const RECT& a, CtlGlyph direction, bool enabled) {
    if (a.right - a.left < 1 || a.bottom - a.top < 1) {
        return;
    }
    // The corners are pixels of the triangle itself, so the last column and row inside the area
    // are used. An area from 0 to 7 gives right = 6 and midX = 3, an exactly centred tip.
    const int right = a.right - 1;
    const int bottom = a.bottom - 1;
    const int midX = (a.left + right) / 2;
    const int midY = (a.top + bottom) / 2;
    POINT p[3];
    switch (direction) {
    case CtlGlyph::Up:
        p[0] = {a.left, bottom}, p[1] = {right, bottom}, p[2] = {midX, a.top};
        break;
    case CtlGlyph::Down:
        p[0] = {a.left, a.top}, p[1] = {right, a.top}, p[2] = {midX, bottom};
        break;
    case CtlGlyph::Left:
        p[0] = {right, a.top}, p[1] = {right, bottom}, p[2] = {a.left, midY};
        break;
    case CtlGlyph::Right:
        p[0] = {a.left, a.top}, p[1] = {a.left, bottom}, p[2] = {right, midY};
        break;
    }
    if (enabled) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Polygon(dc, p, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        return;
    }
    // Starts at the tip p[2] and ends there again, so the loop over the three points closes the
    // triangle.
    const auto outline = [&](int offset, int sysColor) {
        HGDIOBJ oldPen = SelectObject(dc, CtlLib_GetPen(sysColor));
        MoveToEx(dc, p[2].x + offset, p[2].y + offset, nullptr);
        for (const POINT& q : p) {
            LineTo(dc, q.x + offset, q.y + offset);
        }
        SelectObject(dc, oldPen);
    };
    // Engraved: the highlight copy goes underneath so the shadow stays whole.
    outline(1, COLOR_BTNHIGHLIGHT);
    outline(0, COLOR_BTNSHADOW);
}

CtlPaintBuffer::CtlPaintBuffer(HWND window) : window_(window) {
    BeginPaint(window, &paint_);
    GetClientRect(window, &client_);
    memory_ = CreateCompatibleDC(paint_.hdc);
    if (memory_ != nullptr) {
        // Made from the window's context, since a new memory context holds a monochrome bitmap and
        // would give another one. An empty client area still gets a bitmap of one pixel.
        bitmap_ = CreateCompatibleBitmap(paint_.hdc, client_.right > 0 ? client_.right : 1,
                                         client_.bottom > 0 ? client_.bottom : 1);
        if (bitmap_ == nullptr) {
            DeleteDC(memory_);
            // With memory_ null again, Dc() gives the window's own context and the destructor
            // skips the copy.
            memory_ = nullptr;
        } else {
            old_ = SelectObject(memory_, bitmap_);
        }
    }
}

CtlPaintBuffer::~CtlPaintBuffer() {
    if (memory_ != nullptr) {
        // The copy has to come before EndPaint, which releases the window's context. The bitmap is
        // deselected before it is deleted, because a bitmap still selected into a context cannot
        // be deleted.
        BitBlt(paint_.hdc, 0, 0, client_.right, client_.bottom, memory_, 0, 0, SRCCOPY);
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
    }
    EndPaint(window_, &paint_);
}
