// The picture control: a bitmap, a packed DIB drawn with its own palette, or
// the window text.
#include "controls/CtlDraw.h"
#include "controls/CtlLib.h"
#include "controls/CtlLibWindows.h"
#include "controls/CtlPicture.h"

#include <vfw.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// State of one control. Drop runs before a new image is stored, so at most one of `bitmap` and
// `dib` is set, and the record owns either. `font` is borrowed from the sender of WM_SETFONT.
// `drawDib` and `palette` outlive a change of image and are released in OnDestroy.
struct Picture {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HDRAWDIB drawDib = nullptr;
    // One block holding header, colour table and pixels in that order.
    BYTE* dib = nullptr;
    HPALETTE palette = nullptr;
};

// The record sits in the second pointer of the window's extra data.
constexpr int kRecordOffset = sizeof(void*);
constexpr DWORD kDstPatSrcAnd = 0x00E20746;  // DSPDxax: pattern where the mask is set
constexpr DWORD kGreyThrough = 0x00A803A9;   // DPSoa: image seen through the checkerboard
// Includes the terminator, so painting uses at most 511 characters of the window text.
constexpr int kTextMax = 512;

// Null before WM_CREATE has stored the record and again after OnDestroy.
Picture* StateOf(HWND window) { return reinterpret_cast<Picture*>(GetWindowLongPtrA(window, kRecordOffset)); }

HINSTANCE OwnInstance(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)); }

// Frees the image but keeps the DrawDib handle, palette and font for what follows.
void Drop(Picture& p) {
    if (p.bitmap != nullptr) {
        DeleteObject(p.bitmap);
        p.bitmap = nullptr;
    }
    delete[] p.dib;
    p.dib = nullptr;
}

void Changed(const Picture& p) { InvalidateRect(p.window, nullptr, TRUE); }

// Without an explicit count, an 8-bit image has 256 entries and a 24-bit image none.
UINT ColorEntries(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0) {
        return h.biClrUsed;
    }
    return h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
}

// Copies a packed DIB into the record and builds its palette. The old image goes first, so a null
// header clears the control and returns 0. Missing counts and sizes are written into the sender's
// header, which must therefore be writable.
LRESULT OnSetDib(Picture& p, BITMAPINFOHEADER* header) {
    Drop(p);
    if (p.drawDib != nullptr) {
        DrawDibEnd(p.drawDib);
    } else {
        p.drawDib = DrawDibOpen();
    }
    Changed(p);
    if (p.drawDib == nullptr || header == nullptr || header->biSize < sizeof(BITMAPINFOHEADER)) {
        return 0;
    }
    // PaintDib finds the pixels from biClrUsed alone, so the implied table size has to be stored
    // before the copy.
    if (header->biClrUsed == 0 && header->biBitCount <= 8) {
        header->biClrUsed = 1u << header->biBitCount;
    }
    if (header->biSizeImage == 0) {
        const LONG rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        // Rows are padded to four bytes: 10 pixels of 8 bits give (80 + 31) / 32 = 3 units, or 12
        // bytes a row.
        header->biSizeImage = ((header->biBitCount * header->biWidth + 31) / 32) * 4 * rows;
    }
    const size_t tableBytes = header->biClrUsed * sizeof(RGBQUAD);
    const size_t total = header->biSize + tableBytes + header->biSizeImage;
    p.dib = new (std::nothrow) BYTE[total];
    if (p.dib == nullptr) {
        return 0;
    }
    std::memcpy(p.dib, header, total);
    const UINT entries = ColorEntries(*header);
    HPALETTE palette = nullptr;
    if (entries > 0) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(p.dib + header->biSize);
        BYTE* block = new (std::nothrow) BYTE[sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY)];
        if (block != nullptr) {
            auto* logical = reinterpret_cast<LOGPALETTE*>(block);
            logical->palVersion = 0x300;
            logical->palNumEntries = static_cast<WORD>(entries);
            for (UINT k = 0; k < entries; ++k) {
                // RGBQUAD stores blue first and PALETTEENTRY red first, so the members are copied
                // by name.
                logical->palPalEntry[k] = {table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue, PC_RESERVED};
            }
            palette = CreatePalette(logical);
            delete[] block;
        }
    }
    if (p.palette != nullptr) {
        DeleteObject(p.palette);
    }
    p.palette = palette;
    // An image without a colour table passes null here, which selects DrawDib's default palette.
    DrawDibSetPalette(p.drawDib, p.palette);
    return 1;
}

// A null instance means the module that created the window. If loading fails the control has no
// image and paints its text.
LRESULT OnLoadBitmap(Picture& p, HINSTANCE instance, LPCSTR name) {
    Drop(p);
    p.bitmap = LoadBitmapA(instance != nullptr ? instance : OwnInstance(p.window), name);
    Changed(p);
    return p.bitmap != nullptr;
}

// "#120" loads resource 120 and "#logo" the resource named logo. Text without the mark just
// removes the image, so that the text itself is painted.
void OnSetText(Picture& p, const char* text) {
    Drop(p);
    if (text != nullptr && text[0] == '#') {
        const char* name = text + 1;
        char* end = nullptr;
        const long number = std::strtol(name, &end, 10);
        // The whole rest must be a number from 1 to 65535; otherwise, as with "#70000", it is
        // looked up as a name.
        const bool ordinal = end != name && *end == '\0' && number > 0 && number < 0x10000;
        p.bitmap = LoadBitmapA(OwnInstance(p.window), ordinal ? MAKEINTRESOURCEA(number) : name);
    }
    Changed(p);
}

// Every pixel of the bitmap's top-left colour becomes button face.
void ReplaceGround(HDC bitmapDc, int width, int height, int bits) {
    const COLORREF ground = GetPixel(bitmapDc, 0, 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The replacement is made in the bitmap itself. On later paints the corner already has the
    // face colour, if the bitmap can hold it exactly, and nothing is left to do.
    if (bits <= 1 || ground == face || ground == CLR_INVALID) {
        return;
    }
    HDC maskDc = CreateCompatibleDC(bitmapDc);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (maskDc != nullptr && mask != nullptr) {
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        // When a colour bitmap is copied to a monochrome one, pixels equal to the source's
        // background colour become 1 and the others 0, so the mask marks the ground.
        SetBkColor(bitmapDc, ground);
        BitBlt(maskDc, 0, 0, width, height, bitmapDc, 0, 0, SRCCOPY);
        // Copying back turns mask bits into these colours: 1 must become all ones and 0 all zeros
        // for the raster operation to pick brush or image cleanly.
        SetBkColor(bitmapDc, RGB(255, 255, 255));
        SetTextColor(bitmapDc, RGB(0, 0, 0));
        HGDIOBJ oldBrush = SelectObject(bitmapDc, CtlLib_GetBrush(COLOR_BTNFACE));
        BitBlt(bitmapDc, 0, 0, width, height, maskDc, 0, 0, kDstPatSrcAnd);
        SelectObject(bitmapDc, oldBrush);
        // A bitmap has to be out of its device context before it can be deleted.
        SelectObject(maskDc, oldMask);
    }
    if (mask != nullptr) {
        DeleteObject(mask);
    }
    if (maskDc != nullptr) {
        DeleteDC(maskDc);
    }
}

void PaintBitmap(const Picture& p, HDC dc, const RECT& area, uint32_t style, bool enabled) {
    BITMAP info = {};
    if (!GetObject(p.bitmap, sizeof info, &info)) {
        return;
    }
    HDC bitmapDc = CreateCompatibleDC(dc);
    if (bitmapDc == nullptr) {
        return;
    }
    HGDIOBJ old = SelectObject(bitmapDc, p.bitmap);
    const int bits = info.bmBitsPixel * info.bmPlanes;
    if (!(style & PCS_UNCHANGED)) {
        ReplaceGround(bitmapDc, info.bmWidth, info.bmHeight, bits);
    }
    const CtlRect place =
        CtlPicture_PlaceBitmap(style, area.right - area.left, area.bottom - area.top, info.bmWidth, info.bmHeight);
    // BLACKONWHITE keeps thin black lines of a monochrome picture when it shrinks; COLORONCOLOR
    // drops surplus rows and columns without mixing colours.
    SetStretchBltMode(dc, bits <= 1 ? BLACKONWHITE : COLORONCOLOR);
    DWORD rop = SRCCOPY;
    HGDIOBJ oldBrush = nullptr;
    if (!enabled) {
        // These colours make the checker brush black and white. Under its white pixels the
        // background stays; under the black ones the image is combined with the background by AND.
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        oldBrush = SelectObject(dc, CtlLib_CheckerBrush());
        rop = kGreyThrough;
    }
    StretchBlt(dc, area.left + place.left, area.top + place.top, place.right - place.left, place.bottom - place.top,
               bitmapDc, 0, 0, info.bmWidth, info.bmHeight, rop);
    if (oldBrush != nullptr) {
        SelectObject(dc, oldBrush);
    }
    // Released from the device context so that Drop can delete the bitmap later.
    SelectObject(bitmapDc, old);
    DeleteDC(bitmapDc);
}

void PaintDib(const Picture& p, HDC dc, const RECT& area, uint32_t style) {
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(p.dib);
    const LONG rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const CtlRect place =
        CtlPicture_PlaceDib(style, area.right - area.left, area.bottom - area.top, header->biWidth, rows);
    // Realised before drawing so that the pixel colours map to the right entries; FALSE asks for a
    // foreground palette.
    if (p.palette != nullptr) {
        DrawDibRealize(p.drawDib, dc, FALSE);
    }
    BYTE* bits = p.dib + header->biSize + header->biClrUsed * sizeof(RGBQUAD);
    DrawDibDraw(p.drawDib, dc, area.left + place.left, area.top + place.top, place.right - place.left,
                place.bottom - place.top, header, bits, 0, 0, header->biWidth, rows, DDF_HALFTONE);
}

void PaintText(const Picture& p, HDC dc, RECT area, uint32_t style, bool enabled) {
    char text[kTextMax] = "";
    const int length = GetWindowTextA(p.window, text, sizeof text);
    HGDIOBJ oldFont = p.font != nullptr ? SelectObject(dc, p.font) : nullptr;
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    area.left += 2;
    area.right -= 2;
    // Centres one line: in an area from 0 to 40 with a text height of 16, it runs from 12 to 28.
    area.top = (area.top + area.bottom - metrics.tmHeight) / 2;
    area.bottom = area.top + metrics.tmHeight;
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        UINT format = DT_EXPANDTABS | ((style & PCS_NOPREFIX) ? DT_NOPREFIX : 0);
        // Value 12 keeps the text on one line apart from its own line breaks; values not listed
        // are left-aligned and wrapped.
        switch (style & PCS_ALIGNMASK) {
        case 1:
            format |= DT_CENTER | DT_WORDBREAK;
            break;
        case 2:
            format |= DT_RIGHT | DT_WORDBREAK;
            break;
        case 12:
            format |= DT_LEFT;
            break;
        default:
            format |= DT_LEFT | DT_WORDBREAK;
            break;
        }
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextA(dc, text, length, &area, format);
    } else {
        // Without a callback the text pointer is passed as the data, and zero sizes let Windows
        // measure it. Disabled text starts at the left whatever the alignment.
        GrayStringA(dc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr, reinterpret_cast<LPARAM>(text),
                    length, area.left, area.top, 0, 0);
    }
    if (oldFont != nullptr) {
        SelectObject(dc, oldFont);
    }
}

void PaintInto(const Picture& p, HDC dc, const RECT& client) {
    // The low word holds the control's own style bits, the high word the general window styles.
    const uint32_t style = static_cast<uint32_t>(GetWindowLongA(p.window, GWL_STYLE)) & 0xFFFF;
    const bool enabled = IsWindowEnabled(p.window) != FALSE;
    // The parent is asked for the background brush as for a system static control; without an
    // answer the window colour is used.
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(p.window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(p.window)));
    FillRect(dc, &client, background != nullptr ? background : CtlLib_GetBrush(COLOR_WINDOW));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    RECT area = client;
    const uint32_t frame = style & PCS_ALIGNMASK;
    // Alignment values 4 to 9 draw a one-pixel frame, and the content then moves inside it.
    if (frame >= 4 && frame <= 9) {
        CtlDraw_HLine(dc, area.left, area.right, area.top, COLOR_WINDOWFRAME);
        CtlDraw_HLine(dc, area.left, area.right, area.bottom - 1, COLOR_WINDOWFRAME);
        CtlDraw_VLine(dc, area.left, area.top, area.bottom, COLOR_WINDOWFRAME);
        CtlDraw_VLine(dc, area.right - 1, area.top, area.bottom, COLOR_WINDOWFRAME);
        InflateRect(&area, -1, -1);
    }
    const int saved = SaveDC(dc);
    // The placement functions may return a rectangle larger than the area, which would otherwise
    // paint over the frame. RestoreDC lifts the clipping again.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (p.dib != nullptr && p.drawDib != nullptr) {
        PaintDib(p, dc, area, style);
    } else if (p.bitmap != nullptr) {
        PaintBitmap(p, dc, area, style, enabled);
    } else {
        PaintText(p, dc, area, style, enabled);
    }
    RestoreDC(dc, saved);
}

void Paint(const Picture& p) {
    // This test must match the one in PaintInto, so that a DIB takes the direct route.
    if (p.dib != nullptr && p.drawDib != nullptr) {
        // Straight onto the window so that DrawDib realises the palette there.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(p.window, &paint);
        RECT client;
        GetClientRect(p.window, &client);
        PaintInto(p, dc, client);
        EndPaint(p.window, &paint);
        return;
    }
    CtlPaintBuffer buffer(p.window);
    PaintInto(p, buffer.Dc(), buffer.Client());
}

void OnDestroy(HWND window, Picture* p) {
    Drop(*p);
    if (p->drawDib != nullptr) {
        DrawDibEnd(p->drawDib);
        DrawDibClose(p->drawDib);
    }
    if (p->palette != nullptr) {
        DeleteObject(p->palette);
    }
    // WM_NCDESTROY still arrives after this, so the pointer is cleared and later messages go to
    // DefWindowProcA instead of a freed record.
    SetWindowLongPtrA(window, kRecordOffset, 0);
    delete p;
}

}  // namespace

LRESULT CALLBACK CtlPicture_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        Picture* p = new (std::nothrow) Picture;
        if (p == nullptr) {
            // Makes the creation of the window fail.
            return -1;
        }
        p->window = window;
        SetWindowLongPtrA(window, kRecordOffset, reinterpret_cast<LONG_PTR>(p));
        return 0;
    }
    Picture* p = StateOf(window);
    // Messages such as WM_NCCREATE arrive before the record exists.
    if (p == nullptr) {
        return message == WM_NCHITTEST ? HTTRANSPARENT : DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY:
        OnDestroy(window, p);
        return 0;
    case PCM_LOADBITMAP:
        return OnLoadBitmap(*p, reinterpret_cast<HINSTANCE>(wParam), reinterpret_cast<LPCSTR>(lParam));
    case PCM_SETBITMAP:
        // The control takes ownership of the new handle. It must not be the one already held,
        // because Drop deletes that first.
        Drop(*p);
        p->bitmap = reinterpret_cast<HBITMAP>(lParam);
        Changed(*p);
        return p->bitmap != nullptr;
    case PCM_SETDIB:
        return OnSetDib(*p, reinterpret_cast<BITMAPINFOHEADER*>(lParam));
    case WM_SETTEXT:
        OnSetText(*p, reinterpret_cast<const char*>(lParam));
        // Leaves the switch so that DefWindowProcA stores the text, which PaintText reads back.
        break;
    case WM_SETFONT:
        p->font = reinterpret_cast<HFONT>(wParam);
        // The low word is the sender's request to redraw at once.
        if (LOWORD(lParam)) {
            Changed(*p);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(p->font);
    case WM_NCHITTEST:
        // Mouse input passes through to the window beneath, usually the parent dialog.
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        // PaintInto fills the whole client area, so erasing first would only add flicker.
        return 0;
    case WM_PAINT:
        Paint(*p);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
