// The render tools' --latency option: the engine's latency mode by name.
#pragma once

#include <cstdint>
#include <string>

// "block", "low" or "zero" (any case) into 0, 1 or 2; false with a one-line
// reason otherwise.
bool ParseLatencyOption(const std::string& text, int32_t* mode, std::string* message);
