/*
 * Cuts the folder to remember out of a chosen path, and fits a remembered folder into a dialog's
 * buffer.
 */
#include "choosers/LastDir.h"

#include <algorithm>
#include <cstring>

bool LastDirFromChoice(const char* path, uint32_t fileOffset, bool explorer, std::string* value) {
    const size_t length = std::strlen(path);
    if (explorer) {
        size_t keep = fileOffset > 0 ? fileOffset - 1 : 0;
        // The path's own length is a bound too, so assign cannot read past the terminator. For
        // D:\ir\hall.wav with offset 6, five characters stay: D:\ir.
        keep = std::min<size_t>({keep, length, kLastDirMaxChars + 1});
        value->assign(path, keep);
        return true;
    }
    const char* last = std::strrchr(path, '\\');
    if (last == nullptr || last == path) {
        return false;
    }
    value->assign(path, static_cast<size_t>(last - path) + 1);
    return true;
}

void LastDirForDialog(const char* folder, char* buffer, uint32_t capacity) {
    if (capacity == 0) {
        return;
    }
    size_t length = std::min<size_t>(std::strlen(folder), capacity - 1);
    std::memcpy(buffer, folder, length);
    if (length > 0 && buffer[length - 1] == '\\') {
        --length;
    }
    buffer[length] = '\0';
}
