/*
 * Looks a metric up in the INI file under its decimal key name and leaves parsing, the default and
 * clamping to the portable core.
 */
#include "controls/CtlLibMetrics.h"

#include <windows.h>

#include <cstdio>

int32_t CtlLib_ReadMetricClamped(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue) {
    if (key < 100) {
        return 0;
    }
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(key));
    char text[kCtlLibMetricTextMax + 1] = "";
    GetPrivateProfileStringA("Metrics", name, "", text, sizeof text, "coral32.ini");
    return CtlLib_MetricFromText(key, minimum, maximum, defaultValue, text);
}
