/*
 * Computes a new position without touching a window: it settles the page size, picks the direction
 * of the codes, applies the code, then clamps. A code with no case, such as thumb tracking, yields
 * the current position, clamped.
 */
#include "controls/CtlScroll.h"

#include "controls/CtlLibConstants.h"

int32_t CtlScroll_NewPosition(const CtlScrollRequest& r) {
    int64_t page = r.pageStep;
    if (page == 0) {
        // A rounded tenth: 0..100 gives 105 / 10 = 10, while 0..4 gives 9 / 10 = 0 and is raised
        // to 1.
        page = (static_cast<int64_t>(r.maximum) - r.minimum + 5) / 10;
        if (page < 1) {
            page = 1;
        }
    }
    if (r.ctrl) {
        page *= 10;
    }
    // Codes 0 and 2 add for the fader and spinner in a vertical message and
    // subtract everywhere else.
    const bool upAdds = r.control != CtlScrollControl::Trackbar && r.verticalMessage;
    const int64_t sign = upAdds ? 1 : -1;
    int64_t value = r.position;
    switch (r.code) {
    case CTL_SB_LINEUP:
        value += sign * r.lineStep;
        break;
    case CTL_SB_LINEDOWN:
        value -= sign * r.lineStep;
        break;
    case CTL_SB_PAGEUP:
        value += sign * page;
        break;
    case CTL_SB_PAGEDOWN:
        value -= sign * page;
        break;
    case CTL_SB_TOP:
        if (!upAdds) {
            value = r.minimum;
        } else {
            // In -20..20 this code stops at 0; with Ctrl it goes on to 20.
            value = r.minimum < 0 && r.maximum > 0 && !r.ctrl ? 0 : r.maximum;
        }
        break;
    case CTL_SB_BOTTOM:
        value = upAdds ? r.minimum : r.maximum;
        break;
    case CTL_SB_ENDSCROLL:
    case SB_BEGINTRACK:
        if (r.control == CtlScrollControl::Spinner) {
            value = r.typed;
        }
        break;
    default:
        break;
    }
    if (value < r.minimum) {
        return r.minimum;
    }
    if (value > r.maximum) {
        return r.maximum;
    }
    return static_cast<int32_t>(value);
}
