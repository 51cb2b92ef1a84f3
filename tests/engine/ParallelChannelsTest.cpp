#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Impulses long enough for the transforms to be split between the threads;
// quality 5, wet only at 0 dB.
class ParallelChannels : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::thread::hardware_concurrency() < 2) {
            GTEST_SKIP() << "one core: the engine runs on one thread";
        }
    }
    void Start(const Channel& left, const Channel& right) {
        engine_.SetImpulseFile(WriteImpulse(scratch_.Path("h.wav"), left, right, 8000).c_str());
        engine_.SetQuality(5);
        engine_.SetDryLevel(-800);
        engine_.SetWetLevel(0);
        const WAVEFORMATEX f = StreamFormat(2, 8000);
        ASSERT_EQ(engine_.StartEngine(&f, &f), S_OK);
        ASSERT_TRUE(engine_.ChannelsInParallel());
    }

    ScratchFolder scratch_;
    TestEngine engine_;
};

// The same signal on both channels through a mono impulse: the worker's
// channel comes out bit for bit like the streaming thread's.
TEST_F(ParallelChannels, BothThreadsGiveTheSameBits) {
    Start(RandomImpulse(3000, 7), {});
    std::vector<float> in;
    for (float v : RandomSignal(40000, 8)) {
        in.insert(in.end(), {v, v});
    }
    const std::vector<float> frames = Stream(engine_, in, 2);
    const std::vector<double> out[2] = {ChannelOf(frames, 2, 0), ChannelOf(frames, 2, 1)};
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(double)), 0);
}

// Each channel is its own input through its own impulse channel.
TEST_F(ParallelChannels, EachChannelIsItsConvolution) {
    const Channel h[2] = {RandomImpulse(3000, 7), RandomImpulse(3000, 9)};
    Start(h[0], h[1]);
    const std::vector<float> in = RandomSignal(2 * 30000, 10);
    const std::vector<float> out = Stream(engine_, in, 2);
    const double scale = 1.0 / std::max(Norm(h[0]), Norm(h[1]));
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_LT(RelativeErrorDb(ChannelOf(out, 2, c), Convolve(ChannelOf(in, 2, c), h[c], scale)), -110.0) << c;
    }
    engine_.StopEngine();
    EXPECT_FALSE(engine_.ChannelsInParallel());
}

TEST(ParallelChannelsMono, MonoStreamsStayOnOneThread) {
    ScratchFolder scratch;
    TestEngine engine;
    engine.SetImpulseFile(WriteImpulse(scratch.Path("h.wav"), RandomImpulse(3000, 7), {}, 8000).c_str());
    const WAVEFORMATEX f = StreamFormat(1, 8000);
    ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);
    EXPECT_FALSE(engine.ChannelsInParallel());
}

}  // namespace
