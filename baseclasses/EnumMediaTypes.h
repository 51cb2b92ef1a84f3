// IEnumMediaTypes over a pin's GetMediaType positions.
#pragma once

#include "baseclasses/Unknown.h"

#include <dshow.h>

class CBasePin;

// Each Next asks the pin afresh, so the list follows the pin's state (an
// output type appears once the input is connected).
class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes {
public:
    // A referenced enumerator; null when memory is short.
    static CEnumMediaTypes* Create(CBasePin* pin);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

private:
    explicit CEnumMediaTypes(CBasePin* pin);
    ~CEnumMediaTypes() override;

    CBasePin* m_pin;
    int m_position = 0;
};
