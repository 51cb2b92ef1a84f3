// Parent-side scroll handlers of the range controls: from a WM_VSCROLL or
// WM_HSCROLL notification to the control's new position, which they set in
// the control and return.
#pragma once

#include <windows.h>

#include <cstdint>

int32_t CtlFader_HandleScroll(UINT message, int code, HWND fader, int32_t lineStep, int32_t pageStep);
int32_t CtlTrackbar_HandleScroll(UINT message, int code, HWND trackbar, int32_t lineStep, int32_t pageStep);
// Codes 8 and 9 (the buddy losing or gaining the focus) take `typed`.
int32_t CtlSpinner_HandleScroll(UINT message, int code, HWND spinner, int32_t lineStep, int32_t pageStep,
                                int32_t typed);
