#include "baseclasses/EnumPins.h"

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BasePin.h"

#include <new>

CEnumPins* CEnumPins::Create(CBaseFilter* filter) {
    CEnumPins* pins = new (std::nothrow) CEnumPins;
    if (!pins) {
        return nullptr;
    }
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

HRESULT STDMETHODCALLTYPE CEnumPins::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumPins)) {
        *object = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CEnumPins::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CEnumPins::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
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
    copy->m_pins = m_pins;
    for (IPin* pin : copy->m_pins) {
        pin->AddRef();
    }
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}
