#include "tests/baseclasses/StopRace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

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
    return flag;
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

}  // namespace

StopRace::StopRace(CTransformFilter* transform, const CMediaType& type)
    : m_transform(transform),
      m_source(TestSource::Create(type, Buffers())),
      m_sink(TestSink::Create([](const AM_MEDIA_TYPE&) { return true; })) {
    m_source->SetStream(std::vector<BYTE>(kChunks * kChunkBytes, 0x11), kChunkBytes);
    m_ready = m_graph.Ready() && m_graph.Add(m_source, L"Source") == S_OK &&
              m_graph.Add(transform, L"Transform") == S_OK && m_graph.Add(m_sink, L"Sink") == S_OK &&
              m_graph.ConnectDirect(m_source->Output(), transform->GetPin(0)) == S_OK &&
              m_graph.ConnectDirect(transform->GetPin(1), m_sink->Input()) == S_OK;
}

StopRace::~StopRace() {
    m_graph.Stop();
    m_sink->Release();
    m_source->Release();
}

TestSink::StreamingCall StopRace::CallInsideStop(bool sendQuality) {
    return [this, sendQuality](IPin* upstream) {
        if (m_calledThisRun.exchange(true)) {
            return;
        }
        if (WaitUntilInsideStop(m_transform)) {
            ++m_callsInsideStop;
        }
        if (sendQuality) {
            SendQualityUpstream(upstream, m_sink);
        }
        QueryUpstream(upstream);
    };
}

TestSink::StreamingCall StopRace::HoldUntilTransformStopped() {
    return [this](IPin*) {
        if (m_calledThisRun.exchange(true)) {
            return;
        }
        m_holding = true;
        if (WaitFor(m_transformStopped, kHoldLimitMs)) {
            ++m_callsInsideStop;
        }
    };
}

// Stop on a thread of its own, as a host's control thread.
bool StopRace::StopsInTime(const std::function<HRESULT()>& stop) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stopper([this, done, stop] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_stopResult = stop();
        CoUninitialize();
        SetEvent(done);
    });
    const bool returned = WaitForSingleObject(done, kStopLimitMs) == WAIT_OBJECT_0;
    if (!returned) {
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
        std::fflush(stdout);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 1);
    }
}

void StopRace::EndOfStreamRuns(int runs) {
    m_sink->DuringEndOfStream(CallInsideStop(false));
    Runs(runs, true);
}

void StopRace::QualityRuns(int runs) {
    m_sink->DuringReceive(CallInsideStop(true));
    Runs(runs, false);
}

void StopRace::Runs(int runs, bool atEndOfStream) {
    ASSERT_TRUE(m_ready);
    m_callsInsideStop = 0;
    for (int run = 1; run <= runs; ++run) {
        m_calledThisRun = false;
        ASSERT_TRUE(SUCCEEDED(m_graph.Run())) << run;
        if (atEndOfStream) {
            // A host commonly stops as soon as the completion arrives.
            ASSERT_EQ(m_graph.WaitForCompletion(5000), EC_COMPLETE) << run;
        } else {
            ASSERT_GE(m_sink->WaitForSamples(1, 5000), 1u) << run;
        }
        StopOrEnd([this] { return m_graph.Stop(); }, "Stop", run);
        ASSERT_EQ(m_stopResult, S_OK) << run;
    }
    EXPECT_EQ(m_callsInsideStop, runs) << "every run called upstream while Stop waited";
}

void StopRace::HeldRuns(int runs, Held held) {
    ASSERT_TRUE(m_ready);
    const TestSink::StreamingCall hold = HoldUntilTransformStopped();
    m_sink->DuringEndOfStream(held == Held::EndOfStream ? hold : nullptr);
    m_sink->DuringReceive(held == Held::Receive ? hold : nullptr);
    m_sink->DuringBeginFlush(held == Held::BeginFlush ? hold : nullptr);
    m_sink->DuringEndFlush(held == Held::EndFlush ? hold : nullptr);
    IPin* input = m_transform->GetPin(0);
    m_callsInsideStop = 0;
    for (int run = 1; run <= runs; ++run) {
        m_calledThisRun = false;
        m_holding = false;
        m_transformStopped = false;
        ASSERT_TRUE(SUCCEEDED(m_graph.Run())) << run;
        if (held != Held::Receive) {
            ASSERT_EQ(m_graph.WaitForCompletion(5000), EC_COMPLETE) << run;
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
        const bool holding = WaitFor(m_holding, kHoldLimitMs);
        if (holding) {
            StopOrEnd([this] { return m_transform->Stop(); }, "The transform's Stop, while downstream held its call,",
                      run);
        }
        const HRESULT transformStop = m_stopResult;
        m_transformStopped = true;
        if (flusher.joinable()) {
            flusher.join();
        }
        StopOrEnd([this] { return m_graph.Stop(); }, "The graph's Stop", run);
        ASSERT_TRUE(holding) << "the sink was never called in run " << run;
        ASSERT_EQ(transformStop, S_OK) << run;
        ASSERT_EQ(m_stopResult, S_OK) << run;
    }
    EXPECT_EQ(m_callsInsideStop, runs) << "every held call saw Stop return";
}
