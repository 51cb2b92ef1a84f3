// What the Open and Save As dialogs' hook procedures share with the calls
// that run the dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <new>
#include <string>

// One running dialog: the structure handed to the system, its buffers and the
// hooks' state. The hooks find it through the dialog's property.
struct ChooserDialog {
    OPENFILENAMEA Ofn;
    char File[MAX_PATH];
    char FileTitle[MAX_PATH];
    char InitialDir[MAX_PATH];
    char DefaultExtension[8];
    // The old-style Open dialog is changing folder: the OK this produces is no
    // confirmed choice.
    bool Navigating;
    // The old-style Save As dialog replaces the name by the new type's
    // pattern after its hook has seen the type change: the name typed before
    // it, put back with the new extension once the dialog is done.
    std::string NameBeforeTypeChange;
};

// Ids of the system dialog's own controls.
constexpr int kFileNameEdit = 1152;
constexpr int kFileNameCombo = 1148;  // the explorer style's name box, an edit inside
constexpr int kFileList = 1120;
constexpr int kFolderText = 1088;
constexpr int kFileTypeCombo = 1136;
constexpr int kOldStyleHelp = 1038;

// Binds a hook's dialog to its ChooserDialog on WM_INITDIALOG (lParam is the
// OPENFILENAMEA), and finds it afterwards.
void AttachChooserDialog(HWND dialog, LPARAM initParam);
ChooserDialog* FindChooserDialog(HWND dialog);
void DetachChooserDialog(HWND dialog);

std::string DialogItemText(HWND dialog, int id);

// The file name edit of a system dialog: its edit 1152, or the edit inside
// the name combo box where the dialog has one instead.
HWND FileNameEditOf(HWND dialog);
std::string WindowText(HWND window);

// The explorer-style dialog's name box as the dialog reports it
// (CDM_GETSPEC); false when it reports none or the text does not fit in a
// path buffer. An empty box reads as true with an empty spec.
bool DialogSpec(HWND dialog, std::string* spec);

// Places the dialog centred over its owner, its top a third of the way down.
void CenterChooser(HWND dialog);

// Puts folder into the file name edit and has the dialog act on it as if it
// were typed and confirmed with Enter: the dialog changes to it.
void NavigateToFolder(HWND dialog, HWND edit, const std::string& folder);

// Hook procedures run inside the system's dialog manager, where nothing may
// throw: each hands its message to its handler through this guard, and short
// of memory the message counts as not handled.
using HookMessages = UINT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline UINT_PTR GuardedHook(HookMessages messages, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return messages(window, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

UINT_PTR CALLBACK OldStyleOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK ExplorerOpenHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK OldStyleSaveHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK ExplorerSaveHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
