/*
 * Works out the spinner's rectangles from its style and size, and answers hit tests and drag
 * positions from them. A strip drag first fixes its track from the value at press; the conversions
 * between pointer coordinate and value then need that same layout, range and track. Nothing is
 * remembered between calls, so the caller keeps the results.
 */
#include "controls/CtlSpinner.h"

#include "controls/CtlLibConstants.h"

CtlSpinnerLayout CtlSpinner_Layout(uint32_t style, int32_t width, int32_t height) {
    CtlSpinnerLayout layout;
    layout.vertical = (style & CTLS_VERTICAL) != 0;
    layout.client = CtlRect{0, 0, width, height};
    const int32_t along = layout.vertical ? height : width;
    const int32_t across = layout.vertical ? width : height;
    // The strip takes the parity of the length, so both sides come out equal: a length of 31 gives
    // strip 7 and start 12, 30 gives 6 and 12.
    int32_t strip = (style & SPS_STRIPMASK) != 0 ? (along % 2 != 0 ? 7 : 6) : 0;
    const bool tooSmall = across < 4 || along < strip + 4;
    if (tooSmall) {
        strip = 0;
    }
    layout.hasStrip = strip > 0;
    layout.transientFocus = !layout.hasStrip || (style & SPS_TRANSIENTFOCUS) != 0;
    const int32_t start = (along - strip) / 2;
    if (layout.vertical) {
        layout.strip = CtlRect{0, start, width, start + strip};
        // Both buttons reach one pixel into the strip and share its edge: strip 12 to 19 in a
        // length of 31 gives buttons 0 to 13 and 18 to 31.
        layout.buttons[0] = CtlRect{0, 0, width, layout.strip.top + 1};
        layout.buttons[1] = CtlRect{0, layout.strip.bottom - 1, width, height};
    } else {
        layout.strip = CtlRect{start, 0, start + strip, height};
        layout.buttons[0] = CtlRect{0, 0, layout.strip.left + 1, height};
        layout.buttons[1] = CtlRect{layout.strip.right - 1, 0, width, height};
    }
    return layout;
}

int CtlSpinner_Zone(const CtlSpinnerLayout& layout, bool enabled, int32_t x, int32_t y) {
    if (!enabled || !CtlRect_Contains(layout.client, x, y)) {
        return CTL_ZONE_NONE;
    }
    // Tested before the arrows, so pixels shared with a button count as strip.
    if (layout.hasStrip && CtlRect_Contains(layout.strip, x, y)) {
        return CTL_ZONE_THUMB;
    }
    // Without a strip the middle belongs to the upper (left) arrow.
    if (layout.vertical) {
        return y <= layout.strip.top ? 0 : 1;
    }
    return x <= layout.strip.left ? 0 : 1;
}

CtlSpinnerTrack CtlSpinner_Track(const CtlSpinnerLayout& layout, const CtlRange& range, int32_t travel,
                                 int32_t valueAtPress) {
    CtlSpinnerTrack track;
    track.travel = travel;
    const int32_t extent = layout.vertical ? layout.client.bottom : layout.client.right;
    const int32_t d = CtlRange_ToTravel(range, valueAtPress, travel);
    // A vertical track has its maximum at the top, hence travel - d. With extent 30, travel 200
    // and d 50 the origin is -35 horizontally and -135 vertically.
    track.origin = extent / 2 - (layout.vertical ? travel - d : d);
    return track;
}

int32_t CtlSpinner_DragValue(const CtlSpinnerLayout& layout, const CtlRange& range, const CtlSpinnerTrack& track,
                             int32_t p) {
    if (track.travel < 2) {
        return range.minimum;
    }
    // Widened to 64 bits because origin plus a large travel can exceed int32_t.
    const int64_t end = static_cast<int64_t>(track.origin) + track.travel;
    if (layout.vertical) {
        if (p < track.origin) {
            return range.maximum;
        }
        if (p > end) {
            return range.minimum;
        }
        return CtlRange_FromTravel(range, end - p, track.travel);
    }
    if (p < track.origin) {
        return range.minimum;
    }
    if (p > end) {
        return range.maximum;
    }
    return CtlRange_FromTravel(range, static_cast<int64_t>(p) - track.origin, track.travel);
}

int32_t CtlSpinner_TrackPixel(const CtlSpinnerLayout& layout, const CtlRange& range, const CtlSpinnerTrack& track,
                              int32_t value) {
    const int32_t d = CtlRange_ToTravel(range, value, track.travel);
    return layout.vertical ? track.origin + track.travel - d : track.origin + d;
}
