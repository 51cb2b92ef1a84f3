// Stop against a renderer that calls upstream from the streaming thread while
// Stop waits (see StopRace.h), on the layer's own pass-through transform.
#include "tests/baseclasses/StopRace.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRuns = 100;

class PassThroughStopRace : public testing::Test {
protected:
    ~PassThroughStopRace() override { transform_->Release(); }

    PassThrough* transform_ = PassThrough::Create();
};

TEST_F(PassThroughStopRace, RendererAsksUpstreamAtEndOfStreamWhileStopWaits) {
    StopRace race(transform_, AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    race.EndOfStreamRuns(kRuns);
    EXPECT_EQ(transform_->stops, kRuns) << "streaming stopped in every run";
}

TEST_F(PassThroughStopRace, RendererSendsQualityUpstreamFromReceiveWhileStopWaits) {
    StopRace race(transform_, AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    race.QualityRuns(kRuns);
    EXPECT_EQ(transform_->stops, kRuns) << "streaming stopped in every run";
}

}  // namespace

namespace {

class PassThroughHeldStop : public testing::TestWithParam<StopRace::Held> {
protected:
    ~PassThroughHeldStop() override { transform_->Release(); }

    PassThrough* transform_ = PassThrough::Create();
};

TEST_P(PassThroughHeldStop, StopReturnsWhileDownstreamHoldsTheCall) {
    StopRace race(transform_, AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    race.HeldRuns(kRuns, GetParam());
    // The graph's Stop pauses the stopped transform on its way to stopping.
    EXPECT_GE(transform_->stops, kRuns) << "streaming stopped in every run";
    EXPECT_EQ(transform_->stops, transform_->starts) << "as often as it started";
}

INSTANTIATE_TEST_SUITE_P(EveryCallDownstream, PassThroughHeldStop,
                         testing::Values(StopRace::Held::EndOfStream, StopRace::Held::Receive,
                                         StopRace::Held::BeginFlush, StopRace::Held::EndFlush));

}  // namespace
