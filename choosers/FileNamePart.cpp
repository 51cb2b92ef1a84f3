/*
 * Scans the path once, moving the result past each separator met, so the last one wins.
 */
#include "choosers/FileNamePart.h"

const char* FileNamePart(const char* path) {
    const char* part = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == ':' || *c == '\\') {
            part = c + 1;
        }
    }
    return part;
}

char* FileNamePart(char* path) { return path + (FileNamePart(static_cast<const char*>(path)) - path); }
