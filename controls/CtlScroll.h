// The parent-side answer to a range control's scroll notification: the new
// position for a code, as the pages' scroll handlers compute it.
#pragma once

#include <cstdint>

enum class CtlScrollControl { Fader, Trackbar, Spinner };

struct CtlScrollRequest {
    CtlScrollControl control = CtlScrollControl::Fader;
    bool verticalMessage = true;  // WM_VSCROLL; false: WM_HSCROLL
    int code = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t position = 0;
    int32_t lineStep = 1;
    int32_t pageStep = 0;  // 0: a tenth of the range, at least 1
    bool ctrl = false;     // page steps times 10; fader and spinner SB_TOP goes to the maximum
    int32_t typed = 0;     // the spinner's buddy value for codes 8 and 9
};

// The new position, clamped to the range.
int32_t CtlScroll_NewPosition(const CtlScrollRequest& request);
