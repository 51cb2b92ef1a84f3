/*
 * Runs a source, transform and sink graph again and again and stops it from a second thread while
 * the streaming thread is inside a sink callback. The callbacks are lambdas hung on the sink; they
 * meet the control thread through atomic flags that are cleared before each Run, and a counter
 * shows how many of them really overlapped with a Stop. Each Stop passes through StopOrEnd, which
 * leaves its HRESULT in stopResult_, to be read before the next Stop overwrites it.
 */
#include "tests/baseclasses/StopRace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

// Shorter than kHoldLimitMs on purpose: if Stop waited for a held call, this limit would expire at
// 1 s, before the hold gives up at 5 s and lets Stop through.
constexpr DWORD kStopLimitMs = 1000;
// How long a held call waits for Stop before it gives up and returns.
constexpr DWORD kHoldLimitMs = 5000;
constexpr long kChunkBytes = 4096;
constexpr int kChunks = 8;

ALLOCATOR_PROPERTIES Buffers() {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = 2;
    props.cbBuffer = kChunkBytes;
    props.cbAlign = 1;
    return props;
}

// The transform marks itself stopped under its filter lock, before it waits
// for the streaming thread.
bool WaitUntilInsideStop(CBaseFilter* transform) {
    // Counts sleeps, not time: 5000 rounds of at least about 1 ms each, so the real limit may be
    // longer than five seconds.
    for (int waited = 0; waited < 5000; ++waited) {
        if (transform->IsStopped()) {
            return true;
        }
        Sleep(1);
    }
    return false;
}

bool WaitFor(const std::atomic<bool>& flag, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; ++waited) {
        if (flag) {
            return true;
        }
        Sleep(1);
    }
    // One last read, so a flag set during the final sleep still counts.
    return flag;
}

// The answers are dropped, since the test is only whether these calls return while Stop waits. The
// peer pin, the filter in PIN_INFO and the format block of the media type belong to the caller and
// are released here, or each run would leak them.
void QueryUpstream(IPin* upstream) {
    IPin* peer = nullptr;
    if (upstream->ConnectedTo(&peer) == S_OK) {
        peer->Release();
    }
    PIN_INFO info = {};
    if (upstream->QueryPinInfo(&info) == S_OK && info.pFilter) {
        info.pFilter->Release();
    }
    AM_MEDIA_TYPE type = {};
    if (upstream->ConnectionMediaType(&type) == S_OK) {
        FreeMediaType(type);
    }
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(upstream->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
        LONGLONG stop = 0;
        seeking->GetStopPosition(&stop);
        seeking->Release();
    }
}

void SendQualityUpstream(IPin* upstream, IBaseFilter* self) {
    IQualityControl* quality = nullptr;
    if (SUCCEEDED(upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&quality)))) {
        // A proportion of 500 out of 1000 asks for half the rate, and 200000 units of 100 ns
        // report the sample as 20 ms late.
        const Quality late = {Famine, 500, 200000, 0};
        quality->Notify(self, late);
        quality->Release();
    }
}

}  // namespace

StopRace::StopRace(CTransformFilter* transform, const CMediaType& type)
    : transform_(transform),
      source_(TestSource::Create(type, Buffers())),
      sink_(TestSink::Create([](const AM_MEDIA_TYPE&) { return true; })) {
    source_->SetStream(std::vector<BYTE>(kChunks * kChunkBytes, 0x11), kChunkBytes);
    // The chain stops at the first failure, so the filters are in the graph before their pins are
    // connected. A failure only leaves ready_ false; the runs assert it.
    ready_ = graph_.Ready() && graph_.Add(source_, L"Source") == S_OK && graph_.Add(transform, L"Transform") == S_OK &&
             graph_.Add(sink_, L"Sink") == S_OK &&
             graph_.ConnectDirect(source_->Output(), transform->GetPin(0)) == S_OK &&
             graph_.ConnectDirect(transform->GetPin(1), sink_->Input()) == S_OK;
}

StopRace::~StopRace() {
    // Stop comes first, because the sink's callbacks use this object from the streaming thread.
    graph_.Stop();
    sink_->Release();
    source_->Release();
}

TestSink::StreamingCall StopRace::CallInsideStop(bool sendQuality) {
    return [this, sendQuality](IPin* upstream) {
        // exchange returns the old value, so only the first call of a run goes on; later samples
        // pass straight through.
        if (calledThisRun_.exchange(true)) {
            return;
        }
        if (WaitUntilInsideStop(transform_)) {
            ++callsInsideStop_;
        }
        if (sendQuality) {
            SendQualityUpstream(upstream, sink_);
        }
        QueryUpstream(upstream);
    };
}

TestSink::StreamingCall StopRace::HoldUntilTransformStopped() {
    return [this](IPin*) {
        if (calledThisRun_.exchange(true)) {
            return;
        }
        // Set before the wait: HeldRuns calls the transform's Stop only once it has seen this
        // flag.
        holding_ = true;
        if (WaitFor(transformStopped_, kHoldLimitMs)) {
            ++callsInsideStop_;
        }
    };
}

// Stop on a thread of its own, as a host's control thread.
bool StopRace::StopsInTime(const std::function<HRESULT()>& stop) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // stop is captured by value, because after a timeout the detached thread outlives the caller's
    // reference.
    std::thread stopper([this, done, stop] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Stored before the event is set, so the waiting thread reads a finished result.
        stopResult_ = stop();
        CoUninitialize();
        SetEvent(done);
    });
    const bool returned = WaitForSingleObject(done, kStopLimitMs) == WAIT_OBJECT_0;
    if (!returned) {
        // The event stays open here, as the detached thread may still signal it.
        stopper.detach();
        return false;
    }
    stopper.join();
    CloseHandle(done);
    return true;
}

// A deadlocked Stop cannot be undone: the failure is reported and the
// program ends, so the suite goes on instead of hanging.
void StopRace::StopOrEnd(const std::function<HRESULT()>& stop, const char* what, int run) {
    if (!StopsInTime(stop)) {
        ADD_FAILURE() << what << " did not return within " << kStopLimitMs << " ms in run " << run;
        // TerminateProcess does not flush stdio buffers, so the failure message would be lost
        // without this.
        std::fflush(stdout);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 1);
    }
}

void StopRace::EndOfStreamRuns(int runs) {
    sink_->DuringEndOfStream(CallInsideStop(false));
    Runs(runs, true);
}

void StopRace::QualityRuns(int runs) {
    sink_->DuringReceive(CallInsideStop(true));
    Runs(runs, false);
}

void StopRace::Runs(int runs, bool atEndOfStream) {
    ASSERT_TRUE(ready_);
    callsInsideStop_ = 0;
    for (int run = 1; run <= runs; ++run) {
        calledThisRun_ = false;
        ASSERT_TRUE(SUCCEEDED(graph_.Run())) << run;
        if (atEndOfStream) {
            // A host commonly stops as soon as the completion arrives.
            ASSERT_EQ(graph_.WaitForCompletion(5000), EC_COMPLETE) << run;
        } else {
            ASSERT_GE(sink_->WaitForSamples(1, 5000), 1u) << run;
        }
        StopOrEnd([this] { return graph_.Stop(); }, "Stop", run);
        ASSERT_EQ(stopResult_, S_OK) << run;
    }
    EXPECT_EQ(callsInsideStop_, runs) << "every run called upstream while Stop waited";
}

void StopRace::HeldRuns(int runs, Held held) {
    ASSERT_TRUE(ready_);
    const TestSink::StreamingCall hold = HoldUntilTransformStopped();
    // All four hooks are set, three of them to null, so that no hook of an earlier call can use up
    // calledThisRun_.
    sink_->DuringEndOfStream(held == Held::EndOfStream ? hold : nullptr);
    sink_->DuringReceive(held == Held::Receive ? hold : nullptr);
    sink_->DuringBeginFlush(held == Held::BeginFlush ? hold : nullptr);
    sink_->DuringEndFlush(held == Held::EndFlush ? hold : nullptr);
    IPin* input = transform_->GetPin(0);
    callsInsideStop_ = 0;
    for (int run = 1; run <= runs; ++run) {
        calledThisRun_ = false;
        holding_ = false;
        transformStopped_ = false;
        ASSERT_TRUE(SUCCEEDED(graph_.Run())) << run;
        // A held first sample keeps the stream from reaching its end, so there is no completion to
        // wait for in that case.
        if (held != Held::Receive) {
            ASSERT_EQ(graph_.WaitForCompletion(5000), EC_COMPLETE) << run;
        }
        std::thread flusher;
        if (held == Held::BeginFlush || held == Held::EndFlush) {
            // A seek, as upstream passes it on: a flush through the
            // transform.
            flusher = std::thread([input] {
                input->BeginFlush();
                input->EndFlush();
            });
        }
        const bool holding = WaitFor(holding_, kHoldLimitMs);
        if (holding) {
            StopOrEnd([this] { return transform_->Stop(); }, "The transform's Stop, while downstream held its call,",
                      run);
        }
        // Kept aside, because the graph's Stop below overwrites stopResult_.
        const HRESULT transformStop = stopResult_;
        // Set even when nothing was held, so that a late callback is let go and the join below can
        // finish.
        transformStopped_ = true;
        if (flusher.joinable()) {
            flusher.join();
        }
        StopOrEnd([this] { return graph_.Stop(); }, "The graph's Stop", run);
        // Checked only after the join: a failed ASSERT returns at once, and destroying a joinable
        // std::thread ends the program.
        ASSERT_TRUE(holding) << "the sink was never called in run " << run;
        ASSERT_EQ(transformStop, S_OK) << run;
        ASSERT_EQ(stopResult_, S_OK) << run;
    }
    EXPECT_EQ(callsInsideStop_, runs) << "every held call saw Stop return";
}
