#include "baseclasses/Unknown.h"

#include "baseclasses/ModuleState.h"

// INonDelegatingUnknown has IUnknown's vtable layout (three methods, same
// order and calling convention), so a non-aggregated object can serve as its
// own owner through it.
CUnknown::CUnknown(IUnknown* outer)
    : m_owner(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
    ModuleState::ObjectCreated();
}

CUnknown::~CUnknown() { ModuleState::ObjectDestroyed(); }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<INonDelegatingUnknown*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        // A destructor that hands out and drops a reference to itself must
        // not delete the object a second time.
        m_refs = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(refs);
}

HRESULT GetInterface(IUnknown* object, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = object;
    object->AddRef();
    return S_OK;
}
