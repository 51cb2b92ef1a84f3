// Geometry of the fader and the trackbar: the layout of channel, thumb and
// arrow box from the style and the client size, the thumb's pixel for a
// value and back, and the hit zones.
#pragma once

#include <cstdint>

#include "controls/CtlRange.h"
#include "controls/CtlRect.h"

enum class CtlSliderKind { Fader, Trackbar };

struct CtlSliderLayout {
    CtlSliderKind kind = CtlSliderKind::Fader;
    bool vertical = false;
    bool flat = false;
    bool grip = false;
    bool noScale = true;
    bool hiddenChannel = false;
    // Too small for its parts: draws only its background, ignores the mouse.
    bool inert = false;
    bool hasBox = false;
    CtlRect client;
    CtlRect channel;
    CtlRect thumb;
    CtlRect box;
    int32_t sideInset = 0;
    int32_t travel = 0;
    int32_t thickness = 0;
    int32_t inset = 0;
    int32_t thumbLength = 0;
};

// Width of the trackbar's arrow box along the travel.
constexpr int32_t kCtlSliderBoxLength = 17;

CtlSliderLayout CtlSlider_Layout(CtlSliderKind kind, uint32_t style, int32_t width, int32_t height);

// Thumb-centre pixel of a value along the travel axis.
int32_t CtlSlider_ValueToPixel(const CtlSliderLayout& layout, const CtlRange& range, int32_t value);
// The value under a pixel of the travel axis.
int32_t CtlSlider_PixelToValue(const CtlSliderLayout& layout, const CtlRange& range, int32_t pixel);
// Moves the thumb rectangle to a value.
void CtlSlider_PlaceThumb(CtlSliderLayout& layout, const CtlRange& range, int32_t value);

// Zone of a client point: CTL_ZONE_THUMB, line zones 0 and 1 and page zones 2
// and 3 (the trackbar's arrow-box halves are 0 and 1), or CTL_ZONE_NONE.
int CtlSlider_Zone(const CtlSliderLayout& layout, bool enabled, int32_t x, int32_t y);
