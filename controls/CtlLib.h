// The control library's shared services on the window thread: start-up and
// shut-down, colours, brushes, pens, cursors, bitmaps and dialog layout.
#pragma once

#include <windows.h>

#include "controls/CtlLibConstants.h"

// Every filter object starts the library once and shuts it down once; only
// the shut-down matching the first start-up takes classes and caches away.
// Both return 1.
int CtlLib_Startup(HINSTANCE instance);
int CtlLib_Shutdown();

// The module instance given to the first start-up.
HINSTANCE CtlLib_Instance();

// Colour of a library index (0..24 system colours, 100..141 the table; a
// negative index reads the built-in defaults), mapped to the screen's nearest.
COLORREF CtlLib_GetColor(int index);
// Cached solid brush or one-pixel pen of an index; stock black for others.
// Callers never delete them.
HBRUSH CtlLib_GetBrush(int index);
HPEN CtlLib_GetPen(int index);
// Cached cursor of a resource id or a system IDC_* id; the arrow otherwise.
HCURSOR CtlLib_GetCursor(LPCSTR id);
inline HCURSOR CtlLib_GetCursor(int id) { return CtlLib_GetCursor(MAKEINTRESOURCEA(id)); }

// A 16-colour bitmap resource as a device-dependent bitmap with the standard
// palette's black, light grey, dark grey, white, yellow and green slots
// replaced; null when the resource is not such a bitmap.
HBITMAP CtlLib_LoadRecoloredBitmap(HINSTANCE instance, int id, COLORREF text, COLORREF face, COLORREF shadow,
                                   COLORREF highlight, COLORREF window, COLORREF frame);
// The same with the system's button-text, button-face, button-shadow,
// button-highlight, window and window-frame colours: the bitmap's light grey
// ground takes the colour of the dialog it is shown on.
HBITMAP CtlLib_LoadSystemColoredBitmap(HINSTANCE instance, int id);
// The spinner class's glyph bitmap and the picture control's 8x8
// checkerboard brush, alive while the library is started.
HBITMAP CtlLib_SpinnerBitmap();
HBRUSH CtlLib_CheckerBrush();

// Placement flags of CtlLib_CenterWindow.
constexpr UINT CTL_CENTER_UPPER_THIRD = 0x0001;
constexpr UINT CTL_CENTER_ON_CURSOR = 0x0002;
constexpr UINT CTL_CENTER_ON_POINT = 0x0003;
constexpr UINT CTL_CENTER_CLIENT = 0x1000;
constexpr UINT CTL_CENTER_PARENT = 0x8000;
BOOL CtlLib_CenterWindow(HWND window, HWND reference, POINT point, UINT flags);

// Closes the drop-down list of the focused combo box; 1 when one was open.
int CtlLib_CloseComboDropdown();
// The first checked button of first..last, else `fallback`.
int CtlLib_GetCheckedRadio(HWND dialog, int first, int last, int fallback);
// Move a dialog item by an offset, or grow it; 0 when the item is missing.
int CtlLib_MoveDlgItem(HWND dialog, int id, int dx, int dy);
int CtlLib_ResizeDlgItem(HWND dialog, int id, int dx, int dy);
