// GetDialogSize: the template is read as the dialog manager reads it, so the
// size agrees with the window the template later makes.
#include "baseclasses/BasePropertyPage.h"

#include "baseclasses/ModuleState.h"

namespace {

struct TemplateHeader {
    short cx = 0;
    short cy = 0;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    const WCHAR* face = nullptr;
};

// Skips a string-or-ordinal field (menu, class, title).
const WORD* SkipNameOrOrdinal(const WORD* p) {
    if (*p == 0xFFFF) {
        return p + 2;
    }
    while (*p) {
        ++p;
    }
    return p + 1;
}

// DIALOG and DIALOGEX templates; their fields before the font differ only in
// order and in the extended header's four extra words.
TemplateHeader ReadTemplate(const void* data) {
    TemplateHeader header;
    const WORD* words = static_cast<const WORD*>(data);
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD style;
    const WORD* p;
    if (extended) {
        style = MAKELONG(words[6], words[7]);
        header.cx = static_cast<short>(words[11]);
        header.cy = static_cast<short>(words[12]);
        p = words + 13;
    } else {
        style = MAKELONG(words[0], words[1]);
        header.cx = static_cast<short>(words[7]);
        header.cy = static_cast<short>(words[8]);
        p = words + 9;
    }
    p = SkipNameOrOrdinal(p);  // menu
    p = SkipNameOrOrdinal(p);  // class
    p = SkipNameOrOrdinal(p);  // title
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        header.hasFont = true;
        header.pointSize = *p++;
        if (extended) {
            header.weight = *p++;
            header.italic = LOBYTE(*p);
            header.charset = HIBYTE(*p);
            ++p;
        }
        header.face = reinterpret_cast<const WCHAR*>(p);
    }
    return header;
}

// The dialog base units of a template's font: the average width of the
// letters A..Z a..z and the character height.
SIZE BaseUnits(const TemplateHeader& header) {
    const LONG units = GetDialogBaseUnits();
    SIZE base = {LOWORD(units), HIWORD(units)};
    if (!header.hasFont) {
        return base;
    }
    const HDC screen = GetDC(nullptr);
    if (!screen) {
        return base;
    }
    const int height = -MulDiv(header.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    const HFONT font =
        CreateFontW(height, 0, 0, 0, header.weight, header.italic, FALSE, FALSE, header.charset, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, header.face);
    if (font) {
        const HGDIOBJ previous = SelectObject(screen, font);
        static const WCHAR kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent;
        TEXTMETRICW metrics;
        if (GetTextExtentPoint32W(screen, kLetters, 52, &extent) && GetTextMetricsW(screen, &metrics)) {
            base.cx = (extent.cx / 26 + 1) / 2;
            base.cy = metrics.tmHeight;
        }
        SelectObject(screen, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
    return base;
}

}  // namespace

HRESULT GetDialogSize(int dialogId, SIZE* size) {
    if (!size) {
        return E_POINTER;
    }
    const HINSTANCE module = ModuleState::Instance();
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(dialogId), RT_DIALOG);
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        return E_FAIL;
    }
    const TemplateHeader header = ReadTemplate(data);
    const SIZE base = BaseUnits(header);
    size->cx = MulDiv(header.cx, base.cx, 4);
    size->cy = MulDiv(header.cy, base.cy, 8);
    return S_OK;
}
