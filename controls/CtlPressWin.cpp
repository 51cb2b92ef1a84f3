/*
 * Ties a press to the Win32 capture, repeat timer, painting and cursor. The control sets `action`
 * itself before its first step; the functions here then share the one record until CtlPress_Clear
 * ends the press.
 */
#include "controls/CtlPress.h"

bool CtlPress_Capturing(const CtlPress& press, HWND window) {
    return GetCapture() == window && press.action != CTL_ZONE_NONE;
}

void CtlPress_StartRepeat(CtlPress& press, HWND window) {
    // A failed SetTimer leaves the flag false, so CtlPress_StopRepeat does not kill a timer that
    // never started.
    press.timerRunning = SetTimer(window, CTL_REPEAT_TIMER, CTL_REPEAT_MS, nullptr) != 0;
}

void CtlPress_StopRepeat(CtlPress& press, HWND window) {
    if (press.timerRunning) {
        KillTimer(window, CTL_REPEAT_TIMER);
        press.timerRunning = false;
    }
}

void CtlPress_ShowZone(CtlPress& press, HWND window, int zone) {
    const bool first = zone == 0 && press.action == 0;
    const bool second = zone == 1 && press.action == 1;
    if (first != press.pressed[0] || second != press.pressed[1]) {
        press.pressed[0] = first;
        press.pressed[1] = second;
        // Painted at once, so the new look is on screen before the caller goes on to notify the
        // parent.
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

void CtlPress_Clear(CtlPress& press) {
    press.action = CTL_ZONE_NONE;
    press.pressed[0] = press.pressed[1] = false;
}

int32_t CtlPress_FinalValue(const CtlPress& press, int32_t position) {
    return press.reported ? press.lastReported : position;
}

void CtlPress_WarpPointer(CtlPress& press, HWND window, POINT client) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    press.warping = true;
    SetCursorPos(screen.x, screen.y);
    press.warping = false;
}
