// Reads through the real profile functions of the host's INI file.
#include "controls/CtlLibMetrics.h"
#include "tests/controls/MetricEntry.h"

#include <gtest/gtest.h>

namespace {

// Starts without the keys the tests write.
class CtlLibMetricsIni : public testing::Test {
protected:
    // A value already in the INI file would replace the default that the first check expects.
    void SetUp() override {
        for (const char* key : {"99", "100", "6001"}) {
            MetricEntry::Remove(key);
        }
    }
};

TEST_F(CtlLibMetricsIni, ReadsAndClampsTheMetricsSection) {
    EXPECT_EQ(CtlLib_ReadMetricClamped(6001, 512, 3000000, 1256), 1256);
    {
        // Each entry lasts for its block only, so the next block starts clean and the final read
        // sees the default again.
        MetricEntry entry("6001", "100");
        EXPECT_EQ(CtlLib_ReadMetricClamped(6001, 512, 3000000, 1256), 512);
    }
    {
        MetricEntry entry("6001", "5000000");
        EXPECT_EQ(CtlLib_ReadMetricClamped(6001, 512, 3000000, 1256), 3000000);
    }
    {
        MetricEntry entry("6001", "40000");
        EXPECT_EQ(CtlLib_ReadMetricClamped(6001, 512, 3000000, 1256), 40000);
    }
    EXPECT_EQ(CtlLib_ReadMetricClamped(6001, 512, 3000000, 1256), 1256);
}

TEST_F(CtlLibMetricsIni, KeysBelow100AreNeverRead) {
    MetricEntry low("99", "55");
    MetricEntry first("100", "66");
    // If key 99 were read the result would be 55, and the default 5 would be clamped to 10. The 0
    // shows that lookup, default and range are all skipped.
    EXPECT_EQ(CtlLib_ReadMetricClamped(99, 10, 1000, 5), 0);
    EXPECT_EQ(CtlLib_ReadMetricClamped(100, 10, 1000, 5), 66);
}

}  // namespace
