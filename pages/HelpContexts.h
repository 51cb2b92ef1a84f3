// The help file and its context ids: one table of (control id, help context
// id) pairs ending with a 0 id, for every page. Where a control appears twice
// the first pair wins.
#pragma once

#include <windows.h>

extern const DWORD kConvoHelpContexts[];

// The file name, found in the plug-in library's folder.
constexpr char kConvoHelpFile[] = "KORVENTA.HLP";
// The topic for the page itself and for controls without a context.
constexpr DWORD kConvoHelpPageContext = 1;
