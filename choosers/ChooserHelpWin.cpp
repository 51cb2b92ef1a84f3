/*
 * Swaps the file name in the module's own path for the help file's and opens the result if it
 * exists.
 */
#include "choosers/ChooserHelp.h"

#include <cstring>

#include "choosers/ChooserModule.h"
#include "choosers/FileNamePart.h"

void ShowHelpContents(HWND owner) {
    constexpr char kHelpFile[] = "KORVENTA.HLP";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ChooserModule(), path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return;
    }
    char* name = FileNamePart(path);
    // The 13 bytes include the terminator, so the name may start no later than offset 247.
    if (static_cast<size_t>(name - path) + sizeof kHelpFile > sizeof path) {
        return;
    }
    std::memcpy(name, kHelpFile, sizeof kHelpFile);
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        WinHelpA(owner, path, HELP_FINDER, 0);
    }
}
