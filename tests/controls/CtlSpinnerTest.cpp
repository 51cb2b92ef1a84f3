/*
 * Checks the spinner's geometry and arithmetic without a window. CtlSpinner_Layout turns style and
 * size into rectangles; CtlSpinner_Zone maps a point to a part of that layout; CtlSpinner_Track
 * fixes where the range lies along the pointer's path, and CtlSpinner_DragValue reads a value from
 * it. The later steps all take the layout, so a layout change shows up in them too.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlSpinner.h"

#include <gtest/gtest.h>

namespace {

TEST(CtlSpinner, LayoutOfStripAndButtons) {
    // The pages' corner-frequency spinner: vertical, strip, transient focus.
    const CtlSpinnerLayout even = CtlSpinner_Layout(0x4013, 13, 22);
    EXPECT_TRUE(even.vertical);
    EXPECT_TRUE(even.hasStrip);
    EXPECT_TRUE(even.transientFocus);
    // In a height of 22 the strip takes 6 rows around the middle, 8 to 14 with the bottom
    // excluded. The buttons, 0 to 9 and 13 to 22, each overlap it by one row.
    EXPECT_EQ(even.strip.top, 8);
    EXPECT_EQ(even.strip.bottom, 14);
    EXPECT_EQ(even.strip.right, 13);
    EXPECT_EQ(even.buttons[0].bottom, 9);
    EXPECT_EQ(even.buttons[1].top, 13);
    EXPECT_EQ(even.buttons[1].bottom, 22);
    const CtlSpinnerLayout odd = CtlSpinner_Layout(0x0011, 13, 21);
    // An odd height gives the strip 7 rows, so that 7 rows remain both above and below it.
    EXPECT_EQ(odd.strip.top, 7);
    EXPECT_EQ(odd.strip.bottom, 14);
    EXPECT_FALSE(odd.transientFocus);
    const CtlSpinnerLayout horizontal = CtlSpinner_Layout(0x0010, 30, 12);
    EXPECT_EQ(horizontal.strip.left, 12);
    EXPECT_EQ(horizontal.strip.right, 18);
    EXPECT_EQ(horizontal.buttons[0].right, 13);
    EXPECT_EQ(horizontal.buttons[1].left, 17);
    // Two sizes are too short along the spinner's axis and two too narrow across it. All lose the
    // strip, and the layout then reports transient focus although the style lacks bit 0x4000.
    const struct {
        uint32_t style;
        int32_t width, height;
    } tooSmall[] = {{0x0011, 3, 22}, {0x0011, 13, 9}, {0x0010, 9, 13}, {0x0010, 30, 3}};
    for (const auto& c : tooSmall) {
        const CtlSpinnerLayout layout = CtlSpinner_Layout(c.style, c.width, c.height);
        EXPECT_FALSE(layout.hasStrip) << c.width << "x" << c.height;
        EXPECT_TRUE(layout.transientFocus) << c.width << "x" << c.height;
    }
}

TEST(CtlSpinner, Zones) {
    const CtlSpinnerLayout strip = CtlSpinner_Layout(0x4013, 13, 22);
    const CtlSpinnerLayout bare = CtlSpinner_Layout(0x0000, 30, 13);
    // Where a button and the strip overlap, the strip wins: row 8 is the thumb zone although the
    // upper button reaches to 9. Row 14 is already the lower arrow, and row 22 is the first one
    // outside.
    const struct {
        const char* name;
        const CtlSpinnerLayout& layout;
        bool enabled;
        int32_t x, y;
        int zone;
    } cases[] = {
        {"upper arrow", strip, true, 6, 3, 0},
        {"strip", strip, true, 6, 10, CTL_ZONE_THUMB},
        {"strip top row", strip, true, 6, 8, CTL_ZONE_THUMB},
        {"lower arrow", strip, true, 6, 18, 1},
        {"lower arrow at the strip's bottom", strip, true, 6, 14, 1},
        {"disabled", strip, false, 6, 3, CTL_ZONE_NONE},
        {"outside", strip, true, 6, 22, CTL_ZONE_NONE},
        {"no strip: the middle is the left arrow", bare, true, 15, 6, 0},
        {"no strip: right of the middle", bare, true, 16, 6, 1},
        {"no strip: left", bare, true, 2, 6, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CtlSpinner_Zone(c.layout, c.enabled, c.x, c.y), c.zone) << c.name;
    }
}

TEST(CtlSpinner, StripDragSweepsTheRangeOverTheTravel) {
    CtlRange range;
    range.minimum = 20;
    range.maximum = 20000;
    range.position = 1000;
    CtlRange_Update(range);
    const CtlSpinnerLayout layout = CtlSpinner_Layout(0x4013, 13, 30);
    const int32_t travel = 256;
    const CtlSpinnerTrack track = CtlSpinner_Track(layout, range, travel, 1000);
    const int32_t middle = 15;
    // A quarter of a 1024-pixel screen upward from the middle reaches the maximum.
    EXPECT_EQ(CtlSpinner_DragValue(layout, range, track, middle - travel), 20000);
    // With 1000 at the middle, 980 of the 19980 units lie below it, about 13 of the 256 pixels. A
    // full travel downward runs far past the end and is held at the minimum.
    EXPECT_EQ(CtlSpinner_DragValue(layout, range, track, middle + travel), 20);
    // At the middle: the value at press, to one track pixel (19980 / 256 units).
    EXPECT_NEAR(CtlSpinner_DragValue(layout, range, track, middle), 1000, 19980 / 256 + 1);
    EXPECT_GT(CtlSpinner_DragValue(layout, range, track, middle - 10),
              CtlSpinner_DragValue(layout, range, track, middle));
    // The vertical track runs upward: the maximum sits at the origin and the minimum one travel
    // below it.
    EXPECT_EQ(CtlSpinner_TrackPixel(layout, range, track, 20), track.origin + travel);
    EXPECT_EQ(CtlSpinner_TrackPixel(layout, range, track, 20000), track.origin);

    const CtlSpinnerLayout horizontal = CtlSpinner_Layout(0x0010, 30, 13);
    const CtlSpinnerTrack across = CtlSpinner_Track(horizontal, range, travel, 20);
    // Across, the track runs to the right. A press at the minimum puts the origin on the middle, x
    // = 15, so pixel 14 is already off the track and still gives 20.
    EXPECT_EQ(across.origin, 15);
    EXPECT_EQ(CtlSpinner_DragValue(horizontal, range, across, 15 + travel), 20000);
    EXPECT_EQ(CtlSpinner_DragValue(horizontal, range, across, 14), 20);
    EXPECT_EQ(CtlSpinner_DragValue(horizontal, range, CtlSpinnerTrack{0, 1}, 50), 20);
}

}  // namespace
