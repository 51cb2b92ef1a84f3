#include "platform/PlatformTypes.h"

#include <gtest/gtest.h>

#include <cstddef>

// The shared types must have the platform's layout on both sides: presets and
// files store WAVEFORMATEX and GUID bytes directly.
TEST(PlatformTypes, LayoutsMatchThePlatform) {
    EXPECT_EQ(sizeof(WAVEFORMATEX), 18u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, nSamplesPerSec), 4u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, nBlockAlign), 12u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, cbSize), 16u);
    EXPECT_EQ(sizeof(GUID), 16u);
}

TEST(PlatformTypes, ResultCodes) {
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_OUTOFMEMORY));
    EXPECT_EQ(static_cast<uint32_t>(VFW_E_NOT_CONNECTED), 0x80040209u);
    EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
}
