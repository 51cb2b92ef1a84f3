/*
 * Turns a class id into an object in two steps. GetClassObjectFromTable finds the id's table entry
 * and wraps it in a CClassFactory, whose CreateInstance then calls that entry's creation function.
 * The factory keeps a pointer to the entry, not a copy, so the table must outlive it.
 */
#include "baseclasses/ClassFactory.h"

#include "baseclasses/ModuleState.h"

#include <new>

CClassFactory::CClassFactory(const CFactoryTemplate* entry) : CUnknown(nullptr), m_entry(entry) {}

HRESULT STDMETHODCALLTYPE CClassFactory::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IClassFactory)) {
        return GetInterface(static_cast<IClassFactory*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // An aggregated object can only hand its outer unknown the inner one.
    if (outer && !IsEqualIID(iid, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    HRESULT hr = S_OK;
    // Creation can fail in two ways: a null result, where an hr still at S_OK becomes
    // E_OUTOFMEMORY, or an object with a failed hr, which is deleted here because it never reaches
    // the caller.
    CUnknown* created = m_entry->m_lpfnNew(outer, &hr);
    if (!created) {
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        delete created;
        return hr;
    }
    // This reference holds the object during the query. Giving it back leaves just the caller's
    // reference, or ends the object if the query failed.
    created->NonDelegatingAddRef();
    hr = created->NonDelegatingQueryInterface(iid, object);
    created->NonDelegatingRelease();
    return hr;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
    ModuleState::LockServer(lock != FALSE);
    return S_OK;
}

HRESULT GetClassObjectFromTable(const FactoryTable& table, REFCLSID clsid, REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
        return E_NOINTERFACE;
    }
    const CFactoryTemplate* entry = table.Find(clsid);
    if (!entry) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    CClassFactory* factory = new (std::nothrow) CClassFactory(entry);
    if (!factory) {
        return E_OUTOFMEMORY;
    }
    // The pointer goes out without a query, so its reference is taken here. It serves both
    // accepted ids, as IClassFactory derives from IUnknown.
    factory->NonDelegatingAddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
}

void InitTemplates(const FactoryTable& table, bool loading) {
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].m_lpfnInit) {
            table.entries[i].m_lpfnInit(loading ? TRUE : FALSE, table.entries[i].m_ClsID);
        }
    }
}
