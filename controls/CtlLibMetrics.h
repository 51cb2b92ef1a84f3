// Numeric settings of section "Metrics" in the host's INI file "coral32.ini".
#pragma once

#include <cstdint>

// Value of the "Metrics" key with the decimal name `key`, clamped to
// minimum..maximum; `defaultValue` (also clamped) when the key is absent or
// empty. Keys below 100 are never looked up and yield 0 unclamped.
int32_t CtlLib_ReadMetricClamped(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue);

// The portable core: `text` is the looked-up value (at most 19 characters are
// taken), or null when the key is absent.
int32_t CtlLib_MetricFromText(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue, const char* text);

// Longest value text taken from the INI file.
constexpr int kCtlLibMetricTextMax = 19;
