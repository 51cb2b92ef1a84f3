/*
 * Takes the clock from GetTickCount, which typically advances in steps of 10 to 16 ms.
 */
#include "engine/FftClock.h"

#include <windows.h>

uint32_t FftMilliseconds() { return GetTickCount(); }
