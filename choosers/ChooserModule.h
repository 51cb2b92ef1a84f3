// The module that holds the choosers' code and resources: korventa.dll, or
// the program they are linked into.
#pragma once

#include <windows.h>

HINSTANCE ChooserModule();
