// Where the file name starts in a path.
#pragma once

// The position just after the last ':' or '\' of path; path itself when it
// has neither.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
