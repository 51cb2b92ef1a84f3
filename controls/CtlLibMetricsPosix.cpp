#include "controls/CtlLibMetrics.h"

// A native build has no host INI file: every key is absent.
int32_t CtlLib_ReadMetricClamped(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue) {
    return CtlLib_MetricFromText(key, minimum, maximum, defaultValue, nullptr);
}
