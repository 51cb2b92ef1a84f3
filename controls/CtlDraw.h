// Drawing shared by the range controls: one-pixel lines in system colours,
// small bevelled buttons with triangle glyphs, and the double buffer.
#pragma once

#include <windows.h>

#include "controls/CtlRect.h"

inline RECT CtlDraw_Rect(const CtlRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void CtlDraw_HLine(HDC dc, int left, int right, int y, int sysColor);
void CtlDraw_VLine(HDC dc, int x, int top, int bottom, int sysColor);

// A small button: frame-coloured rectangle on button face, raised or pressed.
void CtlDraw_Button(HDC dc, const RECT& rect, bool pressed);

enum class CtlGlyph { Up, Down, Left, Right };
// A triangle filling `area`, pointing in `direction`; greyed when disabled.
void CtlDraw_Triangle(HDC dc, const RECT& area, CtlGlyph direction, bool enabled);

// Paints a window through a memory bitmap of its client size, or straight
// into the window when no bitmap can be made.
class CtlPaintBuffer {
public:
    explicit CtlPaintBuffer(HWND window);
    ~CtlPaintBuffer();
    CtlPaintBuffer(const CtlPaintBuffer&) = delete;
    CtlPaintBuffer& operator=(const CtlPaintBuffer&) = delete;

    HDC Dc() const { return memory_ != nullptr ? memory_ : paint_.hdc; }
    const RECT& Client() const { return client_; }

private:
    HWND window_;
    PAINTSTRUCT paint_;
    RECT client_;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};
