/*
 * Reads an item in two messages, its length and then its text; the selected item is looked up by
 * index the same way.
 */
#include "choosers/ComboText.h"

#include <cstring>

std::string ComboItemText(HWND combo, int index) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    // The reported length can exceed the text's, so the terminator decides.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string SelectedComboText(HWND combo) {
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? std::string() : ComboItemText(combo, static_cast<int>(selected));
}
