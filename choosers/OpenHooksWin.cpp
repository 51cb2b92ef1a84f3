// The hooks of the Open dialog: folder MRU and summary preview.
#include "choosers/ChooserHelp.h"
#include "choosers/ChooserResourceIds.h"
#include "choosers/ComboText.h"
#include "choosers/FileDialogHooks.h"
#include "choosers/FileDialogs.h"
#include "choosers/LastDir.h"
#include "choosers/SettingsStore.h"

namespace {

// name in folder; name alone without a folder.
std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder + (folder.back() == '\\' ? "" : "\\") + name;
}

// Selects folder in the list, or clears the selection when it is not listed, so that the combo box
// does not go on naming another folder. CB_SETCURSEL sends no CBN_SELCHANGE, so this starts no
// navigation.
void SelectFolder(HWND combo, const std::string& folder) {
    const LRESULT found =
        SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(folder.c_str()));
    SendMessageA(combo, CB_SETCURSEL, found == CB_ERR ? static_cast<WPARAM>(-1) : found, 0);
}

// ---- Old style: the hook runs as the whole dialog's procedure.

UINT_PTR OldOpenInit(HWND dialog, LPARAM lParam) {
    // At WM_INITDIALOG lParam points to the OPENFILENAMEA. Attaching the record comes first,
    // because the later commands look it up by the window.
    AttachChooserDialog(dialog, lParam);
    CenterChooser(dialog);
    HWND combo = GetDlgItem(dialog, IDC_MRU_FOLDERS);
    LoadMruList(kFolderMruSection, combo);
    // Has to follow LoadMruList, since the search only finds entries already in the list.
    SelectFolder(combo, DialogItemText(dialog, kFolderText));
    return TRUE;
}

// Runs for each IDOK, which comes both from the user's confirmation and from the Return key that
// NavigateToFolder posts. Navigating tells them apart: the first IDOK after a pick from the list
// clears the flag and records nothing, the next one records the folder.
void OldOpenOk(HWND dialog) {
    ChooserDialog* chooser = FindChooserDialog(dialog);
    if (chooser != nullptr && chooser->Navigating) {
        chooser->Navigating = false;
        return;
    }
    const std::string folder = DialogItemText(dialog, kFolderText);
    if (!folder.empty()) {
        AddToMruList(GetDlgItem(dialog, IDC_MRU_FOLDERS), kFolderMruSection, folder.c_str(), MruKind::Folder);
    }
}

void OldOpenPreviewCaret(HWND dialog) {
    HWND list = GetDlgItem(dialog, kFileList);
    const LRESULT caret = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    // An LB_ERR from the caret query is carried over into length, so one test below covers both
    // failures.
    const LRESULT length = caret == LB_ERR ? LB_ERR : SendMessageA(list, LB_GETTEXTLEN, caret, 0);
    // LB_GETTEXT takes no buffer size, so the length has to be checked beforehand. It excludes the
    // terminator: 259 characters just fit in name, 260 do not.
    if (length == LB_ERR || length >= MAX_PATH) {
        PreviewSummary(dialog, nullptr);
        return;
    }
    char name[MAX_PATH] = "";
    SendMessageA(list, LB_GETTEXT, caret, reinterpret_cast<LPARAM>(name));
    PreviewSummary(dialog, InFolder(DialogItemText(dialog, kFolderText), name).c_str());
}

UINT_PTR OldOpenCommand(HWND dialog, int id, int code) {
    switch (id) {
    case IDOK:
        OldOpenOk(dialog);
        // FALSE lets the dialog go on with its own handling of OK; TRUE would swallow the command
        // and the dialog would stay open.
        return FALSE;
    case IDC_CHILD_HELP:
    case kOldStyleHelp:
        ShowHelpContents(dialog);
        return TRUE;
    case IDC_MRU_FOLDERS:
        if (code == CBN_SELCHANGE) {
            const std::string folder = SelectedComboText(GetDlgItem(dialog, IDC_MRU_FOLDERS));
            if (!folder.empty()) {
                if (ChooserDialog* chooser = FindChooserDialog(dialog)) {
                    // Has to be set before the posted Return arrives as IDOK, or OldOpenOk would
                    // record the folder as if a file had been confirmed there.
                    chooser->Navigating = true;
                }
                NavigateToFolder(dialog, FileNameEditOf(dialog), folder);
            }
        }
        return FALSE;
    case kFileList:
        // Losing the selection counts as well, so that the preview follows the caret in both
        // cases.
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL) {
            OldOpenPreviewCaret(dialog);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- Explorer style: the hook runs as the procedure of the child dialog
// from the module's template; the system's dialog is its parent.

UINT_PTR ExplorerOpenInit(HWND child) {
    // No record is attached here, unlike in the old style: the notifications bring the
    // OPENFILENAMEA with them. Centring waits for CDN_INITDONE, when the system has finished
    // arranging the parent dialog.
    LoadMruList(kFolderMruSection, GetDlgItem(child, IDC_MRU_FOLDERS));
    ShowWindow(GetDlgItem(child, IDC_INFO_PICTURE), SW_HIDE);
    return TRUE;
}

// The folder the dialog shows; empty when it does not fit in a path buffer.
std::string CurrentFolder(HWND parent) {
    char folder[MAX_PATH] = "";
    const LRESULT length = SendMessageA(parent, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    // The message returns the size needed including the terminator, or a negative value on
    // failure. A result above the buffer size therefore means a path that was cut, which is
    // treated as unknown.
    return length > 0 && length <= static_cast<LRESULT>(sizeof folder) ? std::string(folder) : std::string();
}

// The folder of the file being confirmed: a path typed in the name box may
// lie outside the folder the dialog shows.
std::string ChosenFolder(HWND parent, const OPENFILENAMEA* ofn) {
    std::string folder;
    // A zero offset or an empty file name says nothing about the folder, so the folder shown is
    // used instead. For D:\ir\hall.wav with offset 6 the result is D:\ir, even while the dialog
    // shows another folder.
    if (ofn != nullptr && ofn->lpstrFile != nullptr && ofn->lpstrFile[0] != '\0' && ofn->nFileOffset > 0 &&
        LastDirFromChoice(ofn->lpstrFile, ofn->nFileOffset, true, &folder) && !folder.empty()) {
        return folder;
    }
    return CurrentFolder(parent);
}

void ExplorerPreviewSelection(HWND child) {
    HWND parent = GetParent(child);
    std::string spec;
    if (!DialogSpec(parent, &spec) || spec.empty()) {
        PreviewSummary(child, nullptr);
        return;
    }
    // A bare name lies in the dialog's folder.
    const bool bare = spec.find_first_of("\\:") == std::string::npos;
    PreviewSummary(child, (bare ? InFolder(CurrentFolder(parent), spec) : spec).c_str());
}

// The notifications reach the child, but the folder, the name box and the window to centre belong
// to the parent; only the folder list is the child's own.
UINT_PTR ExplorerOpenNotify(HWND child, const OFNOTIFYA* notify) {
    HWND parent = GetParent(child);
    HWND combo = GetDlgItem(child, IDC_MRU_FOLDERS);
    switch (notify->hdr.code) {
    case CDN_INITDONE:
        CenterChooser(parent);
        // The dialog would leave the keyboard in the first control of ours,
        // the folder list; a name typed at once belongs in the name box.
        // Posted, so that it comes after the dialog has placed its focus.
        PostMessageA(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(FileNameEditOf(parent)), TRUE);
        return FALSE;
    case CDN_SELCHANGE:
        ExplorerPreviewSelection(child);
        return FALSE;
    case CDN_FOLDERCHANGE: {
        const std::string folder = CurrentFolder(parent);
        // When the folder cannot be told, the list keeps its selection.
        if (!folder.empty()) {
            SelectFolder(combo, folder);
        }
        return FALSE;
    }
    case CDN_FILEOK: {
        const std::string folder = ChosenFolder(parent, notify->lpOFN);
        if (!folder.empty()) {
            AddToMruList(combo, kFolderMruSection, folder.c_str(), MruKind::Folder);
        }
        // A zero result accepts the file and lets the dialog close; a nonzero one would keep it
        // open.
        SetWindowLongPtrA(child, DWLP_MSGRESULT, 0);
        return FALSE;
    }
    case CDN_HELP:
        ShowHelpContents(child);
        return FALSE;
    default:
        return FALSE;
    }
}

UINT_PTR ExplorerOpenCommand(HWND child, int id, int code) {
    if (id == IDC_CHILD_HELP && code == BN_CLICKED) {
        ShowHelpContents(child);
        return TRUE;
    }
    if (id == IDC_MRU_FOLDERS && code == CBN_SELCHANGE) {
        const std::string folder = SelectedComboText(GetDlgItem(child, IDC_MRU_FOLDERS));
        HWND parent = GetParent(child);
        if (!folder.empty()) {
            // Needs no Navigating flag: this style records folders at CDN_FILEOK, not at IDOK.
            NavigateToFolder(parent, FileNameEditOf(parent), folder);
        }
        return TRUE;
    }
    return FALSE;
}

UINT_PTR OldStyleOpenHookMessages(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OldOpenInit(dialog, lParam);
    case WM_COMMAND:
        return OldOpenCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY:
        // Windows expects a window's properties to be removed before it is gone. The
        // Explorer-style hook sets none and so has no such case.
        DetachChooserDialog(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

UINT_PTR ExplorerOpenHookMessages(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return ExplorerOpenInit(child);
    case WM_NOTIFY:
        return ExplorerOpenNotify(child, reinterpret_cast<const OFNOTIFYA*>(lParam));
    case WM_COMMAND:
        return ExplorerOpenCommand(child, LOWORD(wParam), HIWORD(wParam));
    default:
        return FALSE;
    }
}

}  // namespace

UINT_PTR CALLBACK OldStyleOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardedHook(OldStyleOpenHookMessages, dialog, message, wParam, lParam);
}

UINT_PTR CALLBACK ExplorerOpenHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardedHook(ExplorerOpenHookMessages, child, message, wParam, lParam);
}
