/*
 * Keeps the requested mode apart from the stream's mode: SetLatencyMode only stores the request,
 * and ChooseForStream resolves it and hands the result to the engine. Both values are atomic, so
 * no lock is taken for them.
 */
#include "filter/LatencyControl.h"

HRESULT STDMETHODCALLTYPE ConvoLatencyControl::SetLatencyMode(int32_t mode) {
    if (mode != kConvoLatencyAuto && !ValidLatencyMode(mode)) {
        return E_INVALIDARG;
    }
    requested_.store(mode);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoLatencyControl::GetLatencyMode(int32_t* requested, int32_t* streaming) {
    if (requested != nullptr) {
        *requested = requested_.load();
    }
    if (streaming != nullptr) {
        *streaming = streaming_.load();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoLatencyControl::GetLatencyFrames(uint32_t* frames) {
    if (frames == nullptr) {
        return E_POINTER;
    }
    *frames = engine_.LatencyFrames();
    return S_OK;
}

void ConvoLatencyControl::ChooseForStream(bool liveSource) {
    const int32_t requested = requested_.load();
    // A requested mode wins even behind a live source; streaming_ gets the resolved mode, never
    // kConvoLatencyAuto.
    const int32_t mode = requested != kConvoLatencyAuto ? requested : liveSource ? LatencyLow : LatencyBlock;
    engine_.SetLatencyMode(mode);
    streaming_.store(mode);
}
