// Where the picture control puts an image in its area.
#pragma once

#include <cstdint>

#include "controls/CtlRect.h"

// Rectangle of a packed DIB of w x h pixels in an area of W x H (origin 0, 0).
CtlRect CtlPicture_PlaceDib(uint32_t style, int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height);
// Rectangle of a device-dependent bitmap; with PCS_FITDIB fitted as a DIB is.
CtlRect CtlPicture_PlaceBitmap(uint32_t style, int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height);
