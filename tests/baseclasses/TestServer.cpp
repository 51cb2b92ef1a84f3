// A small COM server built on the base layer: the pass-through filter with
// registration data, behind the five standard entry points.
#include "tests/baseclasses/GraphTestFilters.h"

#include "baseclasses/ClassFactory.h"
#include "baseclasses/ModuleState.h"
#include "baseclasses/ServerRegistration.h"

namespace {

const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};

// The second flag marks the output pin. Each entry names the other pin as its partner, and the 1
// is the length of kPinTypes.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L"In"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Out", 1, kPinTypes},
    {const_cast<LPWSTR>(L"Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"In", 1, kPinTypes},
};

// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter. The 2 must match the
// entries in kPins.
const AMOVIESETUP_FILTER kSetup = {&CLSID_PassThrough, L"Base Layer Test Pass-Through", MERIT_DO_NOT_USE, 2, kPins};

// Writes *hr only when no filter was made; otherwise the caller's value stands.
CUnknown* CreatePassThrough(IUnknown* outer, HRESULT* hr) {
    PassThrough* filter = PassThrough::New(outer, &kSetup);
    if (!filter) {
        *hr = E_OUTOFMEMORY;
    }
    return filter;
}

const CFactoryTemplate kTemplates[] = {
    {L"Base Layer Test Pass-Through", &CLSID_PassThrough, CreatePassThrough, nullptr},
};
// The count must grow with kTemplates, as the table carries no end mark.
const FactoryTable kTable = {kTemplates, 1};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Other reasons, such as threads starting and ending, need no work and still report success.
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleState::Attach(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetClassObjectFromTable(kTable, clsid, iid, object);
}

STDAPI DllCanUnloadNow() { return ModuleState::CanUnloadNow(); }

STDAPI DllRegisterServer() { return RegisterServerTable(kTable); }

STDAPI DllUnregisterServer() { return UnregisterServerTable(kTable); }
