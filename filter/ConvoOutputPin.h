// Halvora's output pin: tells the graph the filter's latency (IAMLatency),
// the time by which the output trails the input in the running stream. The
// samples' time stamps stay those of the input the audio belongs to.
#pragma once

#include "baseclasses/TransformPins.h"

#include <strmif.h>

class ConvoFilter;

class ConvoOutputPin : public CTransformOutputPin, public IAMLatency {
public:
    explicit ConvoOutputPin(ConvoFilter* filter);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return CBasePin::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CBasePin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CBasePin::Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // IAMLatency: the latency in 100 ns units, rounded up; VFW_E_NOT_CONNECTED
    // while the pin has no format.
    HRESULT STDMETHODCALLTYPE GetLatency(REFERENCE_TIME* latency) override;

private:
    ConvoFilter* const filter_;
};

// The pin is a live source's: its filter pushes samples as they are
// captured (IAMPushSource).
bool IsLiveSourcePin(IPin* pin);
