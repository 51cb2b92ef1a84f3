// One key of "Metrics" in the host's INI file, "coral32.ini", removed again at
// the end. Windows only: it writes through the real profile functions.
#pragma once

#include <windows.h>

class MetricEntry {
public:
    MetricEntry(const char* key, const char* value) : key_(key) {
        WritePrivateProfileStringA("Metrics", key_, value, "coral32.ini");
    }
    ~MetricEntry() { WritePrivateProfileStringA("Metrics", key_, nullptr, "coral32.ini"); }
    MetricEntry(const MetricEntry&) = delete;
    MetricEntry& operator=(const MetricEntry&) = delete;

private:
    const char* key_;
};
