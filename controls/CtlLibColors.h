// The library's colour table: built-in defaults, tagged entries and the grey
// adjustment of derived system colours. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "controls/CtlLibConstants.h"

// Tags in the top byte of a colour-table entry.
constexpr uint32_t CTL_COLORTAG_SYSTEM = 0x04;
constexpr uint32_t CTL_COLORTAG_DERIVED = 0x05;

// Built-in default of library colour `index` (100..141).
uint32_t CtlLib_DefaultColor(int index);

// Current value of a table entry from the INI value read for it: -1 (or
// less) selects the built-in default.
uint32_t CtlLib_ColorEntryFromMetric(int index, int32_t metric);

// Hue, lightness and saturation on the 0..240 scale.
struct CtlHls {
    int hue;
    int lightness;
    int saturation;
};
CtlHls CtlLib_RgbToHls(uint32_t color);
uint32_t CtlLib_HlsToRgb(CtlHls hls);

// A system colour as the controls use it on a screen of more than 8 bits per
// pixel: a nearly grey mid-lightness colour is pushed to lightness 90 or 150
// so that it stands apart from the controls' own grey drawing.
uint32_t CtlLib_DeriveColor(uint32_t systemColor);
