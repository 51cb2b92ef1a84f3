/*
 * Gets Halvora's COM objects in one of two ways. An empty DLL path goes through COM's own lookup
 * of the registered class; otherwise the DLL's DllGetClassObject is called directly. CreateHalvora
 * relies on GetHalvoraFactory for the second way only. The LoadedLibrary must outlive the objects
 * obtained through it, because its destructor frees the module that holds their code.
 */
#include "tools/HalvoraServer.h"

#include "params/ClassIds.h"
#include "tools/ComRef.h"
#include "tools/RenderMain.h"

HRESULT GetHalvoraFactory(const std::string& dll, const LoadedLibrary& library, REFCLSID clsid, IClassFactory** factory,
                          std::string* message) {
    if (dll.empty()) {
        const HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                            reinterpret_cast<void**>(factory));
        if (hr == REGDB_E_CLASSNOTREG) {
            *message = "Halvora is not registered: register korventa.dll with regsvr32, or give --dll";
        } else if (FAILED(hr)) {
            *message = "cannot reach Halvora's server: " + HResultText(hr);
        }
        return hr;
    }
    // The module is null when the constructor's load failed. The number shown is the thread's last
    // error, so it fits only if no other system call has changed it since.
    if (!library.Module()) {
        *message = dll + ": cannot load the DLL (error " + std::to_string(GetLastError()) + ")";
        return E_FAIL;
    }
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // Through void (*)(), the type that converts to any function pointer.
    const auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.Module(), "DllGetClassObject")));
    if (!getClassObject) {
        *message = dll + ": not a COM server (no DllGetClassObject)";
        return E_FAIL;
    }
    const HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
    if (FAILED(hr))
        *message = dll + ": cannot create Halvora: " + HResultText(hr);
    return hr;
}

HRESULT CreateHalvora(const std::string& dll, const LoadedLibrary& library, IBaseFilter** filter,
                      std::string* message) {
    if (dll.empty()) {
        // CoCreateInstance fetches and releases the class factory itself, so this way needs no
        // separate factory step.
        const HRESULT hr = CoCreateInstance(CLSID_ConvoFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                            reinterpret_cast<void**>(filter));
        if (hr == REGDB_E_CLASSNOTREG) {
            *message = "Halvora is not registered: register korventa.dll with regsvr32, or give --dll";
        } else if (FAILED(hr)) {
            *message = "cannot create Halvora: " + HResultText(hr);
        }
        return hr;
    }
    ComRef<IClassFactory> factory;
    HRESULT hr = GetHalvoraFactory(dll, library, CLSID_ConvoFilter, factory.out(), message);
    // GetHalvoraFactory has already set the message when it fails.
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (FAILED(hr))
        *message = dll + ": cannot create Halvora: " + HResultText(hr);
    return hr;
}
