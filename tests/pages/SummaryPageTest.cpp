// The Summary page in the property frame: the impulse's summary texts, its
// picture, and the quality setting shared with the General page.
#include "tests/pages/PageFixtures.h"
#include "tests/pages/PageFrame.h"

#include "resources/PageResources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using pagefixtures::SummaryImpulse;

constexpr int kGeneralPageIndex = 0;
constexpr int kSummaryPageIndex = 2;
constexpr uint32_t kPictureRgb = 0xFF00FF;

class SummaryPage : public PageTest {
protected:
    void OpenWith(const wavefixtures::Bytes& file) {
        const std::string impulse = scratch_.Write("summary.wav", file);
        Open(kSummaryPageIndex, [&](IConvoControl* control) { control->SetImpulseFile(impulse.c_str()); });
    }
    // The colour dx, dy pixels from the middle of the picture control, as on
    // the screen.
    COLORREF PicturePixel(int dx = 0, int dy = 0) const {
        const HWND picture = GetDlgItem(page_, IDC_PICTURE);
        RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Sleep(200);
        RECT rect;
        GetClientRect(picture, &rect);
        const HDC dc = GetDC(picture);
        const COLORREF colour = GetPixel(dc, rect.right / 2 + dx, rect.bottom / 2 + dy);
        ReleaseDC(picture, dc);
        return colour;
    }
};

TEST_F(SummaryPage, SummaryTextsAndThePicture) {
    OpenWith(SummaryImpulse(88200, "", "Nordlys Sound", "Two omni microphones", kPictureRgb));
    EXPECT_EQ(ControlText(page_, IDC_ATTRIBUTES_TEXT), "44,100 Hz, 1 Channels, 2.00 Seconds");
    EXPECT_EQ(ControlText(page_, IDC_AUTHOR_TEXT), "") << "no IENG field";
    EXPECT_EQ(ControlText(page_, IDC_COPYRIGHT_TEXT), "Nordlys Sound");
    EXPECT_EQ(ControlText(page_, IDC_COMMENTS_TEXT), "Two omni microphones");
    EXPECT_EQ(PicturePixel(), RGB(0xFF, 0x00, 0xFF)) << "the display chunk's picture";
    ASSERT_TRUE(frame_.Close());

    OpenWith(SummaryImpulse(88200, "Ada", "", "", 0));
    EXPECT_EQ(ControlText(page_, IDC_AUTHOR_TEXT), "Ada");
    // The product's own picture, 120 x 80 pixels: a navy panel on a light
    // grey ground 4 pixels wide, which takes the page's colour. It fills the
    // large area's height in proportion (at most twice its size), centred.
    EXPECT_EQ(PicturePixel(), RGB(0x00, 0x00, 0x80)) << "the product's own picture";
    RECT area;
    GetClientRect(GetDlgItem(page_, IDC_PICTURE), &area);
    const double scale = std::min({2.0, area.bottom / 80.0, area.right / 120.0});
    ASSERT_GT(scale, 1.5) << "the picture uses the area";
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    ASSERT_NE(face, RGB(0xC0, 0xC0, 0xC0)) << "the ground's own grey would hide a plain load";
    // Inside the ground's band at two opposite corners, and just inside the
    // panel at the lower edge: the picture is whole.
    const int inX = static_cast<int>(60 * scale - 2 * scale);
    const int inY = static_cast<int>(40 * scale - 2 * scale);
    for (const POINT corner : {POINT{-inX, -inY}, POINT{inX - 1, inY - 1}}) {
        EXPECT_EQ(PicturePixel(corner.x, corner.y), face) << "ground at " << corner.x << ", " << corner.y;
    }
    EXPECT_EQ(PicturePixel(0, static_cast<int>(40 * scale - 6 * scale)), RGB(0x00, 0x00, 0x80)) << "the panel's foot";
}

TEST_F(SummaryPage, UnreadableImpulseEmptiesTheTexts) {
    Open(kSummaryPageIndex, [](IConvoControl* control) { control->SetImpulseFile("C:\\nowhere\\gone.wav"); });
    for (int id : {IDC_ATTRIBUTES_TEXT, IDC_AUTHOR_TEXT, IDC_COPYRIGHT_TEXT, IDC_COMMENTS_TEXT}) {
        EXPECT_EQ(ControlText(page_, id), "") << id;
    }
}

// A four-channel impulse is convolved as true stereo, and both pages that
// show the impulse's attributes say so.
TEST_F(SummaryPage, FourChannelsAreTrueStereoOnTheSummaryAndEnvelopePages) {
    wavefixtures::Bytes data(4 * 2 * 44100, 0);
    const std::string impulse =
        scratch_.Write("ts.wav", wavefixtures::Wave(wavefixtures::Format(1, 4, 44100, 16), data));
    for (int index : {kSummaryPageIndex, 1}) {
        Open(index, [&](IConvoControl* control) { control->SetImpulseFile(impulse.c_str()); });
        EXPECT_EQ(ControlText(page_, IDC_ATTRIBUTES_TEXT), "44,100 Hz, True Stereo (4 Ch.), 1.00 Seconds")
            << "page " << index;
        ASSERT_TRUE(frame_.Close());
    }
}

TEST_F(SummaryPage, QualityIsSharedWithTheGeneralPage) {
    Open(kSummaryPageIndex, [](IConvoControl* control) { control->SetQuality(3); });
    Scroll(WM_HSCROLL, IDC_QUALITY_TRACKBAR, SB_BOTTOM);
    EXPECT_EQ(Value(&IConvoControl::GetQuality), 5);
    EXPECT_EQ(ControlText(page_, IDC_QUALITY_TEXT), "5");
    const HWND general = frame_.ShowPage(kGeneralPageIndex);
    ASSERT_NE(general, nullptr);
    SendCommand(general, 32700, 0);
    EXPECT_EQ(ControlText(general, IDC_QUALITY_TEXT), "5");
}

}  // namespace
