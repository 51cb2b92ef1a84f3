/*
 * Checks the control library's start-up and shut-down against real Windows objects: colours,
 * cached brushes and pens, window classes, cursors, a recoloured bitmap and punctuation from the
 * profile. Start-ups are counted, so a CtlLib_Startup needs its CtlLib_Shutdown, or later tests
 * would inherit a running library. Tests that depend on settings write them first, then start the
 * library, check and shut down, and the entry objects put the settings back when they go out of
 * scope. Tests that just need a running library use the fixture.
 */
#include "controls/CtlLib.h"
#include "controls/CtlText.h"
#include "tests/controls/MetricEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HINSTANCE Self() { return GetModuleHandleA(nullptr); }

// A failed ASSERT leaves the test body at once, but TearDown still runs, so the start-up count is
// balanced again for the next test.
class Started : public ::testing::Test {
protected:
    void SetUp() override { CtlLib_Startup(Self()); }
    void TearDown() override { CtlLib_Shutdown(); }
};

// The structure is zeroed first, so a handle that GetObject rejects reads as colour 0, black, and
// cannot pass for the red expected of colour 141.
COLORREF BrushColor(HBRUSH brush) {
    LOGBRUSH info = {};
    GetObject(brush, sizeof info, &info);
    return info.lbColor;
}

TEST(CtlLibStartup, ColoursFollowTheBuiltInTableAndTheMetrics) {
    {
        // This first round runs before any metric is written and so sees the built-in colours.
        CtlLib_Startup(Self());
        EXPECT_EQ(CtlLib_GetColor(141), RGB(255, 0, 0));
        EXPECT_EQ(CtlLib_GetColor(140), RGB(0x5C, 0x5C, 0x5C));
        EXPECT_EQ(CtlLib_GetColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
        // RGB leaves the top byte zero, so 0xFFFFFFFF cannot be a real colour; it marks 142 as a
        // number without an entry.
        EXPECT_EQ(CtlLib_GetColor(142), 0xFFFFFFFFu);
        CtlLib_Shutdown();
    }
    // Tag 0x04 with COLOR_WINDOW: colour 141 follows the system window colour.
    MetricEntry system("1141", std::to_string(0x04000000 | COLOR_WINDOW).c_str());
    // The key is 1000 plus the colour number. An untagged value is a COLORREF with red in its low
    // byte, so 255 makes colour 100 RGB(255, 0, 0).
    MetricEntry plain("1100", "255");
    // With -9 stored, colour 104 must come out white, not as a colour built from the number's
    // bits.
    MetricEntry garbled("1104", "-9");
    CtlLib_Startup(Self());
    EXPECT_EQ(CtlLib_GetColor(141), GetSysColor(COLOR_WINDOW));
    // A negative number asks for the built-in colour behind a metric: 141 now follows the system,
    // while -141 is still red.
    EXPECT_EQ(CtlLib_GetColor(-141), RGB(255, 0, 0));
    EXPECT_EQ(CtlLib_GetColor(100), RGB(255, 0, 0));
    EXPECT_EQ(CtlLib_GetColor(-100), RGB(0, 0, 0x64));
    EXPECT_EQ(CtlLib_GetColor(104), RGB(255, 255, 255));
    EXPECT_EQ(BrushColor(CtlLib_GetBrush(141)), GetSysColor(COLOR_WINDOW));
    CtlLib_Shutdown();
}

TEST(CtlLibStartup, BrushesAndPensAreCachedUntilTheLastShutdown) {
    CtlLib_Startup(Self());
    // The second start-up brings the count to two, so the first shut-down below must keep the
    // objects and only the second may free them.
    CtlLib_Startup(Self());
    HBRUSH brush = CtlLib_GetBrush(141);
    HPEN pen = CtlLib_GetPen(COLOR_BTNSHADOW);
    EXPECT_EQ(CtlLib_GetBrush(141), brush);
    EXPECT_EQ(CtlLib_GetPen(COLOR_BTNSHADOW), pen);
    EXPECT_EQ(BrushColor(brush), RGB(255, 0, 0));
    // Numbers without a colour get a stock object, which needs no deleting and so stays out of the
    // cache.
    EXPECT_EQ(CtlLib_GetBrush(99), GetStockObject(BLACK_BRUSH));
    // Unlike CtlLib_GetColor, the brush lookup does not accept the negative form, so -141 is
    // treated as unknown.
    EXPECT_EQ(CtlLib_GetBrush(-141), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(CtlLib_GetPen(142), GetStockObject(BLACK_PEN));
    WNDCLASSA info = {};
    CtlLib_Shutdown();
    // An earlier filter's shut-down leaves everything in place.
    EXPECT_NE(GetObjectType(brush), 0u);
    EXPECT_NE(GetObjectType(pen), 0u);
    EXPECT_TRUE(GetClassInfoA(Self(), CTL_FADER_CLASS, &info));
    EXPECT_NE(CtlLib_SpinnerBitmap(), nullptr);
    EXPECT_NE(CtlLib_CheckerBrush(), nullptr);
    CtlLib_Shutdown();
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which is how the
    // test sees that the cached brush was deleted.
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
    for (const char* name :
         {CTL_TRACKBAR_CLASS, CTL_ENVELOPE_CLASS, CTL_FADER_CLASS, CTL_SPINNER_CLASS, CTL_STATIC_CLASS}) {
        EXPECT_FALSE(GetClassInfoA(Self(), name, &info)) << name;
    }
    EXPECT_EQ(CtlLib_SpinnerBitmap(), nullptr);
    // An unmatched shut-down does nothing; a new start-up creates new objects.
    CtlLib_Shutdown();
    CtlLib_Startup(Self());
    // The brush is fetched again because the handle from before the shut-down is dead.
    EXPECT_NE(GetObjectType(CtlLib_GetBrush(141)), 0u);
    EXPECT_TRUE(GetClassInfoA(Self(), CTL_STATIC_CLASS, &info));
    CtlLib_Shutdown();
}

TEST_F(Started, ClassesHaveTheirAttributes) {
    // Windows reads a small class background value as a system colour plus one, since colour 0
    // would otherwise look like no brush. The extra bytes hold one pointer per window, or two for
    // the static class: 8 and 16 in a 64-bit build.
    const struct {
        const char* name;
        HBRUSH background;
        int extra;
    } cases[] = {
        {CTL_TRACKBAR_CLASS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), sizeof(void*)},
        {CTL_ENVELOPE_CLASS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), sizeof(void*)},
        {CTL_FADER_CLASS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), sizeof(void*)},
        {CTL_SPINNER_CLASS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), sizeof(void*)},
        {CTL_STATIC_CLASS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), 2 * sizeof(void*)},
    };
    for (const auto& c : cases) {
        WNDCLASSA info = {};
        ASSERT_TRUE(GetClassInfoA(Self(), c.name, &info)) << c.name;
        // The whole style is compared, so an added class flag fails here as well as a missing one.
        EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW)) << c.name;
        EXPECT_EQ(info.hbrBackground, c.background) << c.name;
        EXPECT_EQ(info.cbWndExtra, c.extra) << c.name;
    }
}

TEST_F(Started, CursorsFromTheModuleWithTheirHotSpots) {
    const struct {
        int id;
        DWORD x, y;
    } cases[] = {{102, 15, 14}, {105, 6, 0}, {106, 4, 0}, {107, 16, 15}, {110, 15, 15}};
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    for (const auto& c : cases) {
        HCURSOR cursor = CtlLib_GetCursor(c.id);
        // The arrow is what CtlLib_GetCursor falls back to, so any other handle shows that the
        // module's own cursor was found.
        ASSERT_NE(cursor, arrow) << c.id;
        EXPECT_EQ(CtlLib_GetCursor(c.id), cursor) << c.id;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << c.id;
        EXPECT_EQ(info.xHotspot, c.x) << c.id;
        EXPECT_EQ(info.yHotspot, c.y) << c.id;
        // GetIconInfo hands out copies of the bitmaps that the caller must delete. The colour
        // bitmap is null for a monochrome cursor, and DeleteObject then merely fails.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    for (int id : {103, 104, 112}) {
        EXPECT_NE(CtlLib_GetCursor(id), arrow) << id;
    }
    // 108 exists in the resources but is never served.
    ASSERT_NE(LoadCursorA(Self(), MAKEINTRESOURCEA(108)), nullptr);
    EXPECT_EQ(CtlLib_GetCursor(108), arrow);
    EXPECT_EQ(CtlLib_GetCursor(IDC_SIZENS), LoadCursor(nullptr, IDC_SIZENS));
    // Not every system cursor is passed on: IDC_SIZENS comes through, IDC_APPSTARTING ends as the
    // arrow.
    EXPECT_EQ(CtlLib_GetCursor(IDC_APPSTARTING), arrow);
}

TEST_F(Started, RecolouredBitmapReplacesTheStandardSlots) {
    // The six replacement colours all differ, so two swapped arguments would show up in the
    // pixels.
    const COLORREF text = RGB(1, 2, 3), face = RGB(10, 20, 30), shadow = RGB(40, 50, 60), highlight = RGB(70, 80, 90),
                   window = RGB(100, 110, 120), frame = RGB(130, 140, 150);
    HBITMAP bitmap = CtlLib_LoadRecoloredBitmap(Self(), 100, text, face, shadow, highlight, window, frame);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 120);
    EXPECT_EQ(info.bmHeight, 80);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The picture's ground is light grey, its panel bevel white and dark grey,
    // the panel itself dark blue.
    EXPECT_EQ(GetPixel(dc, 0, 0), face);
    EXPECT_EQ(GetPixel(dc, 4, 4), highlight);
    // This mirrors the point (4, 4) in the 120 x 80 picture: 119 - 4 = 115 and 79 - 4 = 75.
    EXPECT_EQ(GetPixel(dc, 115, 75), shadow);
    // Dark blue is not among the replaced colours and must survive unchanged.
    EXPECT_EQ(GetPixel(dc, 50, 10), RGB(0, 0, 0x80));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_EQ(CtlLib_LoadRecoloredBitmap(Self(), 999, text, face, shadow, highlight, window, frame), nullptr);
}

// WIN.INI's "intl" keys, restored afterwards.
class IntlEntry {
public:
    // The default "\x01" tells a missing key from a stored value: when it comes back, had_ stays
    // false and the destructor removes the key instead of writing one.
    IntlEntry(const char* key, const char* value) : key_(key) {
        had_ = GetProfileStringA("intl", key, "\x01", old_, sizeof old_) > 0 && old_[0] != '\x01';
        WriteProfileStringA("intl", key, value);
    }
    // A null value makes WriteProfileStringA delete the key.
    ~IntlEntry() { WriteProfileStringA("intl", key_, had_ ? old_ : nullptr); }
    IntlEntry(const IntlEntry&) = delete;
    IntlEntry& operator=(const IntlEntry&) = delete;

private:
    // The pointer is kept, not the text, so the key must outlive the object; the tests pass
    // literals.
    const char* key_;
    char old_[32] = "";
    bool had_ = false;
};

TEST(CtlLibStartup, LocalePunctuationFromWinIni) {
    {
        IntlEntry decimal("sDecimal", ",");
        IntlEntry thousands("sThousand", ".");
        IntlEntry list("sList", ";");
        CtlLib_Startup(Self());
        EXPECT_EQ(CtlText_Punctuation().decimal, ',');
        EXPECT_EQ(CtlText_Punctuation().thousands, '.');
        EXPECT_EQ(CtlText_Punctuation().list, ';');
        // The separators are inserted in place: 7 digits grow to 9 characters plus the terminator,
        // which 16 bytes can hold.
        char number[16] = "1234567";
        CtlText_GroupThousands(number);
        EXPECT_STREQ(number, "1.234.567");
        CtlLib_Shutdown();
    }
    // A null value deletes the key for the length of the test, so this start-up has to use its own
    // defaults.
    IntlEntry decimal("sDecimal", nullptr);
    IntlEntry thousands("sThousand", nullptr);
    IntlEntry list("sList", nullptr);
    CtlLib_Startup(Self());
    EXPECT_EQ(CtlText_Punctuation().decimal, '.');
    EXPECT_EQ(CtlText_Punctuation().thousands, ',');
    EXPECT_EQ(CtlText_Punctuation().list, ',');
    CtlLib_Shutdown();
}

}  // namespace
