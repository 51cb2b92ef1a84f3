// The envelope editor control's window procedure and the registration of
// its window classes.
#pragma once

#include <windows.h>

#include "controls/EnvelopeMessages.h"

LRESULT CALLBACK EnvelopeEditor_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the procedure under `className` with the library's attributes
// for the editor: double clicks, redraw on resize, the window background and
// one pointer of window extra data. False when the class cannot be
// registered (also when it exists already).
bool EnvelopeEditor_RegisterClass(HINSTANCE instance, const char* className);
void EnvelopeEditor_UnregisterClass(HINSTANCE instance, const char* className);
