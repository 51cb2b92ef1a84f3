// The module's attachment to its process: its instance handle, and what its
// windows need from the first of its objects to the last (the control
// library and the Envelope page's editor class).
#pragma once

#include <windows.h>

// Called from DllMain on process attach, or by a program that links the
// module's objects in, before it creates the first of them.
void AttachModule(HINSTANCE instance);
