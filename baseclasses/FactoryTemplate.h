// One entry of a module's class table: what DllGetClassObject can create and
// what DllRegisterServer writes.
#pragma once

#include "baseclasses/Unknown.h"

struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    NewComObjectFn m_lpfnNew;
    void (*m_lpfnInit)(BOOL loading, const CLSID* clsid);
};

struct FactoryTable {
    const CFactoryTemplate* entries;
    int count;

    const CFactoryTemplate* Find(REFCLSID clsid) const {
        for (int i = 0; i < count; ++i) {
            if (IsEqualCLSID(*entries[i].m_ClsID, clsid)) {
                return &entries[i];
            }
        }
        return nullptr;
    }
};
