// One key of "Metrics" in the host's INI file, "coral32.ini", removed again at
// the end. Windows only: it writes through the real profile functions.
#pragma once

#include <windows.h>

class MetricEntry {
public:
    MetricEntry(const char* key, const char* value) : key_(key) {
        WritePrivateProfileStringA("Metrics", key_, value, "coral32.ini");
    }
    ~MetricEntry() { Remove(key_); }
    MetricEntry(const MetricEntry&) = delete;
    MetricEntry& operator=(const MetricEntry&) = delete;

    // Removes the key, whoever wrote it: a test that relies on its absence
    // starts with this, in case a killed run left it behind.
    static void Remove(const char* key) { WritePrivateProfileStringA("Metrics", key, nullptr, "coral32.ini"); }

private:
    const char* key_;
};
