// What a window shows on the screen, read back pixel by pixel: for tests
// that judge a page by its look.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class ScreenPixels {
public:
    // The screen rectangle `area` (screen coordinates) as it is now.
    explicit ScreenPixels(const RECT& area);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0xRRGGBB at (x, y) relative to the area's top left.
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Rows holding a pixel darker than `level` (0..255 on every channel).
    std::vector<int> InkRows(int level = 96) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The screen rectangle of `window`'s client area.
RECT ClientOnScreen(HWND window);
