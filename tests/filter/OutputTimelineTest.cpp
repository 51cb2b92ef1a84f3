#include "filter/OutputTimeline.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputTimeline, SamplesFollowEachOtherFromTheFirstTimedInput) {
    OutputTimeline timeline;
    const int64_t first = 5000000;
    const int64_t later = 99999999;
    const int64_t media = 1000;
    timeline.Observe(&first, &media);
    timeline.Observe(&later, nullptr);  // only the first input sets the origin
    // At 44100 Hz, 441 frames are 100000 units; 1441 frames are 326757.37
    // units and 45100 frames 10226757.37, both rounded down.
    struct Case {
        uint32_t frames;
        int64_t start;
        int64_t stop;
    };
    const Case cases[] = {{441, 5000000, 5100000}, {1000, 5100000, 5326757}, {43659, 5326757, 15226757}};
    int64_t mediaStart = media;
    for (const Case& c : cases) {
        const OutputTimeline::Stamp stamp = timeline.Next(c.frames, 44100);
        EXPECT_TRUE(stamp.Timed);
        EXPECT_EQ(stamp.Start, c.start);
        EXPECT_EQ(stamp.Stop, c.stop);
        EXPECT_TRUE(stamp.MediaTimed);
        EXPECT_EQ(stamp.MediaStart, mediaStart);
        EXPECT_EQ(stamp.MediaStop, mediaStart + c.frames);
        mediaStart += c.frames;
    }
}

TEST(OutputTimeline, UntimedUntilAnInputHasTimesAndRestartedBySegments) {
    OutputTimeline timeline;
    timeline.Observe(nullptr, nullptr);
    EXPECT_FALSE(timeline.Next(100, 8000).Timed);
    const int64_t start = 0;
    timeline.Observe(&start, nullptr);
    OutputTimeline::Stamp stamp = timeline.Next(8000, 8000);
    EXPECT_EQ(stamp.Start, 0);
    EXPECT_EQ(stamp.Stop, 10000000);
    EXPECT_FALSE(stamp.MediaTimed);

    timeline.Restart();
    EXPECT_FALSE(timeline.Next(10, 8000).Timed);
    const int64_t seek = 30000000;
    timeline.Observe(&seek, nullptr);
    stamp = timeline.Next(4000, 8000);
    EXPECT_EQ(stamp.Start, 30000000);
    EXPECT_EQ(stamp.Stop, 35000000);
}

}  // namespace
