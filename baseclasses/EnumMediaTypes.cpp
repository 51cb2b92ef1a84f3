/*
 * Walks a pin's media types by position without storing a list. Next and Skip pass m_position to
 * the pin's GetMediaType, and an answer other than S_OK ends the walk. The enumerator holds a
 * reference on the pin for its whole life, so the pin outlasts a client that is still enumerating.
 */
#include "baseclasses/EnumMediaTypes.h"

#include "baseclasses/BasePin.h"

#include <new>

CEnumMediaTypes* CEnumMediaTypes::Create(CBasePin* pin) {
    CEnumMediaTypes* types = new (std::nothrow) CEnumMediaTypes(pin);
    if (types) {
        types->NonDelegatingAddRef();
    }
    return types;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin) : CUnknown(nullptr), m_pin(pin) { m_pin->AddRef(); }

CEnumMediaTypes::~CEnumMediaTypes() { m_pin->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IEnumMediaTypes)) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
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
        // The caller receives its own CoTaskMemAlloc copy, while the local type frees its contents
        // at the end of each turn. The position moves only after the copy succeeded, so a type
        // that could not be copied is asked for again by the next call.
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
        // No total is known, so each skipped position is tried on the pin. With two types, Skip(3)
        // from 0 stops at position 2 and returns S_FALSE.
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
    CEnumMediaTypes* copy = Create(m_pin);
    if (!copy) {
        *clone = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}
