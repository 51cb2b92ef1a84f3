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
    ~ConvoFilterStopRace() override { filter->Release(); }

    ConvoFilter* filter = NewConvoFilter();
};

TEST_F(ConvoFilterStopRace, RendererAsksUpstreamAtEndOfStreamWhileStopWaits) {
    StopRace race(filter, AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    race.EndOfStreamRuns(kRuns);
}

TEST_F(ConvoFilterStopRace, RendererSendsQualityUpstreamFromReceiveWhileStopWaits) {
    StopRace race(filter, AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32));
    race.QualityRuns(kRuns);
}

}  // namespace
