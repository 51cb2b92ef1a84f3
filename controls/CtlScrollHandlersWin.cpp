/*
 * Answers a scroll notification in three steps: read the limits and position from the control by
 * message, let CtlScroll_NewPosition work out the target, and send it back with RCM_SETPOS. The
 * public functions differ in the control kind and in whether a typed value is passed on.
 */
#include "controls/CtlScrollHandlers.h"

#include "controls/CtlLibConstants.h"
#include "controls/CtlScroll.h"

namespace {

int32_t Handle(CtlScrollControl control, UINT message, int code, HWND window, int32_t lineStep, int32_t pageStep,
               int32_t typed) {
    CtlScrollRequest request;
    request.control = control;
    request.verticalMessage = message == WM_VSCROLL;
    request.code = code;
    request.minimum = static_cast<int32_t>(SendMessageA(window, RCM_GETMIN, 0, 0));
    request.maximum = static_cast<int32_t>(SendMessageA(window, RCM_GETMAX, 0, 0));
    // Taken from the control, which holds the full value; the notification carries just 16 bits of
    // it.
    request.position = static_cast<int32_t>(SendMessageA(window, RCM_GETPOS, 0, 0));
    request.lineStep = lineStep;
    request.pageStep = pageStep;
    request.ctrl = GetKeyState(VK_CONTROL) < 0;
    request.typed = typed;
    const int32_t position = CtlScroll_NewPosition(request);
    // The 1 asks for a redraw. The control's answer is returned, not the requested position.
    return static_cast<int32_t>(SendMessageA(window, RCM_SETPOS, 1, position));
}

}  // namespace

int32_t CtlFader_HandleScroll(UINT message, int code, HWND fader, int32_t lineStep, int32_t pageStep) {
    return Handle(CtlScrollControl::Fader, message, code, fader, lineStep, pageStep, 0);
}

int32_t CtlTrackbar_HandleScroll(UINT message, int code, HWND trackbar, int32_t lineStep, int32_t pageStep) {
    return Handle(CtlScrollControl::Trackbar, message, code, trackbar, lineStep, pageStep, 0);
}

int32_t CtlSpinner_HandleScroll(UINT message, int code, HWND spinner, int32_t lineStep, int32_t pageStep,
                                int32_t typed) {
    return Handle(CtlScrollControl::Spinner, message, code, spinner, lineStep, pageStep, typed);
}
