// Stop against a streaming thread that calls back upstream. The renderer, on
// the streaming thread, waits until the transform is inside Stop (marked
// stopped, waiting for the sample or end of stream in progress) and then does
// what renderers do from there: asks the transform's output pin for its peer,
// its pin information and media type, the stop position through the seeking
// pass-through, or sends a quality message upstream. None of these may wait
// for a lock Stop holds: Stop returns at once, run after run.
#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/GraphTestFilters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kRuns = 100;
constexpr DWORD kStopLimitMs = 1000;
constexpr long kChunkBytes = 4096;

ALLOCATOR_PROPERTIES Buffers() {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = 2;
    props.cbBuffer = kChunkBytes;
    props.cbAlign = 1;
    return props;
}

// A deadlocked Stop cannot be undone: the failure is reported and the
// program ends, so the suite goes on instead of hanging.
void EndHung(int run) {
    ADD_FAILURE() << "Stop did not return within " << kStopLimitMs << " ms in run " << run;
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
}

// The transform marks itself stopped under its filter lock, before it waits
// for the streaming thread.
bool WaitUntilInsideStop(PassThrough* transform) {
    for (int waited = 0; waited < 5000; ++waited) {
        if (transform->IsStopped()) {
            return true;
        }
        Sleep(1);
    }
    return false;
}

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
        const Quality late = {Famine, 500, 200000, 0};
        quality->Notify(self, late);
        quality->Release();
    }
}

class StopRace : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(graph.Ready());
        source->SetStream(std::vector<BYTE>(8 * kChunkBytes, 0x11), kChunkBytes);
        ASSERT_EQ(graph.Add(source, L"Source"), S_OK);
        ASSERT_EQ(graph.Add(transform, L"Pass"), S_OK);
        ASSERT_EQ(graph.Add(sink, L"Sink"), S_OK);
        ASSERT_EQ(graph.ConnectDirect(source->Output(), transform->GetPin(0)), S_OK);
        ASSERT_EQ(graph.ConnectDirect(transform->GetPin(1), sink->Input()), S_OK);
    }
    void TearDown() override {
        graph.Stop();
        sink->Release();
        transform->Release();
        source->Release();
    }

    // The streaming thread's call: once per run, inside Stop.
    TestSink::StreamingCall CallInsideStop(std::function<void(IPin*)> call) {
        return [this, call](IPin* upstream) {
            if (calledThisRun.exchange(true)) {
                return;
            }
            if (WaitUntilInsideStop(transform)) {
                ++callsInsideStop;
            }
            call(upstream);
        };
    }

    // Stop on a thread of its own, as a host's control thread.
    bool StopsInTime() {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread stopper([this, done] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            stopResult = graph.Stop();
            CoUninitialize();
            SetEvent(done);
        });
        const bool returned = WaitForSingleObject(done, kStopLimitMs) == WAIT_OBJECT_0;
        if (returned) {
            stopper.join();
            CloseHandle(done);
        } else {
            stopper.detach();
        }
        return returned;
    }

    GraphHarness graph;
    TestSource* source = TestSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16), Buffers());
    PassThrough* transform = PassThrough::Create();
    TestSink* sink = TestSink::Create([](const AM_MEDIA_TYPE&) { return true; });
    std::atomic<bool> calledThisRun{false};
    std::atomic<int> callsInsideStop{0};
    HRESULT stopResult = E_FAIL;
};

TEST_F(StopRace, RendererAsksUpstreamAtEndOfStreamWhileStopWaits) {
    sink->DuringEndOfStream(CallInsideStop(QueryUpstream));
    for (int run = 1; run <= kRuns; ++run) {
        calledThisRun = false;
        ASSERT_TRUE(SUCCEEDED(graph.Run())) << run;
        // A host commonly stops as soon as the completion arrives.
        ASSERT_EQ(graph.WaitForCompletion(5000), EC_COMPLETE) << run;
        if (!StopsInTime()) {
            EndHung(run);
        }
        ASSERT_EQ(stopResult, S_OK) << run;
        ASSERT_EQ(transform->stops, run);
    }
    EXPECT_EQ(callsInsideStop, kRuns);
}

TEST_F(StopRace, RendererSendsQualityUpstreamFromReceiveWhileStopWaits) {
    IBaseFilter* self = sink;
    sink->DuringReceive(CallInsideStop([self](IPin* upstream) {
        SendQualityUpstream(upstream, self);
        QueryUpstream(upstream);
    }));
    for (int run = 1; run <= kRuns; ++run) {
        calledThisRun = false;
        ASSERT_TRUE(SUCCEEDED(graph.Run())) << run;
        ASSERT_GE(sink->WaitForSamples(1, 5000), 1u) << run;
        if (!StopsInTime()) {
            EndHung(run);
        }
        ASSERT_EQ(stopResult, S_OK) << run;
        ASSERT_EQ(transform->stops, run);
    }
    EXPECT_EQ(callsInsideStop, kRuns);
}

}  // namespace
