// Geometry of the spinner: its two arrow buttons and the drag strip between
// them, the hit zones, and the virtual track a strip drag moves along.
#pragma once

#include <cstdint>

#include "controls/CtlRange.h"
#include "controls/CtlRect.h"

struct CtlSpinnerLayout {
    bool vertical = false;
    bool hasStrip = false;
    // Takes the focus only while a mouse action lasts.
    bool transientFocus = true;
    CtlRect client;
    CtlRect strip;
    // [0]: the upper (left) button, zone 0; [1]: the lower (right) one, zone 1.
    CtlRect buttons[2];
};

CtlSpinnerLayout CtlSpinner_Layout(uint32_t style, int32_t width, int32_t height);

// Zone 0 or 1 for the arrows, CTL_ZONE_THUMB for the strip, or CTL_ZONE_NONE.
int CtlSpinner_Zone(const CtlSpinnerLayout& layout, bool enabled, int32_t x, int32_t y);

// The virtual track of a strip drag: `travel` pixels long, placed so that the
// value at press lies at the middle of the client area.
struct CtlSpinnerTrack {
    int32_t origin = 0;
    int32_t travel = 0;
};
CtlSpinnerTrack CtlSpinner_Track(const CtlSpinnerLayout& layout, const CtlRange& range, int32_t travel,
                                 int32_t valueAtPress);
// The value at pointer coordinate `p` along the spinner's axis.
int32_t CtlSpinner_DragValue(const CtlSpinnerLayout& layout, const CtlRange& range, const CtlSpinnerTrack& track,
                             int32_t p);
// The coordinate of `value` on the track.
int32_t CtlSpinner_TrackPixel(const CtlSpinnerLayout& layout, const CtlRange& range, const CtlSpinnerTrack& track,
                              int32_t value);
