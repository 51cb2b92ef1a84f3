#include "soundfile/PackagedImpulseFile.h"

#include <windows.h>

std::string CreateUniqueFileIn(const std::string& folder)
{
    char path[MAX_PATH];
    if (folder.empty() || GetTempFileNameA(folder.c_str(), "~WV", 0, path) == 0) {
        return std::string();
    }
    // Some implementations report a name even when the file could not be
    // created (a missing or read-only folder): only a file that exists holds
    // the name.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        return std::string();
    }
    return path;
}

std::string UserTempFolder()
{
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    return std::string(folder, length);
}

std::string OwnModuleFolder()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&OwnModuleFolder), &module)) {
        return std::string();
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return std::string();
    }
    const std::string full(path, length);
    const size_t cut = full.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}
