#include "params/ConvoPresets.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

int AnsiToWide(const char* text, wchar_t* out, int capacity) {
    // Converted in full first: MultiByteToWideChar writes nothing into a
    // buffer that is too small, and the caller's may be.
    wchar_t wide[256];
    const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
    const int n = std::clamp(written - 1, 0, capacity - 1);
    std::memcpy(out, wide, n * sizeof(wchar_t));
    out[n] = L'\0';
    return n;
}
