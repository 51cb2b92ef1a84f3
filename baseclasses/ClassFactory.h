// The class factory for one template, and the DllGetClassObject logic.
#pragma once

#include "baseclasses/FactoryTemplate.h"

// A factory counts as a live object of the module: a host that holds one
// without LockServer still keeps the library from unloading under it.
class CClassFactory : public CUnknown, public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* entry);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    const CFactoryTemplate* m_entry;
};

// DllGetClassObject over a module's table.
HRESULT GetClassObjectFromTable(const FactoryTable& table, REFCLSID clsid, REFIID iid, void** object);

// Calls every template's initialisation routine (DllMain attach and detach).
void InitTemplates(const FactoryTable& table, bool loading);
