// The impulse graph drawn into a memory bitmap, judged by its pixels.
#include "choosers/ImpulseGraph.h"

#include <gtest/gtest.h>

#include "tests/soundfile/WaveFixtures.h"

namespace {

using namespace wavefixtures;

// Each test writes a WAVE file to a scratch directory, has DrawImpulseGraph draw it into a fresh
// white bitmap, and reads the pixels back column by column. GraphBitmap owns the device context
// and the memory behind it, so Ink can look at pixels directly. Expected rows follow from the
// logarithmic level scale applied to a rectangle 80 rows high; changing kGraph or the scale
// changes those numbers.
constexpr int kWidth = 300;
constexpr int kHeight = 100;
// The graph's rectangle leaves rows below its baseline (80) inside the bitmap.
constexpr RECT kGraph = {0, 0, kWidth, 80};
constexpr uint32_t kWhite = 0xFFFFFF;

class GraphBitmap {
public:
    GraphBitmap() {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        // A negative height makes the bitmap top-down, so y = 0 is the top row, as in the graph's
        // coordinates.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, which lets Ink index by y * kWidth + x.
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // Kept for the destructor: a bitmap must be out of the context before it can be deleted.
        old_ = SelectObject(dc_, bitmap_);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        RECT all = {0, 0, kWidth, kHeight};
        // Ink is whatever is not white, so the bitmap has to be white before the graph is drawn.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~GraphBitmap() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    bool Ink(int x, int y) {
        // GDI may batch drawing calls; flushing makes them reach the memory before it is read.
        GdiFlush();
        // The top byte of a pixel carries no colour and is masked off.
        return (bits_[y * kWidth + x] & 0xFFFFFF) != kWhite;
    }
    // The inked rows of a column, top to bottom.
    std::vector<int> InkedRows(int x) {
        std::vector<int> rows;
        for (int y = 0; y < kHeight; ++y) {
            if (Ink(x, y)) {
                rows.push_back(y);
            }
        }
        return rows;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    // Memory of the bitmap, gone once bitmap_ is deleted.
    uint32_t* bits_ = nullptr;
};

std::string MonoWave(const ScratchDir& dir, const char* name, const std::vector<int16_t>& samples) {
    Bytes data;
    for (int16_t s : samples) {
        // The cast keeps the bit pattern of a negative sample: -10000 goes in as 55536.
        Put16(data, static_cast<uint16_t>(s));
    }
    return dir.Write(name, Wave(Format(1, 1, 44100, 16), data));
}

std::vector<int> Rows(int from, int to) {
    std::vector<int> rows;
    for (int y = from; y <= to; ++y) {
        rows.push_back(y);
    }
    return rows;
}

TEST(DrawImpulseGraph, FullScaleStartsAtTheTopAndSilenceLiesOnTheBaseline) {
    ScratchDir dir;
    std::vector<int16_t> loud(100, 0);
    loud[0] = 32767;
    GraphBitmap full;
    ASSERT_EQ(DrawImpulseGraph(full.Dc(), MonoWave(dir, "full.wav", loud).c_str(), false, kGraph), 0);
    EXPECT_TRUE(full.Ink(0, 0));

    GraphBitmap silent;
    ASSERT_EQ(
        DrawImpulseGraph(silent.Dc(), MonoWave(dir, "zero.wav", std::vector<int16_t>(100)).c_str(), false, kGraph), 0);
    // GDI's LineTo leaves out its end pixel, so a trace ending in column 299 need not ink it; the
    // check stops at 298.
    for (int x = 0; x < kWidth - 1; ++x) {
        ASSERT_EQ(silent.InkedRows(x), std::vector<int>{80}) << x;
    }
}

TEST(DrawImpulseGraph, LongImpulseFillsEachColumnFromTheBaselineToItsPeak) {
    ScratchDir dir;
    // 441000 frames over 300 columns, a peak of 10000 (row 11) in every column.
    std::vector<int16_t> samples(441000, 100);
    for (int c = 0; c < 300; ++c) {
        // Negative, so the peak must be found by magnitude. Level 28545 * 80 / 32767 is 69 after
        // truncation, and 80 - 69 gives row 11.
        samples[c * 1470 + 700] = -10000;
    }
    GraphBitmap graph;
    ASSERT_EQ(DrawImpulseGraph(graph.Dc(), MonoWave(dir, "long.wav", samples).c_str(), false, kGraph), 0);
    for (int x = 1; x < kWidth - 1; ++x) {
        ASSERT_EQ(graph.InkedRows(x), Rows(11, 80)) << x;
    }
}

// With fewer frames than columns there are no peaks to raise from the baseline. Level 20353 scales
// to 49 rows, hence row 31.
TEST(DrawImpulseGraph, ShortImpulseDrawsOnlyTheLevelLine) {
    ScratchDir dir;
    // 100 frames of 1000 (row 31) over 300 columns: one horizontal line.
    GraphBitmap graph;
    ASSERT_EQ(DrawImpulseGraph(graph.Dc(), MonoWave(dir, "short.wav", std::vector<int16_t>(100, 1000)).c_str(), false,
                               kGraph),
              0);
    for (int x = 0; x < kWidth - 1; ++x) {
        ASSERT_EQ(graph.InkedRows(x), std::vector<int>{31}) << x;
    }
}

TEST(DrawImpulseGraph, LouderRightChannelDecides) {
    ScratchDir dir;
    Bytes data;
    for (int i = 0; i < 100; ++i) {
        Put16(data, 100);
        // The left channel's 100 would land on row 51; the right channel's 10000 lands on row 11.
        Put16(data, static_cast<uint16_t>(-10000));
    }
    GraphBitmap graph;
    ASSERT_EQ(DrawImpulseGraph(graph.Dc(), dir.Write("stereo.wav", Wave(Format(1, 2, 44100, 16), data)).c_str(), false,
                               kGraph),
              0);
    EXPECT_EQ(graph.InkedRows(150), std::vector<int>{11});
}

TEST(DrawImpulseGraph, NothingDrawnForNoFramesNoWidthOrNoFile) {
    ScratchDir dir;
    const std::string empty = MonoWave(dir, "empty.wav", {});
    const std::string some = MonoWave(dir, "some.wav", std::vector<int16_t>(100, 1000));
    struct Case {
        std::string path;
        RECT rect;
    };
    // A WAVE file without samples, a rectangle whose left equals its right, and two paths that
    // were never written. All must fail before a pixel is touched.
    const Case cases[] = {
        {empty, kGraph}, {some, {20, 0, 20, 80}}, {dir.Path("missing.wav"), kGraph}, {some + "x", kGraph}};
    for (const Case& c : cases) {
        GraphBitmap graph;
        EXPECT_NE(DrawImpulseGraph(graph.Dc(), c.path.c_str(), false, c.rect), 0) << c.path;
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_TRUE(graph.InkedRows(x).empty()) << c.path << " column " << x;
        }
    }
}

}  // namespace
