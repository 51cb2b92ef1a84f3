// The modeless progress dialog of a long operation: a text, a bar with its
// percentage and a Cancel button. The operation calls ProgressStep between
// units of work; the dialog gets its messages only there, one per call.
#pragma once

#include <windows.h>

// One open dialog's state, kept in its user data.
struct ProgressDialog {
    HWND Dialog;
    int Minimum;
    int Maximum;
    int Position;
    bool Cancelled;  // by the Cancel button or Escape
};

// Opens the dialog over owner with the range 0..maximum; null when the dialog
// or its record cannot be created.
HWND ProgressDialogOpen(HWND owner, const char* text, int maximum);

// Hands one waiting message of the thread to its window (Escape cancels),
// then shows value. 1 to go on, 0 once cancelled; 1 for a window that is no
// progress dialog.
int ProgressStep(HWND dialog, int value);

void ProgressDialogSetRange(HWND dialog, int minimum, int maximum);
void ProgressDialogSetText(HWND dialog, const char* text);

// Closes the dialog; its record goes with the window.
void ProgressDialogClose(HWND dialog);
