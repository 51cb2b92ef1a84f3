// A test's own "CORAL32.INI": whatever the prefix held is moved aside for the
// test's run and put back afterwards; what the test wrote is removed. Windows
// only; tests using it take the coral32_ini lock.
#pragma once

#include <windows.h>

#include <string>

#include "choosers/SettingsStore.h"

class FreshIni {
public:
    FreshIni() {
        char folder[MAX_PATH];
        GetWindowsDirectoryA(folder, sizeof folder);
        path_ = std::string(folder) + "\\" + kSettingsIniFile;
        aside_ = path_ + "." + std::to_string(GetCurrentProcessId()) + ".aside";
        Flush();
        moved_ = MoveFileExA(path_.c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
    ~FreshIni() {
        Flush();
        DeleteFileA(path_.c_str());
        if (moved_) {
            MoveFileExA(aside_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
    FreshIni(const FreshIni&) = delete;
    FreshIni& operator=(const FreshIni&) = delete;

    static std::string Read(const char* section, const char* key) {
        char text[1024] = "";
        GetPrivateProfileStringA(section, key, "\x01", text, sizeof text, kSettingsIniFile);
        return text;
    }
    static void Write(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, kSettingsIniFile);
    }
    // A key that is absent reads as this.
    static constexpr const char* kAbsent = "\x01";

private:
    // The profile functions may cache the file: write it out before it moves.
    static void Flush() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, kSettingsIniFile); }

    std::string path_;
    std::string aside_;
    bool moved_ = false;
};
