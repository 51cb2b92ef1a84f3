// A rectangle in client pixels for the portable control geometry: left and
// top inside, right and bottom outside.
#pragma once

#include <cstdint>

struct CtlRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline bool CtlRect_Contains(const CtlRect& rect, int32_t x, int32_t y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
