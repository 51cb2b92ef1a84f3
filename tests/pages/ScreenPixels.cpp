/*
 * Copies a rectangle of the screen into memory once, on construction, so that a test can examine
 * its pixels afterwards. Later changes on the screen do not reach the copy. ClientOnScreen
 * supplies the rectangle for a window, and InkRows searches the copy for dark rows.
 */
#include "tests/pages/ScreenPixels.h"

ScreenPixels::ScreenPixels(const RECT& area) : width_(area.right - area.left), height_(area.bottom - area.top) {
    // An empty or inverted area becomes 0 x 0 with no pixels, and InkRows then finds nothing.
    if (width_ <= 0 || height_ <= 0) {
        width_ = height_ = 0;
        return;
    }
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the loop below can copy all rows as one run.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
        // GDI may batch its drawing, so the blit has to be finished before the bits are read
        // directly.
        GdiFlush();
        const uint32_t* source = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            // The top byte holds no colour in this format and is cleared.
            pixels_[i] = source[i] & 0xFFFFFFu;
        }
        // A bitmap must not be deleted while it is selected into a device context.
        SelectObject(memory, old);
    }
    if (bitmap) {
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

std::vector<int> ScreenPixels::InkRows(int level) const {
    std::vector<int> rows;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = At(x, y);
            // All three channels must be below the level, so pure red is not ink. The break lists
            // each row once.
            if ((p >> 16 & 0xFF) < uint32_t(level) && (p >> 8 & 0xFF) < uint32_t(level) &&
                (p & 0xFF) < uint32_t(level)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

RECT ClientOnScreen(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    // Two points: both corners of the rectangle are converted to screen coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}
