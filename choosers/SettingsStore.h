// The plug-in's settings in the host's INI file "CORAL32.INI": remembered
// folders and file types of the file dialogs, and the MRU lists shown in
// combo boxes. Every call reads or writes the file; nothing is cached.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr const char* kSettingsIniFile = "CORAL32.INI";
constexpr const char* kSettingsSection = "Halvora";
constexpr const char* kFilterIndexSection = "Directories";
constexpr const char* kFolderMruSection = "MRU Folders";
constexpr const char* kImpulseMruSection = "HV MRU List";
constexpr const char* kTestFileMruSection = "HV MRU Test File";

enum class MruKind { Folder, File };

// The folder stored under key in "Halvora", or the module's folder when there
// is none; cut to capacity - 1 characters and without a trailing backslash.
void GetLastDir(const char* key, char* buffer, uint32_t capacity);

// Stores the folder of a file chosen at path (fileOffset as the dialog reports
// it) under key in "Halvora".
void SetLastDir(const char* key, const char* path, uint32_t fileOffset, bool explorer);

// The file-type index stored under key + "Flt" in "Directories"; 0 when absent.
int GetFilterIndex(const char* key);
void SetFilterIndex(const char* key, int index);

// Fills the combo box with the section's list, most recent first.
void LoadMruList(const char* section, HWND combo);

// Records path as the list's most recent entry when it exists and is a folder
// (Folder) or a file (File); the combo box must hold the section's list. The
// combo box is reloaded, and for files the path selected.
void AddToMruList(HWND combo, const char* section, const char* path, MruKind kind);
