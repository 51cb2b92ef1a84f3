#include "choosers/FileDialogs.h"

#include "choosers/ChooserResourceIds.h"
#include "controls/CtlLibConstants.h"
#include "soundfile/ByteFile.h"
#include "soundfile/DispChunks.h"
#include "soundfile/InfoFieldList.h"

namespace {

struct PreviewField {
    int Id;
    FourCC Field;
};

constexpr PreviewField kFields[] = {
    {IDC_INFO_TITLE, MakeFourCC("INAM")},
    {IDC_INFO_AUTHOR, MakeFourCC("IENG")},
    {IDC_INFO_COPYRIGHT, MakeFourCC("ICOP")},
    {IDC_INFO_COMMENTS, MakeFourCC("ICMT")},
};

// The fields' buffer: at most 126 characters are shown.
constexpr uint32_t kFieldBytes = 128;

void ShowPicture(HWND dialog, const DispEntry* dib) {
    HWND picture = GetDlgItem(dialog, IDC_INFO_PICTURE);
    if (picture == nullptr) {
        return;
    }
    // Without usable data the control is only hidden; it is not sent a new picture.
    if (dib != nullptr && dib->Data != nullptr && dib->Size > 0) {
        SendMessageA(picture, PCM_SETDIB, 0, reinterpret_cast<LPARAM>(dib->Data.get()));
        ShowWindow(picture, SW_SHOW);
    } else {
        ShowWindow(picture, SW_HIDE);
    }
}

}  // namespace

void PreviewSummary(HWND dialog, const char* path) {
    ByteFile file;
    const bool open = path != nullptr && file.Open(path, ByteFileMode::Read);
    for (const PreviewField& field : kFields) {
        char text[kFieldBytes] = "";
        // A failed read may leave part of a text behind, so the buffer is emptied again.
        if (open && ReadInfoField(file, field.Field, text, sizeof text) < 0) {
            text[0] = '\0';
        }
        SetDlgItemTextA(dialog, field.Id, text);
    }
    DispTable table;
    // The test of open comes first, so no chunks are read from a file that was not opened.
    if (!open || ReadDispChunks(file, table) != 0) {
        ShowPicture(dialog, nullptr);
        return;
    }
    const int dib = table.Find(kDispFormatDib);
    ShowPicture(dialog, dib >= 0 ? &table.Entry(static_cast<uint32_t>(dib)) : nullptr);
}
