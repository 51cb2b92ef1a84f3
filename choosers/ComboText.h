// Item texts of a combo box.
#pragma once

#include <windows.h>

#include <string>

// The text of item index; empty for an index the box does not hold.
std::string ComboItemText(HWND combo, int index);
// The text of the selected item; empty without a selection.
std::string SelectedComboText(HWND combo);
