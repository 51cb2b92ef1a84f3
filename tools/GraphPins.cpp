/*
 * Walks a filter's pins in enumeration order and gives the first match to the caller, who must
 * release it.
 */
#include "tools/GraphPins.h"

#include "tools/ComRef.h"

#include <vfwmsgs.h>

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
    ComRef<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.out());
    if (FAILED(hr))
        return hr;
    IPin* candidate = nullptr;
    while (pins->Next(1, &candidate, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(candidate->QueryDirection(&d)) && d == direction) {
            *pin = candidate;
            return S_OK;
        }
        // Next added a reference, dropped here for a pin not handed over.
        candidate->Release();
    }
    return VFW_E_NOT_FOUND;
}
