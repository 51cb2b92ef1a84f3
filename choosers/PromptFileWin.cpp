/*
 * Runs the system's Open and Save dialogs with the module's own hooks. Both public prompts go
 * through GuardedPrompt to Prompt, which builds a ChooserDialog, sets it up in Configure, shows
 * the dialog and, once a file is chosen, stores the path, the filter index and the last folder.
 * The OPENFILENAMEA points into buffers of that ChooserDialog, which therefore has to outlive the
 * dialog. The functions after the prompts serve the hooks; the old-style ones reach the same
 * record through a window property.
 */
#include "choosers/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "choosers/ChooserModule.h"
#include "choosers/ChooserResourceIds.h"
#include "choosers/ExtensionRules.h"
#include "choosers/FileDialogHooks.h"
#include "choosers/SettingsStore.h"
#include "controls/CtlLib.h"

namespace {

constexpr char kDialogProperty[] = "KvChooserDialog";

// One setting for the whole process; System leaves the decision to the Windows version.
FileDialogStyle g_forcedStyle = FileDialogStyle::System;

bool UseExplorerStyle() {
    if (g_forcedStyle != FileDialogStyle::System) {
        return g_forcedStyle == FileDialogStyle::Explorer;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return LOBYTE(LOWORD(GetVersion())) > 3;
#pragma GCC diagnostic pop
}

// Cuts source to 259 characters and always terminates. A destination smaller than MAX_PATH needs a
// source shortened beforehand, as Configure does for the default extension.
void CopyPath(char* destination, const char* source) {
    const size_t length = strnlen(source, MAX_PATH - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

enum class Purpose { Open, Save };

ChooserDialog* NewChooserDialog(HWND owner, const char* path, const char* title, const char* filter,
                                const char* lastDirKey) {
    ChooserDialog* chooser = new (std::nothrow) ChooserDialog{};
    if (chooser == nullptr) {
        return nullptr;
    }
    OPENFILENAMEA& ofn = chooser->Ofn;
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = ChooserModule();
    ofn.lpstrFilter = filter;
    // The structure holds pointers into its own record, so a ChooserDialog must not be copied or
    // moved once this is set.
    ofn.lpstrFile = chooser->File;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = chooser->FileTitle;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrTitle = title;
    // The way back from the dialog to the record: AttachChooserDialog reads it from the structure
    // that WM_INITDIALOG delivers.
    ofn.lCustData = reinterpret_cast<LPARAM>(chooser);
    // 0 and 1 both select the first type; 1 has every dialog report it as 1.
    ofn.nFilterIndex = static_cast<DWORD>(std::max(1, GetFilterIndex(lastDirKey)));
    CopyPath(chooser->File, path);
    GetLastDir(lastDirKey, chooser->InitialDir, MAX_PATH);
    ofn.lpstrInitialDir = chooser->InitialDir;
    return chooser;
}

// Fills in what depends on purpose and style. It runs after NewChooserDialog, because the default
// extension is taken from the filter index set there.
void Configure(ChooserDialog* chooser, Purpose purpose, bool explorer, const char* filter) {
    OPENFILENAMEA& ofn = chooser->Ofn;
    if (purpose == Purpose::Open) {
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE;
        ofn.lpTemplateName = MAKEINTRESOURCEA(explorer ? IDD_OPEN_CHILD : IDD_OPEN_OLD);
        ofn.lpfnHook = explorer ? ExplorerOpenHook : OldStyleOpenHook;
    } else {
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        if (explorer) {
            const std::string extension = FilterPairExtension(filter, ofn.nFilterIndex);
            // The extension is cut to the size of its buffer before CopyPath, whose own limit is
            // MAX_PATH.
            CopyPath(chooser->DefaultExtension, extension.substr(0, sizeof chooser->DefaultExtension - 1).c_str());
            ofn.lpstrDefExt = chooser->DefaultExtension;
            ofn.lpfnHook = ExplorerSaveHook;
        } else {
            // The old-style Save dialog replaces the whole template, while the Explorer one works
            // with a hook alone.
            ofn.Flags |= OFN_ENABLETEMPLATE;
            ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_SAVE_OLD);
            ofn.lpfnHook = OldStyleSaveHook;
        }
    }
    if (explorer) {
        // Has to be given explicitly: with a hook or template enabled, Windows shows the old-style
        // dialog unless this flag is set.
        ofn.Flags |= OFN_EXPLORER;
    }
}

int Prompt(Purpose purpose, HWND owner, char* path, const char* title, const char* filter, const char* lastDirKey,
           int* filterIndex) {
    // Held so that a shortage of memory on the way frees it.
    const std::unique_ptr<ChooserDialog> chooser(NewChooserDialog(owner, path, title, filter, lastDirKey));
    if (chooser == nullptr) {
        return -1;
    }
    // Asked once, so that the flags, the hook and the way SetLastDir cuts the path all follow the
    // same style.
    const bool explorer = UseExplorerStyle();
    Configure(chooser.get(), purpose, explorer, filter);
    OPENFILENAMEA& ofn = chooser->Ofn;
    const BOOL chosen = purpose == Purpose::Open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    int result = 0;
    if (chosen) {
        // The path buffer has to hold MAX_PATH characters. It is written only after a choice, so a
        // cancelled dialog leaves it as it was.
        CopyPath(path, chooser->File);
        if (filterIndex != nullptr) {
            *filterIndex = static_cast<int>(ofn.nFilterIndex);
        }
        SetFilterIndex(lastDirKey, static_cast<int>(ofn.nFilterIndex));
        SetLastDir(lastDirKey, chooser->File, ofn.nFileOffset, explorer);
    } else {
        // CommDlgExtendedError gives 0 when the user just cancelled, which becomes -1. A real
        // failure returns its own code, such as 12290 for an invalid initial file name.
        const DWORD error = CommDlgExtendedError();
        result = error != 0 ? static_cast<int>(error) : -1;
    }
    return result;
}

// The dialogs are opened from the pages' dialog procedures, where nothing
// may throw: short of memory, no dialog opens.
int GuardedPrompt(Purpose purpose, HWND owner, char* path, const char* title, const char* filter,
                  const char* lastDirKey, int* filterIndex) {
    try {
        return Prompt(purpose, owner, path, title, filter, lastDirKey, filterIndex);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace

void ForceFileDialogStyle(FileDialogStyle style) { g_forcedStyle = style; }

int PromptOpenFile(HWND owner, char* path, const char* title, const char* filter, const char* lastDirKey,
                   int* filterIndex) {
    return GuardedPrompt(Purpose::Open, owner, path, title, filter, lastDirKey, filterIndex);
}

int PromptSaveFile(HWND owner, char* path, const char* title, const char* filter, const char* lastDirKey,
                   int* filterIndex) {
    return GuardedPrompt(Purpose::Save, owner, path, title, filter, lastDirKey, filterIndex);
}

void AttachChooserDialog(HWND dialog, LPARAM initParam) {
    const OPENFILENAMEA* ofn = reinterpret_cast<const OPENFILENAMEA*>(initParam);
    if (ofn != nullptr) {
        SetPropA(dialog, kDialogProperty, reinterpret_cast<HANDLE>(ofn->lCustData));
    }
}

// Null when nothing was attached, so the result has to be checked before use.
ChooserDialog* FindChooserDialog(HWND dialog) {
    return reinterpret_cast<ChooserDialog*>(GetPropA(dialog, kDialogProperty));
}

void DetachChooserDialog(HWND dialog) { RemovePropA(dialog, kDialogProperty); }

std::string DialogItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// The name box is either a plain edit control or a combo box with the edit nested inside. The loop
// steps down through the first child of each window until the class is Edit, and gives null when
// it runs out of children.
HWND FileNameEditOf(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, kFileNameEdit)) {
        return edit;
    }
    HWND box = GetDlgItem(dialog, kFileNameCombo);
    while (box != nullptr) {
        char name[16] = "";
        GetClassNameA(box, name, sizeof name);
        if (lstrcmpiA(name, "Edit") == 0) {
            return box;
        }
        box = FindWindowExA(box, nullptr, nullptr, nullptr);
    }
    return nullptr;
}

std::string WindowText(HWND window) {
    // Longer text is cut to 259 characters; a missing window gives an empty string.
    char text[MAX_PATH] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool DialogSpec(HWND dialog, std::string* spec) {
    char text[MAX_PATH] = "";
    const LRESULT length = SendMessageA(dialog, CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    // The length includes the terminator, so a value above the buffer size means a cut text. It is
    // refused, and spec keeps its old value.
    if (length <= 0 || length > static_cast<LRESULT>(sizeof text)) {
        return false;
    }
    *spec = text;
    return true;
}

void CenterChooser(HWND dialog) {
    CtlLib_CenterWindow(dialog, nullptr, POINT{}, CTL_CENTER_PARENT | CTL_CENTER_UPPER_THIRD);
}

// Enters a folder as a user would, by typing it into the name box and pressing Return. The text is
// set at once, but focus and keys are posted, so they are handled in this order after the current
// message is done. The focus has to move first, so that Return acts on the name box.
void NavigateToFolder(HWND dialog, HWND edit, const std::string& folder) {
    SetWindowTextA(edit, folder.c_str());
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(edit, WM_KEYDOWN, VK_DELETE, 0);
}
