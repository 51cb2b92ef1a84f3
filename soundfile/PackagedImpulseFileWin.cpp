#include "soundfile/PackagedImpulseFile.h"

#include <windows.h>

bool UniqueTempFile::Create(const std::string& folder) {
    Remove();
    if (folder.empty()) {
        return false;
    }
    // Names are tried from a start of this process's own until one is new:
    // CREATE_NEW claims it atomically, so no other object or process shares
    // it, and the file is held from the moment it exists. The holding handle
    // asks for nothing but deletion, so any open that shares deletion
    // (ByteFile's) may read and write the file meanwhile.
    const UINT start = (GetTickCount() ^ (GetCurrentProcessId() << 4) ^ GetCurrentThreadId()) & 0xFFFF;
    for (UINT step = 0; step < 0xFFFF; ++step) {
        const UINT unique = (start + step) % 0xFFFF + 1;
        char path[MAX_PATH];
        if (GetTempFileNameA(folder.c_str(), "~WV", unique, path) == 0) {
            return false;
        }
        // The path is kept first: once the file exists, nothing can fail.
        path_ = path;
        const HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            hold_ = reinterpret_cast<intptr_t>(file);
            return true;
        }
        const DWORD error = GetLastError();
        path_.clear();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // A missing or read-only folder.
            return false;
        }
    }
    return false;
}

void UniqueTempFile::Remove() {
    if (hold_ != kNoHold) {
        CloseHandle(reinterpret_cast<HANDLE>(hold_));
        hold_ = kNoHold;
    }
    path_.clear();
}

std::string UserTempFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    return std::string(folder, length);
}

std::string OwnModuleFolder() {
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
