#include "baseclasses/EnumPins.h"

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BasePin.h"

#include <new>

CEnumPins* CEnumPins::Create(CBaseFilter* filter) {
    CEnumPins* pins = new (std::nothrow) CEnumPins;
    if (!pins) {
        return nullptr;
    }
    pins->NonDelegatingAddRef();
    for (int i = 0; i < filter->GetPinCount(); ++i) {
        CBasePin* pin = filter->GetPin(i);
        if (pin) {
            pin->AddRef();
            pins->m_pins.push_back(pin);
        }
    }
    return pins;
}

CEnumPins::~CEnumPins() {
    for (IPin* pin : m_pins) {
        pin->Release();
    }
}

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IEnumPins)) {
        return GetInterface(static_cast<IEnumPins*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins || (count > 1 && !fetched)) {
        return E_POINTER;
    }
    ULONG done = 0;
    while (done < count && m_position < m_pins.size()) {
        pins[done] = m_pins[m_position++];
        pins[done]->AddRef();
        ++done;
    }
    if (fetched) {
        *fetched = done;
    }
    return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
    if (m_pins.size() - m_position < count) {
        m_position = m_pins.size();
        return S_FALSE;
    }
    m_position += count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** clone) {
    if (!clone) {
        return E_POINTER;
    }
    CEnumPins* copy = new (std::nothrow) CEnumPins;
    if (!copy) {
        *clone = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->NonDelegatingAddRef();
    copy->m_pins = m_pins;
    for (IPin* pin : copy->m_pins) {
        pin->AddRef();
    }
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}
