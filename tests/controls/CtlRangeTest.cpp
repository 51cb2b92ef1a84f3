/*
 * Checks the arithmetic behind the sliders and spinners without creating windows. A range maps a
 * value to a distance along the travel and back, through a taper curve if it has one; a slider
 * layout turns that distance into a thumb rectangle, and mouse pixels into values or hit zones.
 * The scroll part computes the new position for a scroll code from the range, the steps and the
 * kind of control. A layout has to be computed before its thumb is placed, and the thumb placed
 * before zones around it mean anything.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlRange.h"
#include "controls/CtlScroll.h"
#include "controls/CtlSlider.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// CtlRange_Update runs last, once the limits and the taper flag are set, so that it works on the
// complete range. The position starts at the minimum.
CtlRange Range(int32_t minimum, int32_t maximum, bool tapered = false) {
    CtlRange range;
    range.minimum = minimum;
    range.maximum = maximum;
    range.position = minimum;
    range.tapered = tapered;
    CtlRange_Update(range);
    return range;
}

TEST(CtlRange, TaperTableAndInverse) {
    // Values between table points are interpolated: 15 is halfway to 30 and gives 125, half of
    // 250. The curve is odd, so -15 gives -125, and beyond 1000 in either direction a value maps
    // to itself.
    const struct {
        int32_t in, out;
    } forward[] = {{0, 0},     {30, 250},    {15, 125},    {-15, -125},  {45, 325},     {200, 561},
                   {800, 966}, {-800, -966}, {1000, 1000}, {1001, 1001}, {-2000, -2000}};
    for (const auto& c : forward) {
        EXPECT_EQ(CtlTaper_Map(c.in), c.out) << c.in;
    }
    // The inverse need not return the number that went in. The curve is flat near its end, so
    // several inputs share a rounded output: 800 maps to 966, but 966 comes back as 796.
    const struct {
        int32_t in, out;
    } inverse[] = {{0, 0}, {250, 30}, {125, 15}, {-125, -15}, {966, 796}, {561, 199}, {1000, 1000}, {1500, 1500}};
    for (const auto& c : inverse) {
        EXPECT_EQ(CtlTaper_Inverse(c.in), c.out) << c.in;
    }
}

TEST(CtlRange, TaperPutsZeroDecibelsAtTwoThirdsOfTheLevelTravel) {
    const CtlRange range = Range(-800, 200, true);
    const int32_t travel = 1000;
    // (T(0) - T(-800)) / (T(200) - T(-800)) = 966 / 1527, 63 % of the travel.
    EXPECT_NEAR(CtlRange_ToTravel(range, 0, travel), 633, 1);
    EXPECT_EQ(CtlRange_ToTravel(range, 200, travel), travel);
    EXPECT_LE(CtlRange_ToTravel(range, -800, travel), 1);
    EXPECT_EQ(CtlRange_ToTravel(range, -800, 150), 0);
    EXPECT_EQ(CtlRange_ToTravel(range, 200, 150), 150);
    const CtlRange linear = Range(-800, 200);
    // Without the taper the same value sits at 800 / 1000 of the travel, which shows how far the
    // curve moves zero.
    EXPECT_EQ(CtlRange_ToTravel(linear, 0, travel), 800);
    // The way back lands within two units of the value where the taper is steep
    // (near 0) and within two pixels where it is flat (near the ends).
    for (int32_t value : {-800, -600, -300, -100, -30, 0, 30, 100, 200}) {
        const int32_t pixel = CtlRange_ToTravel(range, value, travel);
        const int32_t back = CtlRange_FromTravel(range, pixel, travel);
        const int32_t backPixel = CtlRange_ToTravel(range, back, travel);
        EXPECT_TRUE(std::abs(back - value) <= 2 || std::abs(backPixel - pixel) <= 2)
            << value << " came back as " << back << " at " << backPixel;
    }
}

TEST(CtlRange, EmptyAndDegenerateRangesStayDefined) {
    // These ranges would divide by zero or by a negative span if used as they are. 700..701 is not
    // empty itself, but both ends have the same taper value.
    const struct {
        const char* name;
        CtlRange range;
        int32_t travel;
    } cases[] = {
        {"tapered 0..0", Range(0, 0, true), 100}, {"tapered 700..701: table span 0", Range(700, 701, true), 100},
        {"untapered 5..5", Range(5, 5), 100},     {"travel 1", Range(-800, 200, true), 1},
        {"travel 0", Range(0, 100), 0},           {"inverted 0..-1", Range(0, -1, true), 100},
    };
    for (const auto& c : cases) {
        const int32_t d = CtlRange_ToTravel(c.range, c.range.position, c.travel);
        // The lower bound is -travel rather than 0 because an inverted range may give a negative
        // distance.
        EXPECT_GE(d, -c.travel) << c.name;
        EXPECT_LE(d, c.travel) << c.name;
        // With a travel below 2 there are no pixels to tell values apart, so the way back gives
        // the minimum whatever the pixel.
        if (c.travel < 2) {
            EXPECT_EQ(CtlRange_FromTravel(c.range, 50, c.travel), c.range.minimum) << c.name;
        }
    }
    EXPECT_EQ(CtlRange_ToTravel(Range(0, 0, true), 0, 100), 0);
    EXPECT_EQ(CtlRange_FromTravel(Range(0, 0, true), 40, 100), 0);
}

TEST(CtlRange, ClampDoubleClickDigitsAndFineSteps) {
    const CtlRange level = Range(-800, 200);
    EXPECT_EQ(CtlRange_Clamp(level, -900), -800);
    EXPECT_EQ(CtlRange_Clamp(level, 300), 200);
    // Minimum 0 and maximum -1: below the minimum wins first.
    EXPECT_EQ(CtlRange_Clamp(Range(0, -1), -5), 0);
    EXPECT_EQ(CtlRange_Clamp(Range(0, -1), 5), -1);
    // A range with zero strictly inside goes to 0. With zero as its upper end it goes to the
    // minimum, and a positive range goes to its middle: (20 + 20000) / 2 = 10010.
    EXPECT_EQ(CtlRange_DoubleClickValue(level), 0);
    EXPECT_EQ(CtlRange_DoubleClickValue(Range(-50, 0)), -50);
    EXPECT_EQ(CtlRange_DoubleClickValue(Range(1, 5)), 3);
    EXPECT_EQ(CtlRange_DoubleClickValue(Range(20, 20000)), 10010);
    // A digit stands for that many tenths of the span above the minimum: -800 + 5 * 1000 / 10 =
    // -300. So 9 stops at 100, and no digit reaches the maximum.
    EXPECT_EQ(CtlRange_DigitValue(level, 5), -300);
    EXPECT_EQ(CtlRange_DigitValue(level, 0), -800);
    EXPECT_EQ(CtlRange_DigitValue(level, 9), 100);
    // The step is half the pixel distance, rounded away from zero, so even a one-pixel move
    // counts: 3 gives 2 and -3 gives -2.
    const struct {
        int32_t pixels, step;
    } fine[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {-1, -1}, {-2, -1}, {-3, -2}, {10, 5}};
    for (const auto& c : fine) {
        EXPECT_EQ(CtlRange_FineStep(c.pixels), c.step) << c.pixels;
    }
}

TEST(CtlSlider, FaderLayoutPutsTheThumbAtTheClientEnds) {
    // The pages' level fader: vertical, tapered, with a scale; 14 x 150 pixels.
    CtlSliderLayout layout = CtlSlider_Layout(CtlSliderKind::Fader, 0x1083, 14, 150);
    ASSERT_FALSE(layout.inert);
    EXPECT_FALSE(layout.noScale);
    EXPECT_TRUE(layout.grip);
    EXPECT_EQ(layout.thumbLength, 20);
    EXPECT_EQ(layout.channel.left, 3);
    EXPECT_EQ(layout.channel.right, 12);
    EXPECT_EQ(layout.channel.top, 8);
    EXPECT_EQ(layout.channel.bottom, 142);
    // The travel is the client length less the thumb, 150 - 20, since it measures the thumb's
    // leading edge and not the channel.
    EXPECT_EQ(layout.travel, 130);
    const CtlRange range = Range(-800, 200, true);
    // A vertical fader has its minimum at the bottom: distance 0 puts the thumb at 130..150, and
    // the full 130 brings its top to 0.
    CtlSlider_PlaceThumb(layout, range, -800);
    EXPECT_EQ(layout.thumb.bottom, 150);
    EXPECT_EQ(layout.thumb.top, 130);
    EXPECT_EQ(layout.thumb.left, 0);
    EXPECT_EQ(layout.thumb.right, 14);
    CtlSlider_PlaceThumb(layout, range, 200);
    EXPECT_EQ(layout.thumb.top, 0);

    const CtlSliderLayout flat = CtlSlider_Layout(CtlSliderKind::Fader, 0x0111, 20, 100);
    EXPECT_TRUE(flat.noScale);
    EXPECT_FALSE(flat.grip);
    EXPECT_EQ(flat.thumbLength, 10);
    EXPECT_EQ(flat.channel.right - flat.channel.left, 10);
    // Less the thumb of 10, the client length of 100 leaves the same 90.
    EXPECT_EQ(flat.travel, 100 - 2 * 4 - 2);
}

TEST(CtlSlider, TooSmallFadersAreInert) {
    // The rows straddle the smallest usable sizes by one pixel: 8 x 36 for an upright fader, 36 x
    // 8 for a lying one and 10 x 18 for style 0x0111.
    const struct {
        uint32_t style;
        int32_t width, height;
        bool inert;
    } cases[] = {
        {0x0001, 8, 36, false}, {0x0001, 7, 36, true},   {0x0001, 8, 35, true}, {0x0000, 36, 8, false},
        {0x0000, 35, 8, true},  {0x0111, 10, 18, false}, {0x0111, 9, 18, true}, {0x0111, 10, 17, true},
    };
    for (const auto& c : cases) {
        const CtlSliderLayout layout = CtlSlider_Layout(CtlSliderKind::Fader, c.style, c.width, c.height);
        EXPECT_EQ(layout.inert, c.inert) << std::hex << c.style << " " << c.width << "x" << c.height;
        // No thumb has been placed here, so only the layout decides: the point (1, 1) has a zone
        // exactly when the fader is not inert.
        EXPECT_EQ(CtlSlider_Zone(layout, true, 1, 1) == CTL_ZONE_NONE, c.inert);
    }
}

TEST(CtlSlider, TrackbarArrowBoxTakesTheFarEnd) {
    CtlSliderLayout layout = CtlSlider_Layout(CtlSliderKind::Trackbar, 0x0002, 120, 16);
    EXPECT_TRUE(layout.hasBox);
    EXPECT_EQ(layout.thumbLength, 10);
    EXPECT_EQ(layout.channel.left, 3);
    EXPECT_EQ(layout.channel.right, 100);
    EXPECT_EQ(layout.box.left, 103);
    EXPECT_EQ(layout.box.right, 120);
    EXPECT_EQ(layout.box.top, 3);
    EXPECT_EQ(layout.box.bottom, 14);
    // The thumb runs up to the box and not to the client edge: 103 - 10 = 93.
    EXPECT_EQ(layout.travel, 93);
    const CtlRange range = Range(1, 5);
    CtlSlider_PlaceThumb(layout, range, 1);
    EXPECT_EQ(layout.thumb.left, 0);
    CtlSlider_PlaceThumb(layout, range, 5);
    EXPECT_EQ(layout.thumb.right, 103);

    // The added bit 0x0400 takes the box away and gives its room to the travel: 120 - 10 = 110.
    CtlSliderLayout open = CtlSlider_Layout(CtlSliderKind::Trackbar, 0x0402, 120, 16);
    EXPECT_FALSE(open.hasBox);
    EXPECT_EQ(open.travel, 110);
    CtlSlider_PlaceThumb(open, range, 5);
    EXPECT_EQ(open.thumb.right, 120);
}

TEST(CtlSlider, PixelToValueAtAndBeyondTheTravel) {
    const CtlSliderLayout layout = CtlSlider_Layout(CtlSliderKind::Fader, 0x0001, 14, 150);
    const CtlRange range = Range(0, 100);
    // The pointer stands for the thumb's centre, so half a thumb, 10 pixels, is taken off at
    // either end. Pixel 23 is 117 above the lowest centre at 140, and 117 / 130 gives 90. Pixels
    // beyond 10 and 140 stay at the end values.
    const struct {
        int32_t pixel, value;
    } cases[] = {{0, 100}, {9, 100}, {10, 100}, {75, 50}, {140, 0}, {141, 0}, {149, 0}, {23, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(CtlSlider_PixelToValue(layout, range, c.pixel), c.value) << c.pixel;
    }
    const CtlSliderLayout horizontal = CtlSlider_Layout(CtlSliderKind::Trackbar, 0x0402, 120, 16);
    EXPECT_EQ(CtlSlider_PixelToValue(horizontal, range, 0), 0);
    // Here half the thumb is 5, so (60 - 5) / 110 is one half; the horizontal direction counts
    // from the left.
    EXPECT_EQ(CtlSlider_PixelToValue(horizontal, range, 60), 50);
    EXPECT_EQ(CtlSlider_PixelToValue(horizontal, range, 119), 100);
    // An empty range has a single value, returned without dividing by its span.
    EXPECT_EQ(CtlSlider_PixelToValue(horizontal, Range(7, 7), 60), 7);
}

TEST(CtlSlider, HitZones) {
    CtlSliderLayout fader = CtlSlider_Layout(CtlSliderKind::Fader, 0x0001, 14, 150);
    CtlSlider_PlaceThumb(fader, Range(0, 100), 50);
    // The thumb positions are asserted first because the points in the table are chosen around
    // them: 65 to 85 for the fader, 46 to 56 for the trackbar.
    ASSERT_EQ(fader.thumb.top, 65);
    CtlSliderLayout trackbar = CtlSlider_Layout(CtlSliderKind::Trackbar, 0x0002, 120, 16);
    CtlSlider_PlaceThumb(trackbar, Range(1, 5), 3);
    ASSERT_EQ(trackbar.thumb.left, 46);
    // Zones 0 to 3 have the same numbers as the scroll codes for line up, line down, page up and
    // page down in the scroll test. On a fader the channel pages and the strip beside it steps by
    // a line. A trackbar pages even off its channel and leaves line steps to the box, split at 103
    // + 17 / 2 = 111. The rows hold references, so both layouts must outlive the table.
    const struct {
        const char* name;
        const CtlSliderLayout& layout;
        bool enabled;
        int32_t x, y;
        int zone;
    } cases[] = {
        {"fader channel above the thumb", fader, true, 7, 30, 2},
        {"fader channel below the thumb", fader, true, 7, 100, 3},
        {"fader beside the channel, above", fader, true, 1, 30, 0},
        {"fader beside the channel, below", fader, true, 1, 100, 1},
        {"fader thumb", fader, true, 7, 70, CTL_ZONE_THUMB},
        {"fader thumb across the whole width", fader, true, 0, 70, CTL_ZONE_THUMB},
        {"fader outside", fader, true, 20, 30, CTL_ZONE_NONE},
        {"fader disabled", fader, false, 7, 30, CTL_ZONE_NONE},
        {"trackbar left of the thumb", trackbar, true, 20, 8, 2},
        {"trackbar right of the thumb", trackbar, true, 70, 8, 3},
        {"trackbar off the channel", trackbar, true, 70, 1, 3},
        {"trackbar box, left half", trackbar, true, 105, 8, 0},
        {"trackbar box, right half", trackbar, true, 111, 8, 1},
        {"trackbar thumb", trackbar, true, 50, 8, CTL_ZONE_THUMB},
        {"trackbar disabled", trackbar, false, 105, 8, CTL_ZONE_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CtlSlider_Zone(c.layout, c.enabled, c.x, c.y), c.zone) << c.name;
    }
}

// The typed value matters to a spinner at codes 8 and 9; other requests can leave it at 0.
CtlScrollRequest Request(CtlScrollControl control, bool vertical, int code, int32_t minimum, int32_t maximum,
                         int32_t position, int32_t line, int32_t page, bool ctrl = false, int32_t typed = 0) {
    CtlScrollRequest r;
    r.control = control;
    r.verticalMessage = vertical;
    r.code = code;
    r.minimum = minimum;
    r.maximum = maximum;
    r.position = position;
    r.lineStep = line;
    r.pageStep = page;
    r.ctrl = ctrl;
    r.typed = typed;
    return r;
}

TEST(CtlScroll, NewPositions) {
    using C = CtlScrollControl;
    // Upright faders and spinners add on "up" because their maximum is at the top, while a
    // trackbar subtracts even in a vertical message. Ctrl makes a page ten times as long but
    // leaves a line alone. A page step of 0 means a tenth of the span, at least 1: 1000 / 10 =
    // 100, but 4 / 10 becomes 1. In the last row a tenth of the span is 429496729, so the sum does
    // not fit 32 bits and has to be clamped before it is narrowed.
    const struct {
        const char* name;
        CtlScrollRequest request;
        int32_t expected;
    } cases[] = {
        {"fader top, Ctrl up, range across zero", Request(C::Fader, true, 6, -800, 200, -500, 1, 30), 0},
        {"fader top, Ctrl down", Request(C::Fader, true, 6, -800, 200, -500, 1, 30, true), 200},
        {"fader top, range 0..100", Request(C::Fader, true, 6, 0, 100, 20, 1, 30), 100},
        {"fader bottom", Request(C::Fader, true, 7, -800, 200, 0, 1, 30), -800},
        {"fader line up adds", Request(C::Fader, true, 0, -800, 200, 0, 1, 30), 1},
        {"fader line down subtracts", Request(C::Fader, true, 1, -800, 200, 0, 1, 30), -1},
        {"fader page up", Request(C::Fader, true, 2, -800, 200, 0, 1, 30), 30},
        {"fader page, Ctrl: ten pages", Request(C::Fader, true, 3, -800, 200, 0, 1, 30, true), -300},
        {"fader line, Ctrl: one line", Request(C::Fader, true, 0, -800, 200, 0, 1, 30, true), 1},
        {"fader default page: a tenth", Request(C::Fader, true, 2, -800, 200, 0, 1, 0), 100},
        {"fader page clamped", Request(C::Fader, true, 2, -800, 200, 190, 1, 30), 200},
        {"fader track keeps", Request(C::Fader, true, 5, -800, 200, -123, 1, 30), -123},
        {"fader end scroll keeps", Request(C::Fader, true, 8, -800, 200, -123, 1, 30, false, 7), -123},
        {"fader horizontal line up subtracts", Request(C::Fader, false, 0, 0, 100, 50, 1, 10), 49},
        {"fader horizontal top", Request(C::Fader, false, 6, -10, 100, 50, 1, 10), -10},
        {"trackbar line down adds", Request(C::Trackbar, false, 1, 1, 5, 1, 1, 0), 2},
        {"trackbar stops at 5", Request(C::Trackbar, false, 1, 1, 5, 5, 1, 0), 5},
        {"trackbar default page at least 1", Request(C::Trackbar, false, 3, 1, 5, 1, 1, 0), 2},
        {"trackbar page up subtracts", Request(C::Trackbar, false, 2, -5000, 5000, 0, 1, 100), -100},
        {"trackbar page up with Ctrl", Request(C::Trackbar, false, 2, -5000, 5000, 0, 1, 100, true), -1000},
        {"trackbar home: minimum", Request(C::Trackbar, false, 6, -5000, 5000, 0, 1, 100), -5000},
        {"trackbar end: maximum", Request(C::Trackbar, false, 7, -5000, 5000, 0, 1, 100), 5000},
        {"trackbar in a vertical message", Request(C::Trackbar, true, 0, 0, 100, 50, 1, 10), 49},
        {"spinner home on 20..20000", Request(C::Spinner, true, 6, 20, 20000, 100, 1, 100), 20000},
        {"spinner end", Request(C::Spinner, true, 7, 20, 20000, 100, 1, 100), 20},
        {"spinner typed at end scroll", Request(C::Spinner, true, 8, 20, 20000, 100, 1, 100, false, 1500), 1500},
        {"spinner typed at begin track", Request(C::Spinner, true, 9, 20, 20000, 100, 1, 100, false, 7), 20},
        {"spinner typed clamped", Request(C::Spinner, true, 8, 20, 20000, 100, 1, 100, false, 99999), 20000},
        {"spinner up adds", Request(C::Spinner, true, 0, 20, 20000, 100, 1, 100), 101},
        {"spinner horizontal up subtracts", Request(C::Spinner, false, 0, 20, 20000, 100, 1, 100), 99},
        {"no overflow near the limits", Request(C::Fader, true, 2, INT32_MIN, INT32_MAX, INT32_MAX - 1, 1, 0),
         INT32_MAX},
    };
    for (const auto& c : cases) {
        // Most rows differ from a neighbour in one argument, so the row's name in a failure points
        // to the rule that broke.
        EXPECT_EQ(CtlScroll_NewPosition(c.request), c.expected) << c.name;
    }
}

}  // namespace
