#include "tests/baseclasses/StopRace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

constexpr DWORD kStopLimitMs = 1000;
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

// Stop on a thread of its own, as a host's control thread.
bool StopRace::StopsInTime() {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stopper([this, done] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_stopResult = m_graph.Stop();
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
        if (!StopsInTime()) {
            // A deadlocked Stop cannot be undone: the failure is reported and
            // the program ends, so the suite goes on instead of hanging.
            ADD_FAILURE() << "Stop did not return within " << kStopLimitMs << " ms in run " << run;
            std::fflush(stdout);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 1);
        }
        ASSERT_EQ(m_stopResult, S_OK) << run;
    }
    EXPECT_EQ(m_callsInsideStop, runs) << "every run called upstream while Stop waited";
}
