/*
 * Runs a modeless progress window around a heap record. ProgressDialogOpen allocates the record
 * and passes it through the creation parameter to WM_INITDIALOG, which stores it in the window;
 * WM_NCDESTROY frees it. Between units of work, ProgressStep handles one message and then updates
 * the percentage and the bar. It has to run on the thread that opened the dialog, because a
 * thread's queue holds messages for its own windows only.
 */
#include "choosers/ProgressDialog.h"

#include <commctrl.h>

#include <cstdio>
#include <new>

#include "choosers/ChooserModule.h"
#include "choosers/ChooserResourceIds.h"
#include "choosers/ProgressPercent.h"
#include "controls/CtlLib.h"

namespace {

// The IsWindow test lets the functions below accept a handle whose dialog is already destroyed:
// they find no record and do nothing.
ProgressDialog* RecordOf(HWND dialog) {
    if (dialog == nullptr || !IsWindow(dialog)) {
        return nullptr;
    }
    return reinterpret_cast<ProgressDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR OnInitDialog(HWND dialog, ProgressDialog* record) {
    record->Dialog = dialog;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    CtlLib_CenterWindow(dialog, nullptr, POINT{}, CTL_CENTER_PARENT | CTL_CENTER_UPPER_THIRD);
    return TRUE;
}

// Cancelling only sets a flag. The window stays open, and the operation learns of it from the
// result of ProgressStep.
INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    if (LOWORD(wParam) != IDCANCEL) {
        return FALSE;
    }
    if (ProgressDialog* record = RecordOf(dialog)) {
        record->Cancelled = true;
    }
    return TRUE;
}

void OnNcDestroy(HWND dialog) {
    // WM_NCDESTROY is the last message a window gets, so no later handler can need the record.
    delete RecordOf(dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog, reinterpret_cast<ProgressDialog*>(lParam));
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_NCDESTROY:
        OnNcDestroy(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

// The bar runs over 0..maximum - minimum, so that its position is the value
// less the range's start.
void SetBarRange(HWND dialog, const ProgressDialog& record) {
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, record.Maximum - record.Minimum);
}

}  // namespace

HWND ProgressDialogOpen(HWND owner, const char* text, int maximum) {
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    ProgressDialog* record = new (std::nothrow) ProgressDialog{nullptr, 0, maximum, 0, false};
    if (record == nullptr) {
        return nullptr;
    }
    HWND dialog = CreateDialogParamA(ChooserModule(), MAKEINTRESOURCEA(IDD_PROGRESS), owner, ProgressDialogProc,
                                     reinterpret_cast<LPARAM>(record));
    if (dialog == nullptr) {
        delete record;
        return nullptr;
    }
    SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, text);
    // This is the bar control's own window text, which ProgressStep replaces with the percentage.
    SetDlgItemTextA(dialog, IDC_PROGRESS_BAR, text);
    SetBarRange(dialog, *record);
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    ShowWindow(dialog, SW_SHOW);
    return dialog;
}

int ProgressStep(HWND dialog, int value) {
    MSG message;
    // PeekMessageA does not wait, so an idle queue costs the operation nothing. The null window
    // takes messages for any window of the thread, so Escape cancels wherever the focus is among
    // them.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
            if (ProgressDialog* record = RecordOf(dialog)) {
                record->Cancelled = true;
            }
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The message may have taken the dialog away.
    ProgressDialog* record = RecordOf(dialog);
    if (record == nullptr) {
        return 1;
    }
    record->Position = value;
    char percent[16];
    // In the range 0 to 8, value 3 shows as 38 %.
    std::snprintf(percent, sizeof percent, "%d %%", ProgressPercent(record->Minimum, record->Maximum, value));
    SetDlgItemTextA(dialog, IDC_PROGRESS_BAR, percent);
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, value - record->Minimum, 0);
    // Nothing resets Cancelled, so each later step returns 0 as well.
    return record->Cancelled ? 0 : 1;
}

void ProgressDialogSetRange(HWND dialog, int minimum, int maximum) {
    if (ProgressDialog* record = RecordOf(dialog)) {
        record->Minimum = minimum;
        record->Maximum = maximum;
        // The bar keeps its position until the next ProgressStep sets one for the new range.
        SetBarRange(dialog, *record);
    }
}

void ProgressDialogSetText(HWND dialog, const char* text) {
    if (RecordOf(dialog) != nullptr) {
        SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, text);
    }
}

void ProgressDialogClose(HWND dialog) {
    if (RecordOf(dialog) != nullptr) {
        // WM_NCDESTROY arrives before DestroyWindow returns, so the record is already freed
        // afterwards.
        DestroyWindow(dialog);
    }
}
