/*
 * Fills the page in stages: it resolves the file that describes the impulse, then shows its
 * format, its text fields and its picture. A stage that fails writes empty text or the product's
 * picture, so nothing of a previously shown impulse stays behind.
 */
#include "pages/ImpulseSummary.h"

#include "baseclasses/ModuleState.h"
#include "controls/CtlLib.h"
#include "controls/CtlLibConstants.h"
#include "controls/CtlText.h"
#include "pages/ImpulseAxis.h"
#include "resources/PageResources.h"
#include "soundfile/ByteFile.h"
#include "soundfile/DispChunks.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/InfoFieldList.h"

#include <cstdio>

namespace {

constexpr uint32_t kSummaryFieldBytes = 128;

struct SummaryField {
    int textId;
    FourCC field;
};

// These are RIFF INFO ids; IENG is the engineer field, shown here as the author.
const SummaryField kFields[] = {
    {IDC_COMMENTS_TEXT, MakeFourCC("ICMT")},
    {IDC_AUTHOR_TEXT, MakeFourCC("IENG")},
    {IDC_COPYRIGHT_TEXT, MakeFourCC("ICOP")},
};

void ShowProductPicture(HWND page) {
    // Recoloured, so that the picture's grey ground is the page's own colour.
    const HBITMAP bitmap = CtlLib_LoadSystemColoredBitmap(ModuleState::Instance(), IDB_HALVORA);
    // The control owns the bitmap once it takes it.
    if (!SendDlgItemMessageA(page, IDC_PICTURE, PCM_SETBITMAP, 0, reinterpret_cast<LPARAM>(bitmap)) && bitmap) {
        // A refused bitmap still belongs to this function and would leak otherwise.
        DeleteObject(bitmap);
    }
}

// Leaves the attributes text alone, because the caller handles it separately.
void ClearSummary(HWND page) {
    for (const SummaryField& field : kFields) {
        SetDlgItemTextA(page, field.textId, "");
    }
    ShowProductPicture(page);
}

// "44,100 Hz, 2 Channels, 2.05 Seconds", or empty when the file says nothing.
void ShowAttributes(HWND page, const char* source) {
    ImpulseInfo info;
    char text[128] = "";
    // The rate check also protects the division below.
    if (GetImpulseInfo(source, &info) && info.SampleRate != 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%lu", static_cast<unsigned long>(info.SampleRate));
        CtlText_GroupThousands(rate);
        // The product is 64-bit, since 32 bits would wrap above 42,949,672 frames. 90,405 frames
        // at 44,100 Hz give 205, passed on as 2 and 5.
        const unsigned long hundredths =
            static_cast<unsigned long>(static_cast<uint64_t>(ImpulseFrames(info)) * 100 / info.SampleRate);
        // The resource string is used as a printf format, so it must take a string and three
        // unsigned longs in this order. If loading fails, the format stays empty and so does the
        // text.
        char format[64] = "";
        // Four channels are convolved as true stereo.
        LoadStringA(ModuleState::Instance(), info.Channels == 4 ? IDS_ATTRIBUTES_TRUE_STEREO : IDS_ATTRIBUTES_FORMAT,
                    format, sizeof format);
        std::snprintf(text, sizeof text, format, rate, static_cast<unsigned long>(info.Channels), hundredths / 100,
                      hundredths % 100);
    }
    SetDlgItemTextA(page, IDC_ATTRIBUTES_TEXT, text);
}

}  // namespace

void ShowImpulseSummary(HWND page, const char* impulsePath) {
    char source[MAX_PATH] = "";
    int isSelf = 0;
    if (ResolveImpulseSource(impulsePath, source, sizeof source, &isSelf) <= 0) {
        SetDlgItemTextA(page, IDC_ATTRIBUTES_TEXT, "");
        ClearSummary(page);
        return;
    }
    ShowAttributes(page, source);
    ByteFile file;
    // The attributes are already shown by now and stay if the open fails.
    if (!file.Open(source, ByteFileMode::Read)) {
        ClearSummary(page);
        return;
    }
    for (const SummaryField& field : kFields) {
        char text[kSummaryFieldBytes] = "";
        // Anything a failed read left in the buffer is discarded.
        if (ReadInfoField(file, field.field, text, sizeof text) < 0) {
            text[0] = '\0';
        }
        SetDlgItemTextA(page, field.textId, text);
    }
    // The table must live until the message returns, because the control is handed a pointer into
    // its data.
    DispTable pictures;
    const int index = ReadDispChunks(file, pictures) == 0 ? pictures.Find(kDispFormatDib) : -1;
    const bool hasPicture = index >= 0 && pictures.Entry(static_cast<uint32_t>(index)).Data;
    if (!hasPicture || !SendDlgItemMessageA(page, IDC_PICTURE, PCM_SETDIB, 0,
                                            reinterpret_cast<LPARAM>(pictures.Entry(index).Data.get()))) {
        ShowProductPicture(page);
    }
}
