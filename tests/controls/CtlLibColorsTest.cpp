/*
 * Checks the library's colour arithmetic as pure functions, with no window or INI file. A metric
 * value either replaces a table colour or leaves it, RGB converts to hue, lightness and
 * saturation, and a system colour yields a derived shade. Colours hold red in the low byte, so
 * 0x0000FF is red.
 */
#include "controls/CtlLibColors.h"

#include <gtest/gtest.h>

namespace {

TEST(CtlLibColors, BuiltInTableAndMetricOverrides) {
    EXPECT_EQ(CtlLib_DefaultColor(100), 0x640000u);
    EXPECT_EQ(CtlLib_DefaultColor(109), 0xFF00FFu);
    EXPECT_EQ(CtlLib_DefaultColor(134), 0x008000u);
    EXPECT_EQ(CtlLib_DefaultColor(140), 0x5C5C5Cu);
    EXPECT_EQ(CtlLib_DefaultColor(141), 0x0000FFu);
    // A negative metric means no override and falls back to the table, while 0 is a real override
    // to black. The top byte of 0x04000005 must survive unmasked.
    EXPECT_EQ(CtlLib_ColorEntryFromMetric(141, -1), 0x0000FFu);
    EXPECT_EQ(CtlLib_ColorEntryFromMetric(141, -7), 0x0000FFu);
    EXPECT_EQ(CtlLib_ColorEntryFromMetric(141, 0), 0u);
    EXPECT_EQ(CtlLib_ColorEntryFromMetric(141, 0x04000005), 0x04000005u);
}

struct HlsCase {
    uint32_t color;
    CtlHls hls;
};

// Greys have no hue of their own and must report 160. In the last case red 125, green 120 and blue
// 115 give lightness 240 * 240 / 510 = 113 rounded.
TEST(CtlLibColors, ClassicHlsScale) {
    // Worked by hand from the 0..240 conversion.
    const HlsCase cases[] = {
        {0x0000FF, {0, 120, 240}}, {0x00FF00, {80, 120, 240}}, {0xFF0000, {160, 120, 240}}, {0x808080, {160, 120, 0}},
        {0xFFFFFF, {160, 239, 0}}, {0x000000, {160, 0, 0}},    {0x73787D, {20, 113, 10}},
    };
    for (const HlsCase& c : cases) {
        const CtlHls hls = CtlLib_RgbToHls(c.color);
        EXPECT_EQ(hls.hue, c.hls.hue) << std::hex << c.color;
        EXPECT_EQ(hls.lightness, c.hls.lightness) << std::hex << c.color;
        EXPECT_EQ(hls.saturation, c.hls.saturation) << std::hex << c.color;
    }
}

TEST(CtlLibColors, DerivedColourMovesOnlyNearGreyMidTones) {
    const struct {
        uint32_t system;
        uint32_t derived;
    } cases[] = {
        {0x808080, 0x5F5F5F},  // grey at lightness 120 goes to 90: 90 * 255 / 240 = 95
        {0x969696, 0x9F9F9F},  // lightness 141 goes to 150: 150 * 255 / 240 = 159
        {0x73787D, 0x5B6064},  // hue 20, saturation 10, lightness 113 -> 90
        {0xC0C0C0, 0xC0C0C0},  // lightness 180: outside 90..150
        {0x404040, 0x404040},  // lightness 60
        {0x6E7882, 0x6E7882},  // saturation 20: not below 20
        {0x0000FF, 0x0000FF},
    };
    // Pure red has lightness 120, inside the range, but its saturation of 240 keeps it unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(CtlLib_DeriveColor(c.system), c.derived) << std::hex << c.system;
    }
}

}  // namespace
