// The Envelope page in the property frame: the editor on the impulse's time
// axis, the limit line, the hover text, Reset and packaging.
#include "tests/pages/PageFixtures.h"
#include "tests/pages/PageFrame.h"

#include "controls/EnvelopeMessages.h"
#include "resources/PageResources.h"
#include "tests/pages/ScreenPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using pagefixtures::SilentImpulse;

constexpr int kEnvelopePageIndex = 1;

class EnvelopePage : public PageTest {
protected:
    void OpenWith(uint32_t frames, int32_t decayLimit) {
        impulse_ = scratch_.Write("impulse.wav", SilentImpulse(frames));
        Open(kEnvelopePageIndex, [&](IConvoControl* control) {
            control->SetImpulseFile(impulse_.c_str());
            control->SetApplyEnvelope(1);
            control->SetDecayLimit(decayLimit);
        });
    }
    int32_t LimitLine() const {
        int32_t time = -1;
        SendTo(IDC_ENVELOPE_EDITOR, ENVM_GETLIMIT, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }

    std::string impulse_;
};

TEST_F(EnvelopePage, TimeAxisAndLimitLine) {
    const struct {
        uint32_t frames;
        int32_t decayLimit;
        const char* axisEnd;
        int32_t limitLine;
    } cases[] = {
        {90405, 1200, "2.05", 1000},  // 2.05 s
        {123480, 140, "2.80", 500},   // 1.40 s on 2.80 s
    };
    for (const auto& c : cases) {
        OpenWith(c.frames, c.decayLimit);
        EXPECT_EQ(ControlText(page_, IDC_AXIS_END_TEXT), c.axisEnd);
        EXPECT_EQ(LimitLine(), c.limitLine) << c.axisEnd;
        ASSERT_TRUE(frame_.Close());
    }
}

TEST_F(EnvelopePage, DraggedLimitAndHover) {
    OpenWith(44100 * 20, 500);
    SendBounded(page_, ENVN_LIMITCHANGED, 0, 1000);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 1200) << "12.00 s at most";
    SendBounded(page_, ENVN_LIMITCHANGED, 0, 250);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 500);
    ASSERT_TRUE(frame_.Close());

    OpenWith(88200, 200);
    SendBounded(page_, ENVN_HOVER, 0, MAKELPARAM(500, 40));
    EXPECT_EQ(ControlText(page_, IDC_HOVER_TEXT), "40 % at 1.00 Seconds");
}

TEST_F(EnvelopePage, ResetAndTheSwitch) {
    OpenWith(88200, 100);  // the limit at 500 on 2.00 s
    const EnvelopePoint drawn[] = {{0, 100}, {200, 70}, {500, 20}};
    frame_.Control()->SetEnvelopePoints(drawn, 3);
    Notify();
    ClickButton(page_, IDC_RESET_ENVELOPE);
    EXPECT_EQ(Value(&IConvoControl::GetEnvelopePointCount), 2);
    EnvelopePoint points[16] = {};
    frame_.Control()->GetEnvelopePoints(points, 16);
    EXPECT_EQ(points[0].Time, 0);
    EXPECT_EQ(points[0].Level, 100);
    EXPECT_EQ(points[1].Time, 500);
    EXPECT_EQ(points[1].Level, 100);

    EXPECT_TRUE(Enabled(IDC_ENVELOPE_EDITOR));
    ClickButton(page_, IDC_APPLY_ENVELOPE);
    EXPECT_EQ(Value(&IConvoControl::GetApplyEnvelope), 0);
    EXPECT_FALSE(Enabled(IDC_ENVELOPE_EDITOR));
}

TEST_F(EnvelopePage, PackagingSwitchesTheImpulseText) {
    OpenWith(4410, 100);
    EXPECT_EQ(ControlText(page_, IDC_IMPULSE_COMBO), impulse_);
    ClickButton(page_, IDC_PACKAGE_IMPULSE);
    EXPECT_EQ(Value(&IConvoControl::GetImpulsePackaged), 1);
    EXPECT_EQ(ControlText(page_, IDC_IMPULSE_COMBO), "<Impulse is contained in preset>");
    char file[MAX_PATH] = "";
    frame_.Control()->GetImpulseFile(file);
    const std::string packaged = file;
    ClickButton(page_, IDC_PACKAGE_IMPULSE);
    frame_.Control()->GetImpulseFile(file);
    EXPECT_EQ(file, packaged) << "pressing it again does nothing";
    EXPECT_EQ(ControlText(page_, IDC_AXIS_END_TEXT), "0.10") << "the packaged impulse describes itself";
}

// The rows of the editor's client area (screen rows) where a horizontal
// line runs: rows whose most common colour covers most of the width and is
// not the area's own ground.
std::vector<int> HorizontalLines(const RECT& area) {
    const ScreenPixels pixels(area);
    std::map<uint32_t, int> whole;
    for (int y = 0; y < pixels.Height(); ++y) {
        for (int x = 0; x < pixels.Width(); ++x) {
            ++whole[pixels.At(x, y)];
        }
    }
    const uint32_t ground =
        std::max_element(whole.begin(), whole.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<int> rows;
    for (int y = 0; y < pixels.Height(); ++y) {
        std::map<uint32_t, int> row;
        for (int x = 0; x < pixels.Width(); ++x) {
            ++row[pixels.At(x, y)];
        }
        const auto common =
            std::max_element(row.begin(), row.end(), [](auto& a, auto& b) { return a.second < b.second; });
        if (common->first != ground && common->second * 10 > pixels.Width() * 7) {
            rows.push_back(area.top + y);
        }
    }
    return rows;
}

// The static text `text` among the page's children.
HWND LabelWindow(HWND page, const char* text) {
    struct Search {
        const char* text;
        HWND found;
    } search = {text, nullptr};
    EnumChildWindows(
        page,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            char caption[32] = "";
            GetWindowTextA(child, caption, sizeof caption);
            if (std::string(caption) == s->text) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Read from the screen: each level label's ink is centred on its line, the
// top and bottom labels on the editor's top and bottom edges, the three
// between them on the grid lines at a quarter, a half and three quarters.
TEST_F(EnvelopePage, LevelLabelsSitOnTheirLines) {
    OpenWith(88200, 140);
    SendBounded(page_, WM_NULL, 0, 0);
    Sleep(200);  // painted
    const HWND editor = GetDlgItem(page_, IDC_ENVELOPE_EDITOR);
    const RECT client = ClientOnScreen(editor);
    const std::vector<int> lines = HorizontalLines(client);
    ASSERT_EQ(lines.size(), 3u) << "grid lines in the editor";
    const int expected[5] = {client.top - 1, lines[0], lines[1], lines[2], static_cast<int>(client.bottom)};
    const char* const labels[5] = {"0 dB", "-20", "-40", "-60", "-80"};
    for (int i = 0; i < 5; ++i) {
        const HWND label = LabelWindow(page_, labels[i]);
        ASSERT_NE(label, nullptr) << labels[i];
        const RECT box = ClientOnScreen(label);
        const std::vector<int> ink = ScreenPixels(box).InkRows();
        ASSERT_FALSE(ink.empty()) << labels[i];
        const double centre = box.top + (ink.front() + ink.back()) / 2.0;
        EXPECT_NEAR(centre, expected[i], 2.0) << labels[i] << " against its line at screen row " << expected[i];
    }
}

// An impulse too long to draw leaves the graph out, and the graph area says so.
TEST_F(EnvelopePage, AGraphLeftOutSaysWhy) {
    OpenWith(1000000, 140);  // 2,000,000 bytes of data
    SendBounded(page_, WM_NULL, 0, 0);
    Sleep(200);
    const HWND editor = GetDlgItem(page_, IDC_ENVELOPE_EDITOR);
    RECT client = ClientOnScreen(editor);
    // The middle band, clear of the grid and the curve's ends: text there.
    const int height = client.bottom - client.top;
    client.top += height * 3 / 8;
    client.bottom -= height * 3 / 8 + 1;
    const ScreenPixels band(client);
    std::map<uint32_t, int> colours;
    for (int y = 0; y < band.Height(); ++y) {
        for (int x = 0; x < band.Width(); ++x) {
            ++colours[band.At(x, y)];
        }
    }
    int writing = 0;
    const uint32_t gray = GetSysColor(COLOR_GRAYTEXT);
    const uint32_t grayRgb = (gray & 0xFF) << 16 | (gray & 0xFF00) | (gray >> 16 & 0xFF);
    writing = colours.count(grayRgb) ? colours[grayRgb] : 0;
    EXPECT_GT(writing, 40) << "no note in the graph area";
}

}  // namespace
