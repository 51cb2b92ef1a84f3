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

// Samples of odd lengths, as the drain and a partly filled buffer give
// them: each one starts where the one before stopped, and every time is the
// whole stream's frame count so far converted once, never a sum of rounded
// durations that would drift.
TEST(OutputTimeline, OddLengthsNeitherDriftNorLeaveGaps) {
    for (uint32_t rate : {44100u, 22050u, 11025u, 48000u, 7u}) {
        SCOPED_TRACE(rate);
        OutputTimeline timeline;
        const int64_t origin = 123456789;
        const int64_t media = 77;
        timeline.Observe(&origin, &media);
        const uint32_t lengths[] = {1, 3, 441, 1001, 7, 4095, 13, 999, 2047, 1};
        uint64_t frames = 0;
        int64_t lastStop = origin;
        for (int round = 0; round < 500; ++round) {
            for (uint32_t length : lengths) {
                const OutputTimeline::Stamp stamp = timeline.Next(length, rate);
                frames += length;
                ASSERT_EQ(stamp.Start, lastStop) << "round " << round << ", " << length << " frames";
                ASSERT_EQ(stamp.Stop, origin + static_cast<int64_t>(frames * 10000000 / rate))
                    << "round " << round << ", " << length << " frames";
                ASSERT_EQ(stamp.MediaStop - stamp.MediaStart, static_cast<int64_t>(length));
                ASSERT_EQ(stamp.MediaStop, media + static_cast<int64_t>(frames));
                lastStop = stamp.Stop;
            }
        }
    }
}

}  // namespace
