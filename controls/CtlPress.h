// A mouse press on a range control (fader, trackbar, spinner): the zone that
// holds the capture, the auto-repeat timer of the line and page zones, the
// arrow halves shown pressed, and the thumb drag with its reports and its
// pointer warp. Each control embeds one in its window record.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/CtlLibConstants.h"
#include "controls/CtlRange.h"

struct CtlPress {
    int action = CTL_ZONE_NONE;
    int32_t valueAtPress = 0;
    POINT last = {};
    bool warping = false;
    bool fineDrag = false;
    bool reported = false;
    int32_t lastReported = 0;
    bool timerRunning = false;
    // Zones 0 and 1 shown pressed.
    bool pressed[2] = {false, false};
};

bool CtlPress_Capturing(const CtlPress& press, HWND window);

void CtlPress_StartRepeat(CtlPress& press, HWND window);
void CtlPress_StopRepeat(CtlPress& press, HWND window);

// Shows zone 0 or 1 pressed while the pointer is on the zone the press began
// in; redraws the window when that changes.
void CtlPress_ShowZone(CtlPress& press, HWND window, int zone);

// The press is over: no zone, nothing shown pressed.
void CtlPress_Clear(CtlPress& press);

// The value a thumb drag ends at: the last one reported, else `position`.
int32_t CtlPress_FinalValue(const CtlPress& press, int32_t position);

// Moves the pointer to a client point without the move tracking the drag.
void CtlPress_WarpPointer(CtlPress& press, HWND window, POINT client);

// One pointer move of a thumb drag at client point `p`. A coarse drag maps the
// pointer's coordinate along the travel to a value (`toValue`); a fine drag
// steps the value by the distance moved and warps the pointer to where the
// thumb holds it (`toPointer(value, p)`). True, with `*value`, when the value
// differs from the one last reported.
template <class ToValue, class ToPointer>
bool CtlPress_DragThumb(CtlPress& press, HWND window, const CtlRange& range, bool vertical, POINT p, ToValue toValue,
                        ToPointer toPointer, int32_t* value) {
    const int32_t along = vertical ? p.y : p.x;
    const int32_t lastAlong = vertical ? press.last.y : press.last.x;
    *value = range.position;
    POINT reference = p;
    if (along != lastAlong) {
        if (press.fineDrag) {
            const int32_t delta = vertical ? lastAlong - along : along - lastAlong;
            *value = CtlRange_Clamp(range, static_cast<int64_t>(range.position) + CtlRange_FineStep(delta));
            if (*value != range.position) {
                reference = toPointer(*value, p);
                CtlPress_WarpPointer(press, window, reference);
            }
        } else {
            *value = toValue(along);
        }
    }
    press.last = reference;
    if (press.reported && *value == press.lastReported) {
        return false;
    }
    press.reported = true;
    press.lastReported = *value;
    return true;
}
