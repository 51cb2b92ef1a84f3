// What the Envelope and Summary pages show about an impulse: its format and
// length, the author, copyright and comments of its summary, and its picture
// (or the product's own picture when it has none).
#pragma once

#include <windows.h>

// Fills the attributes, author, copyright and comments texts and the
// picture control of `page` from the file that describes the impulse at
// `impulsePath`.
void ShowImpulseSummary(HWND page, const char* impulsePath);
