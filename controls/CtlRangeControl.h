// What the fader, the trackbar and the spinner do alike as windows: the
// range messages, the scroll notifications and the pointer of a timer tick.
#pragma once

#include <windows.h>

#include "controls/CtlRange.h"

// Answers RCM_GETPOS, RCM_GETMIN and RCM_GETMAX, and applies RCM_SETRANGE,
// RCM_SETMIN and RCM_SETMAX (taper constants recomputed, position clamped).
// False for any other message.
bool CtlRangeControl_Message(CtlRange& range, UINT message, LPARAM lParam, LRESULT* result);

// WM_VSCROLL or WM_HSCROLL to `target`: the code, the value for codes 4 and 5.
void CtlRangeControl_Notify(HWND control, HWND target, bool vertical, int code, int32_t value);

// The pointer of the message being handled, in the control's client area.
POINT CtlRangeControl_MessagePoint(HWND control);
