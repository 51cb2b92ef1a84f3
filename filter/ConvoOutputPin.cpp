/*
 * Offers IAMLatency on the output pin and turns the engine's latency in frames into time at the
 * connected format's sample rate. A separate probe recognises a live source's pin by the
 * IAMPushSource interface.
 */
#include "filter/ConvoOutputPin.h"

#include "filter/ConvoFilter.h"

#include <cstring>

ConvoOutputPin::ConvoOutputPin(ConvoFilter* filter) : CTransformOutputPin(filter, L"Output"), filter_(filter) {}

HRESULT ConvoOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IAMLatency)) {
        return GetInterface(static_cast<IAMLatency*>(this), object);
    }
    return CTransformOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE ConvoOutputPin::GetLatency(REFERENCE_TIME* latency) {
    if (latency == nullptr) {
        return E_POINTER;
    }
    *latency = 0;
    CAutoLock lock(m_pLock);
    WAVEFORMATEX format = {};
    if (!IsConnected() || m_mt.pbFormat == nullptr || m_mt.cbFormat < 16) {
        return VFW_E_NOT_CONNECTED;
    }
    // These 16 bytes include nSamplesPerSec, and the size check above guarantees that they exist.
    std::memcpy(&format, m_mt.pbFormat, 16);
    if (format.nSamplesPerSec == 0) {
        return VFW_E_NOT_CONNECTED;
    }
    // Adding rate - 1 rounds up: 64 frames at 48000 Hz make 13333.3 units, given as 13334.
    const uint64_t frames = filter_->Engine().LatencyFrames();
    const uint64_t rate = format.nSamplesPerSec;
    *latency = static_cast<REFERENCE_TIME>((frames * 10000000 + rate - 1) / rate);
    return S_OK;
}

bool IsLiveSourcePin(IPin* pin) {
    if (pin == nullptr) {
        return false;
    }
    IAMPushSource* push = nullptr;
    if (FAILED(pin->QueryInterface(IID_IAMPushSource, reinterpret_cast<void**>(&push))) || push == nullptr) {
        return false;
    }
    // Only the interface's presence matters, so the reference is given back at once.
    push->Release();
    return true;
}
