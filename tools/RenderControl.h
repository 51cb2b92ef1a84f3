// Hands the render options to the filter's control interface.
#pragma once

#include "params/ConvoControl.h"
#include "tools/RenderOptions.h"

#include <string>

// Sets the impulse and every parameter the options give; the others keep
// their values. False with *message when the impulse path does not fit the
// record's path field.
bool ApplyRenderOptions(IConvoControl* control, const RenderOptions& options, std::string* message);
