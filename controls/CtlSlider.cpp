/*
 * Works out where a slider's parts lie and converts between pixels, values and hit zones, with no
 * window calls. CtlSlider_Layout derives the fixed parts from style and size; CtlSlider_PlaceThumb
 * must follow it, because the layout leaves the thumb covering the whole client. Both conversions
 * use the layout's travel and hand the scaling to CtlRange. CtlSlider_Zone tests the thumb
 * rectangle, so it answers for the value placed last.
 */
#include "controls/CtlSlider.h"

#include "controls/CtlLibConstants.h"

namespace {

// The thumb's side of the point along the travel: true toward the maximum
// (above a vertical thumb, at or right of a horizontal thumb's left edge).
bool TowardMaximum(const CtlSliderLayout& layout, int32_t x, int32_t y) {
    return layout.vertical ? y < layout.thumb.top : x >= layout.thumb.left;
}

}  // namespace

CtlSliderLayout CtlSlider_Layout(CtlSliderKind kind, uint32_t style, int32_t width, int32_t height) {
    CtlSliderLayout layout;
    layout.kind = kind;
    layout.vertical = (style & CTLS_VERTICAL) != 0;
    const bool shortThumb = (style & CTLS_THUMBMASK) == CTLS_SHORTTHUMB;
    const bool trackbar = kind == CtlSliderKind::Trackbar;
    layout.flat = (style & (trackbar ? CTLS_TRACKLOOKMASK : CTLS_FADERLOOKMASK)) == CTLS_FLAT;
    layout.grip = !trackbar && !shortThumb;
    layout.hasBox = trackbar && (style & CTLS_BOXMASK) != CTLS_NOBOX;
    layout.thumbLength = trackbar ? (shortThumb ? 8 : 10) : (shortThumb ? 10 : 20);
    layout.inset = layout.flat ? 1 : 2;
    layout.thickness = layout.flat ? 10 : 8;
    layout.client = CtlRect{0, 0, width, height};

    // Margin that lets the thumb end flush with the client: a thumb of 20 and an inset of 2 give
    // 8, so in a height of 200 the channel runs 8..192, the travel is 180, and the thumb covers
    // 0..20 at the maximum and 180..200 at the minimum.
    const int32_t h = layout.thumbLength / 2 - layout.inset;
    const int32_t across = layout.vertical ? width : height;
    const int32_t along = layout.vertical ? height : width;
    if (across < layout.thickness || along < layout.thumbLength + 2 * h) {
        // The travel stays 0, and `inert` makes CtlSlider_PlaceThumb and CtlSlider_Zone return
        // before they use the unset rectangles.
        layout.noScale = layout.hiddenChannel = layout.inert = true;
        layout.thumb = layout.client;
        return layout;
    }
    layout.noScale = (style & CTLS_SCALEMASK) == 0;
    layout.sideInset = (across - layout.thickness) / 2;
    // A channel that is not flat gets one more pixel at its right or bottom side, where its
    // highlight line is drawn.
    const int32_t sunken = layout.flat ? 0 : 1;
    if (layout.vertical) {
        layout.channel = CtlRect{layout.sideInset, h, width - layout.sideInset + sunken, height - h};
        if (layout.hasBox) {
            layout.channel.bottom -= kCtlSliderBoxLength;
            // The thumb at the minimum ends where the box begins: a height of 200, a thumb of 10
            // and an inset of 2 put the channel at 3..180, the thumb at 173..183 and the box at
            // 183..200.
            layout.box = CtlRect{layout.channel.left - 1, layout.channel.bottom + h, layout.channel.right + 1,
                                 layout.channel.bottom + kCtlSliderBoxLength + h};
        }
        layout.travel = layout.channel.bottom - layout.channel.top - 2 * layout.inset;
    } else {
        layout.channel = CtlRect{h, layout.sideInset, width - h, height - layout.sideInset + sunken};
        if (layout.hasBox) {
            layout.channel.right -= kCtlSliderBoxLength;
            layout.box = CtlRect{layout.channel.right + h, layout.channel.top - 1,
                                 layout.channel.right + kCtlSliderBoxLength + h, layout.channel.bottom + 1};
        }
        layout.travel = layout.channel.right - layout.channel.left - 2 * layout.inset;
    }
    // Full size across the travel; CtlSlider_PlaceThumb sets the other axis.
    layout.thumb = layout.client;
    return layout;
}

int32_t CtlSlider_ValueToPixel(const CtlSliderLayout& layout, const CtlRange& range, int32_t value) {
    const int32_t d = CtlRange_ToTravel(range, value, layout.travel);
    if (layout.vertical) {
        return layout.channel.bottom - layout.inset - d;
    }
    return layout.channel.left + layout.inset + d;
}

int32_t CtlSlider_PixelToValue(const CtlSliderLayout& layout, const CtlRange& range, int32_t pixel) {
    if (layout.travel < 2) {
        return range.minimum;
    }
    int64_t distance = 0;
    if (layout.vertical) {
        if (pixel < layout.channel.top + layout.inset) {
            return range.maximum;
        }
        if (pixel > layout.channel.bottom - layout.inset) {
            return range.minimum;
        }
        // Equals bottom - inset - pixel: in a channel 8..192 with an inset of 2, pixel 100 is 90
        // of 180 from the low end, which is 50 in an untapered range 0..100.
        distance = static_cast<int64_t>(layout.channel.top) + layout.inset + layout.travel - pixel;
    } else {
        if (pixel < layout.channel.left + layout.inset) {
            return range.minimum;
        }
        if (pixel > layout.channel.right - layout.inset) {
            return range.maximum;
        }
        distance = static_cast<int64_t>(pixel) - layout.inset - layout.channel.left;
    }
    return CtlRange_FromTravel(range, distance, layout.travel);
}

void CtlSlider_PlaceThumb(CtlSliderLayout& layout, const CtlRange& range, int32_t value) {
    if (layout.inert) {
        return;
    }
    const int32_t start = CtlSlider_ValueToPixel(layout, range, value) - layout.thumbLength / 2;
    if (layout.vertical) {
        layout.thumb.top = start;
        layout.thumb.bottom = start + layout.thumbLength;
    } else {
        layout.thumb.left = start;
        layout.thumb.right = start + layout.thumbLength;
    }
}

int CtlSlider_Zone(const CtlSliderLayout& layout, bool enabled, int32_t x, int32_t y) {
    if (layout.inert || !enabled || !CtlRect_Contains(layout.client, x, y)) {
        return CTL_ZONE_NONE;
    }
    if (CtlRect_Contains(layout.thumb, x, y)) {
        return CTL_ZONE_THUMB;
    }
    if (layout.kind == CtlSliderKind::Trackbar) {
        if (layout.hasBox && CtlRect_Contains(layout.box, x, y)) {
            const int32_t middle = layout.vertical ? layout.box.top + (layout.box.bottom - layout.box.top) / 2
                                                   : layout.box.left + (layout.box.right - layout.box.left) / 2;
            // For a box at 183..200 the middle is 191, so the second half is one pixel larger.
            return (layout.vertical ? y : x) < middle ? 0 : 1;
        }
        const bool before = layout.vertical ? y < layout.thumb.top : x < layout.thumb.left;
        // A trackbar pages from anywhere outside the thumb and the box, beside the channel too.
        return before ? 2 : 3;
    }
    const bool up = TowardMaximum(layout, x, y);
    if (CtlRect_Contains(layout.channel, x, y)) {
        return up ? 2 : 3;
    }
    // On a fader the channel pages, and the area beside it steps by lines.
    return up ? 0 : 1;
}
