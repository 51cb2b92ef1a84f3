// The plug-in's help file, "KORVENTA.HLP" beside the library.
#pragma once

#include <windows.h>

// Opens the help file's contents with owner as its owner; nothing when the
// file is missing (the viewer would put up a modal error box instead).
void ShowHelpContents(HWND owner);
