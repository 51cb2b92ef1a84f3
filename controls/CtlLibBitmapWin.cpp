/*
 * Loads 16-colour bitmap resources and swaps six of their palette entries for given colours before
 * they become device-dependent bitmaps. The resource is checked first, then copied to writable
 * memory, recoloured there and converted for the screen. The system-colour variant only supplies
 * the colours. The caller owns the bitmap returned and deletes it.
 */
#include "controls/CtlLib.h"

#include <cstring>

namespace {

constexpr int kPaletteSlots = 16;

// RGBQUAD stores blue first while COLORREF has red in its low byte, so the channels are moved one
// by one.
RGBQUAD Quad(COLORREF color) {
    RGBQUAD quad = {};
    quad.rgbRed = GetRValue(color);
    quad.rgbGreen = GetGValue(color);
    quad.rgbBlue = GetBValue(color);
    return quad;
}

}  // namespace

HBITMAP CtlLib_LoadRecoloredBitmap(HINSTANCE instance, int id, COLORREF text, COLORREF face, COLORREF shadow,
                                   COLORREF highlight, COLORREF window, COLORREF frame) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (found == nullptr) {
        return nullptr;
    }
    const DWORD size = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    const void* resource = loaded != nullptr ? LockResource(loaded) : nullptr;
    // The header's 40 bytes and 16 entries of 4 bytes put the pixels at offset 104.
    constexpr DWORD tableEnd = sizeof(BITMAPINFOHEADER) + kPaletteSlots * sizeof(RGBQUAD);
    if (resource == nullptr || size < tableEnd) {
        return nullptr;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, resource, sizeof header);
    // A negative height marks a bitmap stored top row first; the number of rows is its absolute
    // value.
    const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 4 bytes: a width of 10 needs 40 bits, which takes 8 bytes.
    const DWORD pixelBytes = ((header.biWidth * 4 + 31) / 32) * 4 * static_cast<DWORD>(rows);
    // Only the plain layout is accepted, because the fixed pixel offset holds for no other. A
    // biClrUsed of 0 means the full 16 entries.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 4 || header.biCompression != BI_RGB ||
        (header.biClrUsed != 0 && header.biClrUsed != kPaletteSlots) || header.biWidth <= 0 ||
        size - tableEnd < pixelBytes) {
        return nullptr;
    }
    // Resource memory is read-only, so the palette is changed in a copy.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) {
        return nullptr;
    }
    auto* bytes = static_cast<BYTE*>(GlobalLock(copy));
    HBITMAP bitmap = nullptr;
    if (bytes != nullptr) {
        std::memcpy(bytes, resource, size);
        auto* info = reinterpret_cast<BITMAPINFO*>(bytes);
        info->bmiColors[0] = Quad(text);
        info->bmiColors[7] = Quad(face);
        info->bmiColors[8] = Quad(shadow);
        info->bmiColors[15] = Quad(highlight);
        info->bmiColors[11] = Quad(window);
        info->bmiColors[10] = Quad(frame);
        HDC screen = GetDC(nullptr);
        if (screen != nullptr) {
            // The new bitmap has its own pixels, so the copy can be freed afterwards.
            bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bytes + tableEnd, info, DIB_RGB_COLORS);
            ReleaseDC(nullptr, screen);
        }
        GlobalUnlock(copy);
    }
    GlobalFree(copy);
    return bitmap;
}

// The colours are fixed at load time; after a change of system colours the bitmap has to be loaded
// again.
HBITMAP CtlLib_LoadSystemColoredBitmap(HINSTANCE instance, int id) {
    return CtlLib_LoadRecoloredBitmap(instance, id, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE),
                                      GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT),
                                      GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWFRAME));
}
