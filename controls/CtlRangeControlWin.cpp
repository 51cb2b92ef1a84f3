/*
 * Gives range windows a common handler for the limit and position messages, a sender for scroll
 * notifications, and the pointer position for messages that carry none. The setters change the
 * CtlRange and share one CtlRange_Update at the end; redrawing is left to the caller.
 */
#include "controls/CtlRangeControl.h"

#include "controls/CtlLibConstants.h"

#include <windowsx.h>

bool CtlRangeControl_Message(CtlRange& range, UINT message, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case RCM_GETPOS:
        *result = range.position;
        return true;
    case RCM_GETMIN:
        *result = range.minimum;
        return true;
    case RCM_GETMAX:
        *result = range.maximum;
        return true;
    case RCM_SETRANGE:
        // The halves are signed 16-bit numbers: 0xFF9C is -100. Wider limits need RCM_SETMIN and
        // RCM_SETMAX.
        range.minimum = static_cast<SHORT>(LOWORD(lParam));
        range.maximum = static_cast<SHORT>(HIWORD(lParam));
        break;
    case RCM_SETMIN:
        range.minimum = static_cast<int32_t>(lParam);
        break;
    case RCM_SETMAX:
        range.maximum = static_cast<int32_t>(lParam);
        break;
    default:
        return false;
    }
    CtlRange_Update(range);
    *result = 0;
    return true;
}

void CtlRangeControl_Notify(HWND control, HWND target, bool vertical, int code, int32_t value) {
    // The value is cut to its low 16 bits here; a parent gets the full one with RCM_GETPOS.
    const WORD high = code == CTL_SB_THUMBPOSITION || code == CTL_SB_THUMBTRACK ? static_cast<WORD>(value) : 0;
    SendMessageA(target, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(control));
}

POINT CtlRangeControl_MessagePoint(HWND control) {
    const DWORD position = GetMessagePos();
    POINT p = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ScreenToClient(control, &p);
    return p;
}
