// A parameter record that arrives from outside (a stored preset) brought
// into the ranges the setters keep, so that nothing read from a file can
// drive the engine where no control could.
#pragma once

#include "params/ConvoParams.h"

// Clamps every integer field and all sixteen envelope points to their
// ranges; a value already in range is left as it is, so a record the setters
// could have made comes back byte for byte.
void ClampLoadedParams(ConvoParams& record);
