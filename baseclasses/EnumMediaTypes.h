// IEnumMediaTypes over a pin's GetMediaType positions.
#pragma once

#include <dshow.h>

class CBasePin;

// Each Next asks the pin afresh, so the list follows the pin's state (an
// output type appears once the input is connected).
class CEnumMediaTypes final : public IEnumMediaTypes {
public:
    static CEnumMediaTypes* Create(CBasePin* pin);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

private:
    CEnumMediaTypes(CBasePin* pin, int position);
    ~CEnumMediaTypes();

    volatile LONG m_refs = 1;
    CBasePin* m_pin;
    int m_position;
};
