// The hooks of the Save As dialog: the file name's extension follows the
// chosen file type.
#include "choosers/ChooserHelp.h"
#include "choosers/ComboText.h"
#include "choosers/ExtensionRules.h"
#include "choosers/FileDialogHooks.h"
#include "controls/CtlLib.h"

namespace {

std::string SelectedTypeExtension(HWND dialog) {
    return TypeExtension(SelectedComboText(GetDlgItem(dialog, kFileTypeCombo)));
}

// Rewrites the extension of the name in the file name edit of `dialog` to
// that of the selected file type.
void FollowFileType(HWND dialog) {
    HWND edit = FileNameEditOf(dialog);
    const std::string name = WindowText(edit).substr(0, kFileNameEditChars);
    SetWindowTextA(edit, ReplaceExtension(name, SelectedTypeExtension(dialog)).c_str());
}

// ---- Old style: the hook runs as the whole dialog's procedure.

// Posted to the old-style dialog after a type change.
constexpr UINT kRestoreName = WM_APP + 14;

void OldSaveTypeChanged(HWND dialog) {
    ChooserDialog* chooser = FindChooserDialog(dialog);
    if (chooser == nullptr) {
        return;
    }
    chooser->NameBeforeTypeChange = DialogItemText(dialog, kFileNameEdit).substr(0, kFileNameEditChars);
    PostMessageA(dialog, kRestoreName, 0, 0);
}

// A name the user typed (no pattern of the dialog's own) gets the new type's
// extension.
void OldSaveRestoreName(HWND dialog) {
    ChooserDialog* chooser = FindChooserDialog(dialog);
    if (chooser == nullptr) {
        return;
    }
    const std::string name = chooser->NameBeforeTypeChange;
    chooser->NameBeforeTypeChange.clear();
    if (!name.empty() && name.find_first_of("*?") == std::string::npos) {
        SetDlgItemTextA(dialog, kFileNameEdit, ReplaceExtension(name, SelectedTypeExtension(dialog)).c_str());
    }
}

UINT_PTR OldSaveInit(HWND dialog, LPARAM lParam) {
    AttachChooserDialog(dialog, lParam);
    CenterChooser(dialog);
    FollowFileType(dialog);
    return TRUE;
}

// OK with a name without extension adds the selected type's default one.
void OldSaveOk(HWND dialog) {
    const ChooserDialog* chooser = FindChooserDialog(dialog);
    const std::string name = DialogItemText(dialog, kFileNameEdit).substr(0, kFileNameEditChars);
    if (chooser == nullptr || HasExtension(name)) {
        return;
    }
    const LRESULT type = SendDlgItemMessageA(dialog, kFileTypeCombo, CB_GETCURSEL, 0, 0);
    const unsigned pair = type == CB_ERR ? 0 : static_cast<unsigned>(type) + 1;
    const std::string extension = FilterPairExtension(chooser->Ofn.lpstrFilter, pair);
    SetDlgItemTextA(dialog, kFileNameEdit, AppendExtension(name, extension).c_str());
}

UINT_PTR OldSaveCommand(HWND dialog, int id, int code) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // Enter or Escape on an open drop-down list only closes the list.
        if (CtlLib_CloseComboDropdown()) {
            return TRUE;
        }
        if (id == IDOK) {
            OldSaveOk(dialog);
        }
        return FALSE;
    case kOldStyleHelp:
        ShowHelpContents(dialog);
        return TRUE;
    case kFileTypeCombo:
        if (code == CBN_SELCHANGE) {
            OldSaveTypeChanged(dialog);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- Explorer style: the hook runs as the procedure of an empty child
// dialog; the system's dialog is its parent.

UINT_PTR ExplorerSaveInit(HWND child) {
    HWND parent = GetParent(child);
    std::string name;
    if (DialogSpec(parent, &name)) {
        const std::string renamed = ReplaceExtension(name.substr(0, kFileNameEditChars), SelectedTypeExtension(parent));
        SetWindowTextA(FileNameEditOf(parent), renamed.c_str());
    }
    return TRUE;
}

UINT_PTR ExplorerSaveNotify(HWND child, const OFNOTIFYA* notify) {
    HWND parent = GetParent(child);
    switch (notify->hdr.code) {
    case CDN_INITDONE:
        CenterChooser(parent);
        return FALSE;
    case CDN_TYPECHANGE:
        FollowFileType(parent);
        return FALSE;
    case CDN_FILEOK:
        // Enter on an open drop-down list only closes the list.
        if (CtlLib_CloseComboDropdown()) {
            SetWindowLongPtrA(child, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        SetWindowLongPtrA(child, DWLP_MSGRESULT, 0);
        return FALSE;
    case CDN_HELP:
        ShowHelpContents(child);
        return FALSE;
    default:
        return FALSE;
    }
}

UINT_PTR OldStyleSaveHookMessages(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OldSaveInit(dialog, lParam);
    case WM_COMMAND:
        return OldSaveCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case kRestoreName:
        OldSaveRestoreName(dialog);
        return TRUE;
    case WM_DESTROY:
        DetachChooserDialog(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

UINT_PTR ExplorerSaveHookMessages(HWND child, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return ExplorerSaveInit(child);
    case WM_NOTIFY:
        return ExplorerSaveNotify(child, reinterpret_cast<const OFNOTIFYA*>(lParam));
    default:
        return FALSE;
    }
}

}  // namespace

UINT_PTR CALLBACK OldStyleSaveHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardedHook(OldStyleSaveHookMessages, dialog, message, wParam, lParam);
}

UINT_PTR CALLBACK ExplorerSaveHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardedHook(ExplorerSaveHookMessages, child, message, wParam, lParam);
}
