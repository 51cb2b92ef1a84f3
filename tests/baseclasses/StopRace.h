// Stop against a streaming thread that calls back upstream, for any transform
// on the base layer: a test source feeds it and a test sink renders it in
// Wine's graph manager. On the streaming thread the sink waits until the
// transform is inside Stop (marked stopped, waiting for the sample or end of
// stream in progress) and then does what renderers do from there: asks the
// transform's output pin for its peer, its pin information and media type,
// the stop position through the seeking pass-through, or sends a quality
// message upstream. None of these may wait for a lock Stop holds.
//
// In the held runs the sink holds a call the transform makes downstream (its
// end of stream, its first sample of the run, or a flush passed on) until the
// transform's own Stop, called on another thread as a host's control call,
// has returned: Stop waits for the transform's own work only, never for a
// call downstream.
#pragma once

#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/GraphTestFilters.h"

#include <atomic>
#include <functional>

class StopRace {
public:
    // transform: referenced by the caller, released by the caller after this.
    StopRace(CTransformFilter* transform, const CMediaType& type);
    ~StopRace();
    StopRace(const StopRace&) = delete;
    StopRace& operator=(const StopRace&) = delete;

    // The chain is in the graph and connected.
    bool Ready() const { return ready_; }
    // Each run: Run, wait for EC_COMPLETE (the sink, at end of stream, waits
    // for Stop and asks upstream), then Stop as a host does at once. Reports
    // a gtest failure on the first run that goes wrong; a Stop that does not
    // return within a second ends the program, as it cannot be undone.
    void EndOfStreamRuns(int runs);
    // The same with the sink's first sample of each run: it waits for Stop,
    // sends a quality message upstream and asks upstream as above.
    void QualityRuns(int runs);

    // Where the sink holds the transform in the held runs.
    enum class Held { EndOfStream, Receive, BeginFlush, EndFlush };
    void HeldRuns(int runs, Held held);

private:
    void Runs(int runs, bool atEndOfStream);
    TestSink::StreamingCall CallInsideStop(bool sendQuality);
    TestSink::StreamingCall HoldUntilTransformStopped();
    // Calls `stop` on a thread of its own: true when it returns in time.
    bool StopsInTime(const std::function<HRESULT()>& stop);
    // The same, ending the program when it does not.
    void StopOrEnd(const std::function<HRESULT()>& stop, const char* what, int run);

    GraphHarness graph_;
    CTransformFilter* transform_;
    TestSource* source_;
    TestSink* sink_;
    bool ready_ = false;
    std::atomic<bool> calledThisRun_{false};
    std::atomic<int> callsInsideStop_{0};
    std::atomic<bool> holding_{false};
    std::atomic<bool> transformStopped_{false};
    HRESULT stopResult_ = E_FAIL;
};
