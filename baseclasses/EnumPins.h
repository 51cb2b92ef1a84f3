// IEnumPins over a filter's pins.
#pragma once

#include <dshow.h>

#include <vector>

class CBaseFilter;

// The enumerator takes its list of pins when it is made. A filter of this
// layer never adds or removes pins, so the list cannot fall out of step.
class CEnumPins final : public IEnumPins {
public:
    static CEnumPins* Create(CBaseFilter* filter);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override;

private:
    CEnumPins() = default;
    ~CEnumPins();

    volatile LONG m_refs = 1;
    std::vector<IPin*> m_pins;
    size_t m_position = 0;
};
