// Number text with the locale's punctuation, and the directory part of a
// file-dialog result.
#pragma once

#include <cstddef>
#include <cstdint>

// The locale's number punctuation (WIN.INI "intl"), read at library start-up.
struct CtlPunctuation {
    char decimal = '.';
    char thousands = ',';
    char list = ',';
};
const CtlPunctuation& CtlText_Punctuation();
void CtlText_SetPunctuation(const CtlPunctuation& punctuation);

// Rewrites a number text in place with thousands separators; returns the new
// length. The buffer has room for one separator per three integer digits.
size_t CtlText_GroupThousands(char* buffer, const CtlPunctuation& punctuation);
inline size_t CtlText_GroupThousands(char* buffer) { return CtlText_GroupThousands(buffer, CtlText_Punctuation()); }

// Reads a signed integer, thousands separators allowed, an overlong one held
// at +-2147483647; stores it and returns the character where reading stopped
// (0 when the whole text was read).
char CtlText_ParseInt(const char* text, int32_t* value, const CtlPunctuation& punctuation);
inline char CtlText_ParseInt(const char* text, int32_t* value) {
    return CtlText_ParseInt(text, value, CtlText_Punctuation());
}

// The directory of an explorer-style dialog result whose file name starts at
// `fileOffset`, without the final separator.
void CtlText_SplitDialogDirectory(const char* buffer, int fileOffset, char* destination, size_t size);

// `path` up to and including its last backslash; its length, or 0 (and an
// empty destination) when there is none after the first character or it
// does not fit.
size_t CtlText_DirectoryOf(const char* path, char* destination, size_t size);
