// The library's five entry points.
#include "baseclasses/ClassFactory.h"
#include "baseclasses/ModuleState.h"
#include "baseclasses/ServerRegistration.h"
#include "module/FactoryTable.h"
#include "module/ModuleLifetime.h"

// The module is attached before the templates are initialised, so the instance handle and the
// lifetime hooks are already set when InitTemplates runs. The false call on detach is the
// counterpart of the true one; thread notifications do nothing and also return TRUE.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        AttachModule(instance);
        InitTemplates(ModuleFactoryTable(), true);
    } else if (reason == DLL_PROCESS_DETACH) {
        InitTemplates(ModuleFactoryTable(), false);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetClassObjectFromTable(ModuleFactoryTable(), clsid, iid, object);
}

STDAPI DllCanUnloadNow() { return ModuleState::CanUnloadNow(); }

STDAPI DllRegisterServer() { return RegisterServerTable(ModuleFactoryTable()); }

STDAPI DllUnregisterServer() { return UnregisterServerTable(ModuleFactoryTable()); }
