// The level scale, the traced lines of the impulse graph and the samples it
// reads from impulse and WAVE files.
#include "choosers/ImpulseGraph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "soundfile/ImpulseFile.h"
#include "tests/soundfile/WaveFixtures.h"

namespace {

using namespace wavefixtures;

// The tests go from the level formula to the lines TraceImpulseGraph sends to a pen, and on to the
// samples ReadGraphSamples takes from disk. RecordingPen stores each line with its start point, so
// the tracing is checked without a bitmap. YOf takes its heights from LogLevel itself; the table
// in the first test therefore pins the scale, while the trace tests check which sample is chosen
// and where it is placed.
TEST(LogLevel, EightyDecibelScale) {
    struct Case {
        int32_t v;
        int32_t level;
    };
    // trunc(8191.75 * log10(v / 32768)) + 32767, worked out independently.
    const Case cases[] = {{0, 0}, {1, -4222}, {3, -313}, {328, 16387}, {16384, 30302}, {32767, 32767}, {32768, 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(LogLevel(c.v), c.level) << c.v;
    }
}

struct Segment {
    int x0, y0, x1, y1;
};

// Keeps a current position as a GDI context does: LineTo leaves the pen at its end point, so
// successive calls form a connected line. MoveTo changes the position without recording anything.
class RecordingPen final : public GraphPen {
public:
    void MoveTo(int x, int y) override { x_ = x, y_ = y; }
    void LineTo(int x, int y) override {
        lines.push_back({x_, y_, x, y});
        x_ = x, y_ = y;
    }
    std::vector<Segment> lines;

private:
    int x_ = 0, y_ = 0;
};

GraphSamples Mono(std::vector<int16_t> values) {
    GraphSamples s;
    s.Channels = 1;
    // Taken before the vector is moved from. With one channel, frames and samples are the same
    // count.
    s.Frames = static_cast<uint32_t>(values.size());
    s.Samples = std::move(values);
    return s;
}

// Where a level lands in a 100-pixel-high area with its baseline at 100.
int YOf(int32_t amplitude) { return 100 - static_cast<int>(std::trunc(LogLevel(amplitude) * (100 / 32767.0))); }

TEST(TraceImpulseGraph, StartPointFollowsTheFirstFrame) {
    struct Case {
        int16_t first;
        int y;
    };
    // Both extremes reach the top, though the magnitude of -32768 does not fit in 16 bits. Silence
    // has level 0 and stays on the baseline, 100.
    const Case cases[] = {{32767, 0}, {-32768, 0}, {0, 100}};
    for (const Case& c : cases) {
        RecordingPen pen;
        ASSERT_EQ(TraceImpulseGraph(Mono({c.first, 0, 0}), {0, 0, 300, 100}, pen), 0);
        ASSERT_FALSE(pen.lines.empty());
        // The trace begins one column left of the rectangle, so column 0 gets a connecting line
        // too.
        EXPECT_EQ(pen.lines[0].x0, -1);
        EXPECT_EQ(pen.lines[0].y0, c.y) << c.first;
    }
}

TEST(TraceImpulseGraph, LongImpulseDrawsOnePeakLinePerColumn) {
    // 441000 frames over 300 columns: 1470 frames each; column c peaks at
    // 100 * (c + 1) in its middle frame.
    std::vector<int16_t> values(441000, 1);
    for (int c = 0; c < 300; ++c) {
        values[c * 1470 + 735] = static_cast<int16_t>(-100 * (c + 1));
    }
    RecordingPen pen;
    ASSERT_EQ(TraceImpulseGraph(Mono(values), {0, 0, 300, 100}, pen), 0);
    std::vector<Segment> peaks;
    for (const Segment& s : pen.lines) {
        // Peak lines are vertical and start on the baseline; connecting lines go from one column
        // to the next and are passed over.
        if (s.y0 == 100 && s.x0 == s.x1) {
            peaks.push_back(s);
        }
    }
    // The last column reaches the end of the frames and shows its first frame only.
    ASSERT_EQ(peaks.size(), 299u);
    for (int c = 0; c < 299; ++c) {
        EXPECT_EQ(peaks[c].x0, c);
        // Column 0 peaks at 100, level 12162, which is 37 pixels up: y = 63. Column 99 peaks at
        // 10000 and reaches y = 13.
        EXPECT_EQ(peaks[c].y1, YOf(100 * (c + 1))) << c;
    }
}

TEST(TraceImpulseGraph, ShortImpulseDrawsOnlyTheConnectingLine) {
    // 100 frames over 300 columns: frame k spans columns 3k..3k+2.
    std::vector<int16_t> values(100);
    for (int k = 0; k < 100; ++k) {
        values[k] = static_cast<int16_t>(300 * (k + 1));
    }
    RecordingPen pen;
    ASSERT_EQ(TraceImpulseGraph(Mono(values), {0, 0, 300, 100}, pen), 0);
    // One connecting line for each column and no peak lines beside them.
    ASSERT_EQ(pen.lines.size(), 300u);
    // The line into column 0 starts at the first frame's own level, so it is horizontal.
    int previous = YOf(300);
    for (int x = 0; x < 300; ++x) {
        const Segment& s = pen.lines[x];
        EXPECT_EQ(s.x0, x - 1);
        EXPECT_EQ(s.y0, previous);
        EXPECT_EQ(s.x1, x);
        // Integer division repeats each frame for three columns: 0 to 2 show 300, and 297 to 299
        // show frame 99, which is 30000.
        EXPECT_EQ(s.y1, YOf(300 * (x / 3 + 1))) << x;
        previous = s.y1;
    }
}

TEST(TraceImpulseGraph, LouderChannelDecides) {
    // Stereo: the right channel is ten times the left, in single frames and
    // in peak columns alike.
    for (uint32_t frames : {100u, 3000u}) {
        GraphSamples s;
        s.Channels = 2;
        // 100 frames are fewer than the columns; 3000 give ten frames to a column and need the
        // peak search.
        s.Frames = frames;
        for (uint32_t i = 0; i < frames; ++i) {
            s.Samples.push_back(100);
            s.Samples.push_back(-1000);
        }
        RecordingPen pen;
        ASSERT_EQ(TraceImpulseGraph(s, {0, 0, 300, 100}, pen), 0);
        for (const Segment& line : pen.lines) {
            // The end point is compared because a peak line starts on the baseline. The left
            // channel alone would end at y = 63, the right one ends at 38.
            EXPECT_EQ(line.y1, YOf(1000)) << frames;
        }
    }
}

TEST(TraceImpulseGraph, NothingToDrawIsAFailure) {
    struct Case {
        GraphSamples samples;
        GraphRect rect;
    };
    // No frames, zero width and a right edge left of the left edge.
    const Case cases[] = {
        {Mono({}), {0, 0, 300, 100}},
        {Mono({1000, 2000}), {10, 0, 10, 100}},
        {Mono({1000, 2000}), {10, 0, 5, 100}},
    };
    for (const Case& c : cases) {
        RecordingPen pen;
        EXPECT_EQ(TraceImpulseGraph(c.samples, c.rect, pen), -1);
        EXPECT_TRUE(pen.lines.empty());
    }
}

TEST(ReadGraphSamples, WaveAndImpulseFilesOnThe16BitScale) {
    ScratchDir dir;
    const std::string wave16 =
        dir.Write("s16.wav", Wave(Format(1, 2, 44100, 16), Samples16({100, -200, 32767, -32768})));
    GraphSamples s;
    // The flag tells a WAVE file (false) from an impulse file (true). The same s serves for the
    // later reads, so each successful one must replace the earlier samples.
    ASSERT_EQ(ReadGraphSamples(wave16.c_str(), false, &s), 0);
    EXPECT_EQ(s.Channels, 2u);
    EXPECT_EQ(s.Frames, 2u);
    EXPECT_EQ(s.Samples, (std::vector<int16_t>{100, -200, 32767, -32768}));

    // 8-bit WAVE samples are unsigned around 128. Each becomes (v - 128) * 256, so 255 gives 32512
    // and 0 gives -32768.
    const std::string wave8 = dir.Write("u8.wav", Wave(Format(1, 1, 8000, 8), Bytes{128, 255, 0}));
    ASSERT_EQ(ReadGraphSamples(wave8.c_str(), false, &s), 0);
    EXPECT_EQ(s.Samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256}));

    const std::string impulse = dir.Path("s16.wvi");
    // The impulse is packaged from the WAVE file written above, and its samples must come back
    // unchanged.
    ASSERT_EQ(PackageImpulse(wave16.c_str(), impulse.c_str()), 0);
    ASSERT_EQ(ReadGraphSamples(impulse.c_str(), true, &s), 0);
    EXPECT_EQ(s.Channels, 2u);
    EXPECT_EQ(s.Samples, (std::vector<int16_t>{100, -200, 32767, -32768}));

    const std::string junk = dir.Write("junk.wav", Text("not a sound file"));
    EXPECT_NE(ReadGraphSamples(junk.c_str(), false, &s), 0);
    EXPECT_NE(ReadGraphSamples(junk.c_str(), true, &s), 0);
    EXPECT_NE(ReadGraphSamples(dir.Path("missing.wav").c_str(), false, &s), 0);
}

}  // namespace
