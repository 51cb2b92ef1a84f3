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
    if (streamChannels_ == 2) {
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
    worker_.Stop();
    ReleaseBuffers();
    pcmIn_.Release();
    pcmOut_.Release();
    SetStatus(StatusIdle);
    return S_OK;
}

void ConvoEngine::ResetStream() {
    if (!layout_.Prepared) {
        return;
    }
    stream_ = StreamState{};
    stream_.BlockOut = layout_.BlockSize;
    for (int c = Left; c <= Right; ++c) {
        for (AlignedFloats* buffer : {&work_[c], &overlap_[c], &dryBlock_[c], &delayLine_[c]}) {
            if (*buffer) {
                std::fill(buffer->Data(), buffer->Data() + buffer->Count(), 0.0f);
            }
        }
    }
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
        spectrumUsed_[c] = nullptr;
    }
    fft_.reset();
    layout_.Prepared = false;
}

int32_t ConvoEngine::TakeSnapshot(ConvoParams* snapshot, bool* rebuild) {
    *rebuild = ExchangeImpulseRebuild() != 0;
    return SnapshotParams(snapshot);
}

HRESULT ConvoEngine::PrepareEngine(const ConvoParams& snapshot) {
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
        SetStatus(layout_.ImpulseLoaded ? StatusProcessing : StatusImpulseNotFound);
    }
    return hr;
}

size_t ConvoEngine::BufferBytes() const {
    size_t floats = pcmIn_.Count() + pcmOut_.Count();
    for (int c = Left; c <= Right; ++c) {
        floats += spectrum_[c].Count() + work_[c].Count() + overlap_[c].Count() + dryBlock_[c].Count() +
                  delayLine_[c].Count();
    }
    return floats * sizeof(float);
}

namespace {

bool Grow(AlignedFloats& buffer, size_t count) {
    return count == 0 || buffer.Count() >= count || buffer.Allocate(count);
}

int16_t ToPcm16(float v) {
    // Truncation toward zero, then the clamp; clamping first keeps the
    // conversion defined for any float.
    if (!(v > -32768.0f)) {
        return -32768;
    }
    if (v > 32767.0f) {
        return 32767;
    }
    return static_cast<int16_t>(v);
}

}  // namespace

HRESULT ConvoEngine::ProcessBlockPcm16(int32_t mode, const int16_t* in, uint32_t* inFrames, int16_t* out,
                                       uint32_t* outFrames) {
    const HRESULT valid = CheckBlockCall(in, inFrames, out, outFrames);
    if (valid != S_OK) {
        return valid;
    }
    const uint32_t offered = inFrames != nullptr ? *inFrames : 0;
    const uint32_t room = *outFrames;
    const size_t inSamples = size_t(offered) * streamChannels_;
    const size_t outSamples = size_t(room) * streamChannels_;
    if (!Grow(pcmIn_, inSamples) || !Grow(pcmOut_, outSamples)) {
        *outFrames = 0;
        if (inFrames != nullptr) {
            *inFrames = 0;
        }
        return E_OUTOFMEMORY;
    }
    float* floatIn = pcmIn_.Data();
    for (size_t i = 0; i < inSamples; ++i) {
        floatIn[i] = in[i];
    }
    uint32_t consumed = offered;
    uint32_t written = room;
    const HRESULT hr = ProcessBlock(mode, inSamples > 0 ? floatIn : nullptr, &consumed,
                                    outSamples > 0 ? pcmOut_.Data() : nullptr, &written);
    const float* floatOut = pcmOut_.Data();
    const size_t writtenSamples = size_t(written) * streamChannels_;
    for (size_t i = 0; i < writtenSamples; ++i) {
        out[i] = ToPcm16(floatOut[i]);
    }
    if (inFrames != nullptr) {
        *inFrames = consumed;
    }
    *outFrames = written;
    return hr;
}
