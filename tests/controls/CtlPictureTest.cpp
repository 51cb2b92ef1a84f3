/*
 * Checks the placement arithmetic of the picture control without a window: style bits, area size
 * and image size go in, the target rectangle comes out. DIBs and bitmaps have separate functions
 * because the same style bits place them differently, so the two tables are best read side by
 * side.
 */
#include "controls/CtlPicture.h"

#include <gtest/gtest.h>

namespace {

// The expected rectangle is in area coordinates with exclusive right and bottom edges; negative
// values mean the image sticks out and is centred on the area.
struct PlaceCase {
    const char* name;
    uint32_t style;
    int32_t areaWidth, areaHeight, width, height;
    CtlRect expected;
};

void ExpectRect(const CtlRect& got, const CtlRect& expected, const char* name) {
    EXPECT_EQ(got.left, expected.left) << name;
    EXPECT_EQ(got.top, expected.top) << name;
    EXPECT_EQ(got.right, expected.right) << name;
    EXPECT_EQ(got.bottom, expected.bottom) << name;
}

TEST(CtlPicture, DibPlacement) {
    // The fit takes the smallest of the width ratio, the height ratio and 2: 40 x 20 in 200 x 30
    // gives 1.5, so 60 x 30 at x 70. With 0x8000 an image taller than the area starts at the top:
    // 180 x 240 becomes 90 x 120 at y 0, not -12.
    const PlaceCase cases[] = {
        {"32x32 fitted to twice its size", 0x7000, 90, 96, 32, 32, {13, 16, 77, 80}},
        {"400x100 at the area's width", 0x7000, 90, 96, 400, 100, {0, 36, 90, 59}},
        {"fit limited by the height", 0x1000, 200, 30, 40, 20, {70, 0, 130, 30}},
        {"fit limited by twice the size", 0x1000, 200, 50, 40, 20, {60, 5, 140, 45}},
        {"own size, centred", 0x0000, 90, 96, 30, 20, {30, 38, 60, 58}},
        {"too large, no scaling: own size", 0x0000, 90, 96, 200, 100, {-55, -2, 145, 98}},
        {"shrink when larger", 0x4000, 90, 96, 180, 60, {0, 33, 90, 63}},
        {"shrink: smaller stays", 0x4000, 90, 96, 30, 20, {30, 38, 60, 58}},
        {"width, never enlarged", 0x8000, 90, 96, 30, 20, {30, 38, 60, 58}},
        {"width, wide image", 0x8000, 90, 96, 180, 240, {0, 0, 90, 120}},
        {"empty DIB", 0x7000, 90, 96, 0, 10, {0, 0, 0, 0}},
    };
    for (const PlaceCase& c : cases) {
        ExpectRect(CtlPicture_PlaceDib(c.style, c.areaWidth, c.areaHeight, c.width, c.height), c.expected, c.name);
    }
}

TEST(CtlPicture, BitmapPlacement) {
    // In 365 x 151 the height ratio 151 / 80 = 1.8875 is just below the limit of 2, so 120 x 80
    // becomes 227 x 151. Unlike a DIB, a bitmap shrunk by 0x4000 alone sits at the top-left, and
    // 0x8000 enlarges a small one: 30 x 10 becomes 90 x 30.
    const PlaceCase cases[] = {
        // Fitted whole, in proportion, at most twice the size, centred.
        {"larger than the area: fitted", 0x7000, 90, 96, 180, 120, {0, 18, 90, 78}},
        {"smaller: enlarged to fit", 0x7000, 90, 96, 64, 48, {0, 14, 90, 82}},
        {"wider area than the picture's shape: whole", 0x7000, 129, 70, 120, 80, {12, 0, 117, 70}},
        {"large area: twice the size at most", 0x7000, 365, 151, 120, 80, {69, 0, 296, 151}},
        {"shrink alone: the width, top-left", 0x4000, 90, 96, 180, 120, {0, 0, 90, 60}},
        {"shrink alone, smaller: own size", 0x4000, 90, 96, 64, 48, {13, 24, 77, 72}},
        {"always to the width", 0x8000, 90, 96, 30, 10, {0, 0, 90, 30}},
        {"no scaling bits", 0x0000, 90, 96, 180, 120, {-45, -12, 135, 108}},
    };
    for (const PlaceCase& c : cases) {
        ExpectRect(CtlPicture_PlaceBitmap(c.style, c.areaWidth, c.areaHeight, c.width, c.height), c.expected, c.name);
    }
}

}  // namespace
