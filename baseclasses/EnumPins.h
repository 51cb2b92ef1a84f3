// IEnumPins over a filter's pins.
#pragma once

#include "baseclasses/Unknown.h"

#include <dshow.h>

class CBaseFilter;

// The enumerator takes its list of pins when it is made. A filter of this
// layer never adds or removes pins, so the list cannot fall out of step.
class CEnumPins final : public CUnknown, public IEnumPins {
public:
    // A referenced enumerator; null when memory is short.
    static CEnumPins* Create(CBaseFilter* filter);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override;

private:
    CEnumPins() : CUnknown(nullptr) {}
    ~CEnumPins() override;
    // A referenced enumerator over `count` pins, each referenced; null when
    // memory is short.
    static CEnumPins* Over(IPin* const* pins, size_t count, size_t position);

    IPin** m_pins = nullptr;
    size_t m_count = 0;
    size_t m_position = 0;
};
