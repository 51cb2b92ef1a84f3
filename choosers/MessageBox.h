// Messages from the module's string table under the product's title.
#pragma once

#include <windows.h>

// Shows string `id` (0 stands for the success message) in a message box owned
// by owner, with the buttons and icon that the id calls for, and `details`,
// when given, as a paragraph after it; returns the button pressed (IDYES,
// IDNO, IDCANCEL or IDOK).
int ShowMessage(HWND owner, UINT id, const char* details = nullptr);

// The message box style of string id: the spike questions ask Yes/No/Cancel
// with No as default, the success message is a plain OK, every other text
// an information.
UINT MessageStyle(UINT id);
