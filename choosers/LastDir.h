// The remembered folder of a dialog, as stored under its last-directory key.
#pragma once

#include <cstdint>
#include <string>

// Longest folder text kept: a 260-character path buffer less its terminator.
constexpr uint32_t kLastDirMaxChars = 259;

// The value to store for a file chosen at path: with the explorer-style dialog
// the first (fileOffset - 1) characters (the folder without its backslash, at
// most 260); with the old-style dialog the path up to and including its last
// backslash. False when nothing is to be stored (old style: no backslash after
// the first character).
bool LastDirFromChoice(const char* path, uint32_t fileOffset, bool explorer, std::string* value);

// A stored or default folder as handed to a dialog: cut to capacity - 1
// characters, then without a trailing backslash.
void LastDirForDialog(const char* folder, char* buffer, uint32_t capacity);
