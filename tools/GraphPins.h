// Pins of a filter in the tools' graphs.
#pragma once

#include <windows.h>
#include <strmif.h>

// The filter's first pin of the given direction, with a reference.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);
