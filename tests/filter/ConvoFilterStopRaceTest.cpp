// Halvora's own streaming path against a renderer that calls upstream from
// the streaming thread while Stop waits (see StopRace.h): the drain and end
// of stream, and a quality message from inside Receive.
#include "tests/baseclasses/StopRace.h"
#include "tests/filter/ConvoFilterGraphSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRuns = 100;

class ConvoFilterStopRace : public testing::Test {
protected:
    ~ConvoFilterStopRace() override { filter_->Release(); }

    ConvoFilter* filter_ = NewConvoFilter();
};

TEST_F(ConvoFilterStopRace, RendererAsksUpstreamAtEndOfStreamWhileStopWaits) {
    StopRace race(filter_, AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    race.EndOfStreamRuns(kRuns);
}

TEST_F(ConvoFilterStopRace, RendererSendsQualityUpstreamFromReceiveWhileStopWaits) {
    StopRace race(filter_, AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32));
    race.QualityRuns(kRuns);
}

}  // namespace

namespace {

struct HeldCase {
    StopRace::Held held;
    WORD tag;
    WORD bits;
};

class ConvoFilterHeldStop : public testing::TestWithParam<HeldCase> {
protected:
    ~ConvoFilterHeldStop() override { filter_->Release(); }

    ConvoFilter* filter_ = NewConvoFilter();
};

// Halvora's own Receive loop, its drain and end of stream, and its end of
// flush, which resets the engine before passing the flush on.
TEST_P(ConvoFilterHeldStop, StopReturnsWhileDownstreamHoldsTheCall) {
    StopRace race(filter_, AudioMediaType(GetParam().tag, 2, 48000, GetParam().bits));
    race.HeldRuns(kRuns, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(EveryCallDownstream, ConvoFilterHeldStop,
                         testing::Values(HeldCase{StopRace::Held::EndOfStream, WAVE_FORMAT_PCM, 16},
                                         HeldCase{StopRace::Held::Receive, WAVE_FORMAT_PCM, 16},
                                         HeldCase{StopRace::Held::Receive, WAVE_FORMAT_IEEE_FLOAT, 32},
                                         HeldCase{StopRace::Held::EndFlush, WAVE_FORMAT_PCM, 16}));

}  // namespace
