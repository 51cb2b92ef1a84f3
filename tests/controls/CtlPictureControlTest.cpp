/*
 * Drives the picture control in a host window and reads back the pixels it paints, to check where
 * a DIB or bitmap lands, how the ground colour is replaced, who owns a bitmap and how the mouse
 * passes through. Test images are built in one solid colour, so the bounding box of that colour in
 * the client area is the rectangle the control drew. Images go in by message or as window text,
 * and a later image or text replaces the earlier one.
 */
#include "controls/CtlLibConstants.h"
#include "tests/controls/ControlHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A packed 24-bit DIB of one colour.
std::vector<BYTE> SolidDib(int width, int height, COLORREF color) {
    // DIB rows are padded to whole 4-byte units. For 400 pixels this is (9600 + 31) / 32 = 300
    // units, 1200 bytes; for 3 pixels it is 12 bytes, 9 of them used.
    const int stride = ((24 * width + 31) / 32) * 4;
    // The vector starts zeroed, which leaves biCompression at BI_RGB and biSizeImage at 0, a
    // permitted value for uncompressed images.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * height);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // 24-bit DIB pixels are stored blue, green, red, the reverse of a COLORREF's byte
            // order.
            row[3 * x] = GetBValue(color);
            row[3 * x + 1] = GetGValue(color);
            row[3 * x + 2] = GetRValue(color);
        }
    }
    return dib;
}

// The bounding box of the pixels of `color` in a window's client area.
RECT Extent(HWND window, COLORREF color) {
    const ClientCapture capture(window);
    // The box starts inside out so that the first match sets all four edges. If the colour is
    // absent it stays that way and equals no expected rectangle.
    RECT box = {capture.Width(), capture.Height(), 0, 0};
    for (int y = 0; y < capture.Height(); ++y) {
        for (int x = 0; x < capture.Width(); ++x) {
            if (capture.At(x, y) == color) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive, as in other Windows rectangles, hence the + 1.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

void ExpectRect(const RECT& got, RECT expected, const char* name) {
    EXPECT_EQ(got.left, expected.left) << name;
    EXPECT_EQ(got.top, expected.top) << name;
    EXPECT_EQ(got.right, expected.right) << name;
    EXPECT_EQ(got.bottom, expected.bottom) << name;
}

const COLORREF kRed = RGB(255, 0, 0);

TEST(CtlPictureControl, DibPlacement) {
    ControlHost host;
    HWND picture = host.Create(CTL_STATIC_CLASS, 0x7000, 10, 10, 90, 96);
    ASSERT_NE(picture, nullptr);
    std::vector<BYTE> small = SolidDib(32, 32, kRed);
    ASSERT_EQ(SendMessageA(picture, PCM_SETDIB, 0, reinterpret_cast<LPARAM>(small.data())), 1);
    // Twice the size is 64 x 64, which still fits: (90 - 64) / 2 = 13 and (96 - 64) / 2 = 16.
    ExpectRect(Extent(picture, kRed), {13, 16, 77, 80}, "32x32 at twice its size, centred");
    std::vector<BYTE> wide = SolidDib(400, 100, kRed);
    SendMessageA(picture, PCM_SETDIB, 0, reinterpret_cast<LPARAM>(wide.data()));
    // Scaled to 90 wide, the height is 22.5, rounded to 23; (96 - 23) / 2 gives a top of 36.
    ExpectRect(Extent(picture, kRed), {0, 36, 90, 59}, "400x100 at the area's width");
    // The header was completed in place.
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(wide.data())->biSizeImage, 1200u * 100u);
}

TEST(CtlPictureControl, BitmapIsFittedWholeAndIsOwned) {
    ControlHost host;
    HWND picture = host.Create(CTL_STATIC_CLASS, 0x7000, 10, 10, 90, 96);
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen's context because a fresh memory context holds a
    // monochrome bitmap, and one compatible with it could not be red.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 180, 120);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 180, 120};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    DeleteObject(red);
    // A bitmap can be selected into only one device context at a time, so it is released here
    // before the control has to draw it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The control takes the bitmap over with this message, so the test does not delete it.
    ASSERT_NE(SendMessageA(picture, PCM_SETBITMAP, 0, reinterpret_cast<LPARAM>(bitmap)), 0);
    // The ground colour (its top-left pixel, here everything) becomes button
    // face unless style 0x2000 is set, as here.
    ExpectRect(Extent(picture, kRed), {0, 18, 90, 78}, "180x120 fitted whole, centred");
    std::vector<BYTE> dib = SolidDib(8, 8, kRed);
    // Setting another image is what makes the control give up the bitmap it holds.
    SendMessageA(picture, PCM_SETDIB, 0, reinterpret_cast<LPARAM>(dib.data()));
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the control deleted the first bitmap";
}

TEST(CtlPictureControl, GroundColourBecomesButtonFace) {
    ControlHost host;
    HWND picture = host.Create(CTL_STATIC_CLASS, 0x0000, 10, 10, 90, 96);
    // Style 0 has neither scaling bits nor 0x2000, so the picture keeps its own size and its
    // ground colour is replaced.
    ASSERT_NE(SendMessageA(picture, PCM_LOADBITMAP, 0, 100), 0);
    // The product picture's light-grey ground is drawn as button face, its
    // dark blue panel as it is: 120 x 80 centred in 90 x 96 starts at -15, 8.
    EXPECT_EQ(ClientPixel(picture, 45, 9), GetSysColor(COLOR_BTNFACE));
    // Client x 45 is picture column 60, as the picture starts at -15, and the added 20 is the
    // picture row, which lies in the panel.
    EXPECT_EQ(ClientPixel(picture, 45, 8 + 20), RGB(0, 0, 0x80));
    EXPECT_EQ(ClientPixel(picture, 45, 4), ControlHost::kGround) << "the parent's brush around it";
    SetWindowTextA(picture, "no picture");
    EXPECT_EQ(ClientPixel(picture, 45, 28), ControlHost::kGround) << "text drops the bitmap";
    SetWindowTextA(picture, "#100");
    EXPECT_EQ(ClientPixel(picture, 45, 28), RGB(0, 0, 0x80)) << "#100 loads bitmap 100";
}

TEST(CtlPictureControl, MouseGoesToTheWindowBeneath) {
    ControlHost host;
    HWND picture = host.Create(CTL_STATIC_CLASS, 0x7000, 10, 10, 90, 96);
    EXPECT_EQ(SendMessageA(picture, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageA(picture, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    POINT p = {40, 40};
    ClientToScreen(picture, &p);
    // WindowFromPoint takes screen coordinates and passes over a window that answers
    // HTTRANSPARENT, so the parent is found although the point lies inside the picture.
    EXPECT_EQ(WindowFromPoint(p), host.window);
}

}  // namespace
