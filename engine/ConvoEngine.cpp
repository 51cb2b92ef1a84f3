/*
 * Controls a stream's life around the convolution itself. StartEngine takes over format and
 * latency mode, then prepares; StopEngine joins the worker and frees the buffers; ResetStream
 * clears the signal history but keeps the prepared impulse. StartEngine and PrepareEngine meet in
 * Prepare, where an empty left Work buffer means that no full preparation stands.
 */
#include "engine/ConvoEngine.h"

#include "engine/StreamNegotiation.h"

#include <algorithm>
#include <cmath>

ConvoEngine::ConvoEngine(IUnknown* outer) : ConvoControl(outer) {}

ConvoEngine::~ConvoEngine() { StopEngine(); }

HRESULT ConvoEngine::StartEngine(const WAVEFORMATEX* in, const WAVEFORMATEX* out) {
    if (in == nullptr || out == nullptr) {
        return E_POINTER;
    }
    SetStatus(StatusInitializing);
    if (ChannelCountUnsupported(*in)) {
        streamChannels_ = 0;
        SetStatus(StatusIdle);
        return E_INVALIDARG;
    }
    streamChannels_ = in->nChannels;
    streamRate_ = in->nSamplesPerSec;
    streamLatency_ = RequestedLatencyMode();
    // Stopping in the other branch ends a worker left from an earlier start when the new stream is
    // mono or not in block mode.
    if (streamChannels_ == 2 && streamLatency_ == LatencyBlock) {
        worker_.Start();  // without it, both channels run on this thread
    } else {
        worker_.Stop();
    }
    ConvoParams snapshot;
    bool rebuild = false;
    TakeSnapshot(&snapshot, &rebuild);
    return ConcludePreparation(Prepare(snapshot, rebuild));
}

HRESULT ConvoEngine::StopEngine() {
    SetStatus(StatusStopping);
    // Joined before the buffers go, so no task can still be using them.
    worker_.Stop();
    ReleaseBuffers();
    streamLatencyFrames_.store(kNoStream);
    SetStatus(StatusIdle);
    return S_OK;
}

void ConvoEngine::ResetStream() {
    if (!layout_.Prepared) {
        return;
    }
    stream_ = StreamState{};
    // Block mode emits whole blocks, so with B = 2048 BlockOut starts at 2048; the other modes
    // start with no output ready.
    stream_.BlockOut = layout_.Latency == LatencyBlock ? layout_.BlockSize : 0;
    partitioned_.Reset();
    for (int c = Left; c <= Right; ++c) {
        for (AlignedFloats* buffer : {&work_[c], &overlap_[c], &dryBlock_[c], &delayLine_[c]}) {
            if (*buffer) {
                std::fill(buffer->Data(), buffer->Data() + buffer->Count(), 0.0f);
            }
        }
    }
    // Only the filter history is cleared; the rest of each section stays as prepared.
    for (int c = Left; c <= Right; ++c) {
        for (ShelfSection* section : {&shelves_.Low[c], &shelves_.High[c]}) {
            section->Y1 = 0.0;
            section->Y2 = 0.0;
        }
    }
}

void ConvoEngine::ReleaseBuffers() {
    for (int c = Left; c <= Right; ++c) {
        spectrum_[c].Release();
        work_[c].Release();
        overlap_[c].Release();
        dryBlock_[c].Release();
        delayLine_[c].Release();
        cross_[c].Release();
        spectrumUsed_[c] = nullptr;
    }
    fft_.reset();
    partitioned_.Release();
    layout_.Prepared = false;
}

int32_t ConvoEngine::TakeSnapshot(ConvoParams* snapshot, bool* rebuild) {
    *rebuild = ExchangeImpulseRebuild() != 0;
    return SnapshotParams(snapshot);
}

HRESULT ConvoEngine::PrepareEngine(const ConvoParams& snapshot) {
    // The request is used up here, yet a failed rebuild is not lost: Prepare then empties the Work
    // buffers, which forces a full preparation next time.
    return Prepare(snapshot, ExchangeImpulseRebuild() != 0);
}

HRESULT ConvoEngine::Prepare(const ConvoParams& snapshot, bool rebuild) {
    const HRESULT hr = rebuild || !work_[Left] ? FullPreparation(snapshot) : QuickUpdate(snapshot);
    if (FAILED(hr)) {
        // Without a Work buffer the next call prepares in full again.
        ReleaseBuffers();
    }
    layout_.Prepared = SUCCEEDED(hr);
    return hr;
}

HRESULT ConvoEngine::ConcludePreparation(HRESULT hr) {
    if (FAILED(hr)) {
        SetStatus(StatusIdle);
    } else {
        // A missing impulse is no failure: the stream still gets its latency, and only the status
        // tells.
        SetStatus(layout_.ImpulseLoaded ? StatusProcessing : StatusImpulseNotFound);
        streamLatencyFrames_.store(PreparedLatencyFrames());
    }
    return hr;
}

size_t ConvoEngine::BufferBytes() const {
    size_t floats = 0;
    for (int c = Left; c <= Right; ++c) {
        floats += spectrum_[c].Count() + work_[c].Count() + overlap_[c].Count() + dryBlock_[c].Count() +
                  delayLine_[c].Count() + cross_[c].Count();
    }
    // The partitions report bytes, the sum counts floats: 1000 floats add 4000 bytes.
    return floats * sizeof(float) + partitioned_.BufferBytes();
}
