// Stop against a streaming thread that calls back upstream, for any transform
// on the base layer: a test source feeds it and a test sink renders it in
// Wine's graph manager. On the streaming thread the sink waits until the
// transform is inside Stop (marked stopped, waiting for the sample or end of
// stream in progress) and then does what renderers do from there: asks the
// transform's output pin for its peer, its pin information and media type,
// the stop position through the seeking pass-through, or sends a quality
// message upstream. None of these may wait for a lock Stop holds.
#pragma once

#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/GraphTestFilters.h"

#include <atomic>

class StopRace {
public:
    // transform: referenced by the caller, released by the caller after this.
    StopRace(CTransformFilter* transform, const CMediaType& type);
    ~StopRace();
    StopRace(const StopRace&) = delete;
    StopRace& operator=(const StopRace&) = delete;

    // The chain is in the graph and connected.
    bool Ready() const { return m_ready; }
    // Each run: Run, wait for EC_COMPLETE (the sink, at end of stream, waits
    // for Stop and asks upstream), then Stop as a host does at once. Reports
    // a gtest failure on the first run that goes wrong; a Stop that does not
    // return within a second ends the program, as it cannot be undone.
    void EndOfStreamRuns(int runs);
    // The same with the sink's first sample of each run: it waits for Stop,
    // sends a quality message upstream and asks upstream as above.
    void QualityRuns(int runs);

private:
    void Runs(int runs, bool atEndOfStream);
    TestSink::StreamingCall CallInsideStop(bool sendQuality);
    bool StopsInTime();

    GraphHarness m_graph;
    CTransformFilter* m_transform;
    TestSource* m_source;
    TestSink* m_sink;
    bool m_ready = false;
    std::atomic<bool> m_calledThisRun{false};
    std::atomic<int> m_callsInsideStop{0};
    HRESULT m_stopResult = E_FAIL;
};
