#include "baseclasses/EnumMediaTypes.h"

#include "baseclasses/BasePin.h"

#include <new>

CEnumMediaTypes* CEnumMediaTypes::Create(CBasePin* pin) { return new (std::nothrow) CEnumMediaTypes(pin, 0); }

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, int position) : m_pin(pin), m_position(position) { m_pin->AddRef(); }

CEnumMediaTypes::~CEnumMediaTypes() { m_pin->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumMediaTypes)) {
        *object = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CEnumMediaTypes::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CEnumMediaTypes::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types || (count > 1 && !fetched)) {
        return E_POINTER;
    }
    ULONG done = 0;
    while (done < count) {
        CMediaType type;
        if (m_pin->GetMediaType(m_position, &type) != S_OK) {
            break;
        }
        types[done] = CreateMediaType(&type);
        if (!types[done]) {
            break;
        }
        ++m_position;
        ++done;
    }
    if (fetched) {
        *fetched = done;
    }
    return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
    while (count > 0) {
        CMediaType type;
        if (m_pin->GetMediaType(m_position, &type) != S_OK) {
            return S_FALSE;
        }
        ++m_position;
        --count;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** clone) {
    if (!clone) {
        return E_POINTER;
    }
    *clone = new (std::nothrow) CEnumMediaTypes(m_pin, m_position);
    return *clone ? S_OK : E_OUTOFMEMORY;
}
