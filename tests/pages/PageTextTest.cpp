// The numbers the pages show and read, and the impulse arithmetic behind the
// decay limit and the envelope editor's time axis.
#include "pages/ImpulseAxis.h"
#include "pages/PageText.h"
#include "soundfile/ImpulseFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns a std::string so that EXPECT_EQ compares the characters and not the addresses of two
// buffers.
std::string Decibels(int32_t tenths, int32_t floor) {
    char text[kPageTextBytes];
    FormatDecibels(tenths, floor, "-Inf. dB", text);
    return text;
}

TEST(PageText, Decibels) {
    // A level equal to its floor shows the given text, and one tenth above it shows a number: -150
    // with floor -150 is "-Inf. dB", -149 is "-14.9 dB". The -5 row guards the sign, since the
    // whole part of -0.5 is 0 and carries none.
    const struct {
        int32_t tenths;
        int32_t floor;
        const char* text;
    } cases[] = {
        {-800, -800, "-Inf. dB"}, {-799, -800, "-79.9 dB"}, {-125, -800, "-12.5 dB"},
        {0, -800, "0.0 dB"},      {30, -800, "3.0 dB"},     {-5, -800, "-0.5 dB"},
        {-150, -150, "-Inf. dB"}, {-149, -150, "-14.9 dB"}, {150, -150, "15.0 dB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decibels(c.tenths, c.floor), c.text) << c.tenths;
    }
}

TEST(PageText, FixedPointTexts) {
    const struct {
        int32_t tenths;
        const char* text;
    } delays[] = {{-125, "-12.5"}, {-5, "-0.5"}, {7, "0.7"}, {0, "0.0"}, {5000, "500.0"}, {-5000, "-500.0"}};
    for (const auto& c : delays) {
        char text[kPageTextBytes];
        FormatTenths(c.tenths, text);
        EXPECT_STREQ(text, c.text);
    }
    // The fraction has two digits, padded with a zero: 205 is "2.05" and 1 is "0.01".
    const struct {
        int32_t hundredths;
        const char* text;
    } lengths[] = {{140, "1.40"}, {75, "0.75"}, {1200, "12.00"}, {1, "0.01"}, {205, "2.05"}};
    for (const auto& c : lengths) {
        char text[kPageTextBytes];
        FormatHundredths(c.hundredths, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(PageText, ParsesFixedPoint) {
    // The value is the number times the scale. Extra digits are dropped, not rounded, so "1.456"
    // at scale 100 gives 145. Blanks may surround the number but not split it, and a huge number
    // is held at 1000000000 and still counts as read.
    const struct {
        const char* text;
        int32_t scale;
        bool ok;
        int32_t value;
    } cases[] = {
        {"25.5", 10, true, 255},   {"-0.5", 10, true, -5},  {"-12.5", 10, true, -125},
        {" 12 ", 10, true, 120},   {"1.4", 100, true, 140}, {"0.75", 100, true, 75},
        {"1.456", 100, true, 145}, {"+3", 100, true, 300},  {".5", 10, true, 5},
        {"", 10, false, 7},        {"-", 10, false, 7},     {"abc", 100, false, 7},
        {"1.2x", 10, false, 7},    {"1 2", 10, false, 7},   {"99999999999", 10, true, 1000000000},
    };
    for (const auto& c : cases) {
        // A start value that the refused texts must leave alone, which is why their rows expect 7.
        int32_t value = 7;
        EXPECT_EQ(ParseFixedPoint(c.text, c.scale, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ImpulseAxis, LengthsAndDecayRange) {
    ImpulseInfo info = {};
    info.Channels = 2;
    info.BytesPerSample = 2;
    // One frame is 2 channels of 2 bytes, so 33075 frames take 33075 * 4 bytes.
    info.DataBytes = 33075 * 4;
    info.SampleRate = 44100;
    EXPECT_EQ(ImpulseFrames(info), 33075u);
    // 33075 / 44100 is 0.75 s, or 75 hundredths. The next lines check both ends of the range: 20 s
    // would be 2000 and is held at 1200, while 10 frames come to far less than one hundredth and
    // are raised to 1.
    EXPECT_EQ(DecayLimitMax(33075, 44100), 75) << "a 0.75-second impulse";
    EXPECT_EQ(DecayLimitMax(44100 * 20, 44100), 1200) << "at most 12.00 s";
    EXPECT_EQ(DecayLimitMax(10, 44100), 1) << "at least 0.01 s";
    EXPECT_EQ(DecayLimitMax(1000, 0), 1) << "no rate";
    EXPECT_EQ(LengthHundredths(90405, 44100), 205);
    EXPECT_EQ(LengthHundredths(220500, 44100), 500);
    EXPECT_EQ(MulDivRounded(1, 1, 2), 1) << "halves round away from zero";
    EXPECT_EQ(MulDivRounded(-1, 1, 2), -1);
    // A zero divisor gives -1, the same number as the valid result on the line above, so a caller
    // cannot tell the two apart by the value.
    EXPECT_EQ(MulDivRounded(7, 1, 0), -1);
    // A sample size of 0 must give 0 frames instead of a division by zero.
    info.BytesPerSample = 0;
    EXPECT_EQ(ImpulseFrames(info), 0u);
}

TEST(ImpulseAxis, EditorTimeAxis) {
    // The axis runs from 0 to 1000 over the whole impulse: 140 of 280 hundredths is 500. A limit
    // beyond the end stays at 1000, and an impulse of no length gives 0.
    EXPECT_EQ(LimitLineTime(140, 280), 500) << "1.40 s on a 2.80-second impulse";
    EXPECT_EQ(LimitLineTime(1200, 280), 1000);
    EXPECT_EQ(LimitLineTime(100, 0), 0);
    EXPECT_EQ(DecayLimitFromLine(1000, 44100 * 20, 44100), 1200) << "20-second impulse, capped";
    // The way back from the axis: 88200 frames are 2 s, and position 500 is half of that, 100
    // hundredths.
    EXPECT_EQ(DecayLimitFromLine(500, 88200, 44100), 100);
    EXPECT_EQ(EditorTimeHundredths(500, 88200, 44100), 100) << "1.00 s on a 2-second impulse";
    // 333 thousandths of 200 hundredths is 66.6, which becomes 66.
    EXPECT_EQ(EditorTimeHundredths(333, 88200, 44100), 66) << "truncated";
    EXPECT_EQ(EditorTimeHundredths(10, 3, 0), 3) << "no division without a rate";
}

}  // namespace
