/*
 * Keeps the dialogs' settings in the INI file through the private-profile calls, while the LastDir
 * and MruList helpers work out folder texts, entry keys and list order. An MRU list goes from its
 * section through MruItemsFromEntries into the combo box. An addition goes the other way: the
 * combo box's items pass through MruEntriesAfterAdd into the section, and the combo box is then
 * reloaded from the file. The combo box is therefore the input of an addition, so LoadMruList has
 * to fill it before AddToMruList is called.
 */
#include "choosers/SettingsStore.h"

#include <new>
#include <string>
#include <vector>

#include "choosers/ChooserModule.h"
#include "choosers/ComboText.h"
#include "choosers/FileNamePart.h"
#include "choosers/LastDir.h"
#include "choosers/MruList.h"

namespace {

// A missing "DirMax" reads as 0, and MruCapacity turns that into the capacity used.
int ReadCapacity(const char* section) {
    return MruCapacity(static_cast<int>(GetPrivateProfileIntA(section, "DirMax", 0, kSettingsIniFile)));
}

// An absent key gives an empty string; a value longer than MAX_PATH - 1 characters is cut.
std::string ReadText(const char* section, const char* key) {
    char text[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, kSettingsIniFile);
    return text;
}

// A path whose attributes cannot be read counts as neither kind, so it is not recorded.
bool PathIsKind(const char* path, MruKind kind) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return kind == MruKind::Folder ? folder : !folder;
}

}  // namespace

void GetLastDir(const char* key, char* buffer, uint32_t capacity) {
    char folder[MAX_PATH] = "";
    GetPrivateProfileStringA(kSettingsSection, key, "", folder, sizeof folder, kSettingsIniFile);
    if (folder[0] == '\0') {
        const DWORD length = GetModuleFileNameA(ChooserModule(), folder, sizeof folder);
        // A return equal to the buffer size means the module path was cut, so it is dropped like a
        // failed call.
        if (length == 0 || length >= sizeof folder) {
            folder[0] = '\0';
        }
        *FileNamePart(folder) = '\0';
    }
    LastDirForDialog(folder, buffer, capacity);
}

// These run inside dialog procedures, where nothing may throw: short of
// memory, a setting is not written and reads as its default, and a list
// shows what it could load (an addition is then not recorded).

void SetLastDir(const char* key, const char* path, uint32_t fileOffset, bool explorer) {
    try {
        std::string folder;
        // When no folder can be derived from the choice, the stored one stays as it was.
        if (LastDirFromChoice(path, fileOffset, explorer, &folder)) {
            WritePrivateProfileStringA(kSettingsSection, key, folder.c_str(), kSettingsIniFile);
        }
    } catch (const std::bad_alloc&) {
    }
}

int GetFilterIndex(const char* key) {
    try {
        // For a key "Open" the value is kept under "OpenFlt".
        const std::string name = std::string(key) + "Flt";
        return static_cast<int>(GetPrivateProfileIntA(kFilterIndexSection, name.c_str(), 0, kSettingsIniFile));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void SetFilterIndex(const char* key, int index) {
    try {
        const std::string name = std::string(key) + "Flt";
        WritePrivateProfileStringA(kFilterIndexSection, name.c_str(), std::to_string(index).c_str(), kSettingsIniFile);
    } catch (const std::bad_alloc&) {
    }
}

void LoadMruList(const char* section, HWND combo) {
    // Emptied outside the try block, so old items are gone even when loading then runs out of
    // memory.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    try {
        const int capacity = ReadCapacity(section);
        std::vector<std::string> entries;
        for (int i = 0; i < capacity; ++i) {
            entries.push_back(ReadText(section, MruKey(i).c_str()));
        }
        for (const std::string& item : MruItemsFromEntries(entries)) {
            // Index -1 appends, and CB_INSERTSTRING does not sort even in a sorted combo box, so
            // the most recent entry stays on top.
            SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
        }
    } catch (const std::bad_alloc&) {
    }
}

void AddToMruList(HWND combo, const char* section, const char* path, MruKind kind) {
    if (!PathIsKind(path, kind)) {
        return;
    }
    try {
        std::vector<std::string> items;
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            items.push_back(ComboItemText(combo, i));
        }
        const std::vector<std::string> entries = MruEntriesAfterAdd(items, path, ReadCapacity(section));
        // Every key is made before the first write, so a list is written
        // whole or not at all.
        std::vector<std::string> keys;
        for (size_t k = 0; k < entries.size(); ++k) {
            keys.push_back(MruKey(static_cast<int>(k)));
        }
        for (size_t k = 0; k < entries.size(); ++k) {
            WritePrivateProfileStringA(section, keys[k].c_str(), entries[k].c_str(), kSettingsIniFile);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    LoadMruList(section, combo);
    if (kind == MruKind::File) {
        // The search from -1 covers the whole list and ignores case. If the path is not found,
        // CB_ERR is passed on and clears the selection.
        SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(path)),
                     0);
    }
}
