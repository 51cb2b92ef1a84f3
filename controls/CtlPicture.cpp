/*
 * Turns style bits and sizes into the rectangle an image occupies in an area with origin 0, 0. The
 * width style is tested first, and plain centring is the fallback. The rectangle may reach outside
 * the area, so the drawing code has to clip.
 */
#include "controls/CtlPicture.h"

#include "controls/CtlLibConstants.h"

namespace {

// A larger image gets negative offsets and shows its middle: width 160 in an area of 100 runs from
// -30 to 130.
CtlRect Centred(int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height) {
    const int32_t left = (areaWidth - width) / 2;
    const int32_t top = (areaHeight - height) / 2;
    return CtlRect{left, top, left + width, top + height};
}

int32_t Proportional(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : static_cast<int32_t>(a * b / c); }

// Inside the area and at most twice the image's size, in proportion, centred.
CtlRect Fitted(int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height) {
    const int32_t limitW = 2 * width < areaWidth ? 2 * width : areaWidth;
    const int32_t limitH = 2 * height < areaHeight ? 2 * height : areaHeight;
    int32_t h = limitH;
    // Adding half the divisor rounds to nearest. For a 200 x 100 image in 300 x 200, h = 200 gives
    // w = 400, above the limit of 300, so w becomes 300 and h 150.
    int32_t w = static_cast<int32_t>((static_cast<int64_t>(width) * h + height / 2) / height);
    if (w > limitW) {
        w = limitW;
        h = static_cast<int32_t>((static_cast<int64_t>(height) * w + width / 2) / width);
    }
    return Centred(areaWidth, areaHeight, w, h);
}

}  // namespace

CtlRect CtlPicture_PlaceDib(uint32_t style, int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return CtlRect{};
    }
    const bool larger = width > areaWidth || height > areaHeight;
    // A DIB is never widened here, and PCS_FITDIB takes precedence over PCS_SHRINK.
    if ((style & PCS_FITWIDTH) || ((style & PCS_SHRINK) && !(style & PCS_FITDIB) && larger)) {
        const int32_t w = width < areaWidth ? width : areaWidth;
        const int32_t h = Proportional(w, height, width);
        const int32_t left = w < areaWidth ? (areaWidth - w) / 2 : 0;
        const int32_t top = h < areaHeight ? (areaHeight - h) / 2 : 0;
        return CtlRect{left, top, left + w, top + h};
    }
    if (style & PCS_FITDIB) {
        return Fitted(areaWidth, areaHeight, width, height);
    }
    return Centred(areaWidth, areaHeight, width, height);
}

CtlRect CtlPicture_PlaceBitmap(uint32_t style, int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return CtlRect{};
    }
    // Unlike a DIB, a bitmap is stretched to the full width and stays at the top left.
    if (style & PCS_FITWIDTH) {
        return CtlRect{0, 0, areaWidth, Proportional(areaWidth, height, width)};
    }
    // Scaled to the width alone, a picture taller than the area's shape would
    // lose its lower part: a bitmap is fitted as a DIB is.
    if (style & PCS_FITDIB) {
        return Fitted(areaWidth, areaHeight, width, height);
    }
    if ((style & PCS_SHRINK) && (width > areaWidth || height > areaHeight)) {
        return CtlRect{0, 0, areaWidth, Proportional(areaWidth, height, width)};
    }
    return Centred(areaWidth, areaHeight, width, height);
}
