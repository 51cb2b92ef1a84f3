/*
 * Writes and removes the registry entries of the classes in a module's table. Registration goes
 * through the table forwards and, for each entry, writes the class keys before it creates the
 * object to run its own setup, since COM finds the server through those keys. Removal goes
 * backwards and in the opposite order within an entry: setup first, keys last. Both stop at the
 * first failure and leave what was already done in place.
 */
#include "baseclasses/ServerRegistration.h"

#include "baseclasses/ModuleState.h"

#include <dshow.h>

namespace {

// COM must be initialised for the mapper and for creating the objects;
// regsvr32 does not promise it.
class ComScope {
public:
    // S_FALSE, meaning COM was already initialised on this thread, is a success too and needs its
    // own CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be balanced, so the result
    // is kept for the destructor.
    ComScope() : m_hr(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_hr;
};

// Owns one registry handle and closes it on every return path. Out is meant for an empty object: a
// handle already held would be overwritten and not closed.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// "CLSID\{...}": fixed storage, so registration never allocates.
struct ClsidKeyPath {
    explicit ClsidKeyPath(REFCLSID clsid) {
        // The count of 7 covers the six characters of the prefix and a terminator, which the GUID
        // then overwrites at offset 6. The GUID takes 38 characters and a terminator, so 45 of the
        // 48 elements are used.
        lstrcpynW(text, L"CLSID\\", 7);
        StringFromGUID2(clsid, text + 6, 40);
    }
    WCHAR text[48] = {};
};

HRESULT SetStringValue(HKEY key, const WCHAR* name, const WCHAR* value) {
    // The size is in bytes and includes the terminator: "Both" gives (4 + 1) * 2 = 10. A null name
    // sets the key's default value.
    const LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                   static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR)));
    return HRESULT_FROM_WIN32(rc);
}

HRESULT WriteClassKeys(const CFactoryTemplate& entry, const WCHAR* modulePath) {
    RegKey classKey;
    // RegCreateKeyExW opens a key that already exists, so registering again overwrites the old
    // values.
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, ClsidKeyPath(*entry.m_ClsID).text, 0, nullptr, 0, KEY_WRITE, nullptr,
                              classKey.Out(), nullptr);
    if (rc != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(rc);
    }
    HRESULT hr = SetStringValue(classKey.Get(), nullptr, entry.m_Name);
    if (FAILED(hr)) {
        return hr;
    }
    RegKey serverKey;
    rc =
        RegCreateKeyExW(classKey.Get(), L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, serverKey.Out(), nullptr);
    if (rc != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(rc);
    }
    hr = SetStringValue(serverKey.Get(), nullptr, modulePath);
    if (FAILED(hr)) {
        return hr;
    }
    return SetStringValue(serverKey.Get(), L"ThreadingModel", L"Both");
}

// Runs the object's IAMovieSetup: re-registration (remove, then enter) or
// removal. Objects without that interface have nothing to register.
HRESULT RunMovieSetup(const CFactoryTemplate& entry, bool registerIt) {
    // An entry without a creation function has no object to ask, so it counts as done.
    if (!entry.m_lpfnNew) {
        return S_OK;
    }
    IAMovieSetup* setup = nullptr;
    HRESULT hr = CoCreateInstance(*entry.m_ClsID, nullptr, CLSCTX_INPROC_SERVER, IID_IAMovieSetup,
                                  reinterpret_cast<void**>(&setup));
    if (hr == E_NOINTERFACE) {
        return S_OK;
    }
    if (FAILED(hr)) {
        return hr;
    }
    // A failed removal also skips Register, and its code is returned.
    hr = setup->Unregister();
    if (registerIt && SUCCEEDED(hr)) {
        hr = setup->Register();
    }
    setup->Release();
    return hr;
}

}  // namespace

HRESULT RegisterServerTable(const FactoryTable& table) {
    char pathA[MAX_PATH] = {};
    if (GetModuleFileNameA(ModuleState::Instance(), pathA, MAX_PATH) == 0) {
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : 0;
    }
    WCHAR pathW[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, pathA, -1, pathW, MAX_PATH);

    // Declared before the loop so that COM outlives the setup objects, which RunMovieSetup
    // releases before it returns.
    ComScope com;
    HRESULT hr = S_OK;
    for (int i = 0; i < table.count; ++i) {
        hr = WriteClassKeys(table.entries[i], pathW);
        if (FAILED(hr)) {
            return hr;
        }
        hr = RunMovieSetup(table.entries[i], true);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return hr;
}

HRESULT UnregisterServerTable(const FactoryTable& table) {
    ComScope com;
    for (int i = table.count - 1; i >= 0; --i) {
        HRESULT hr = RunMovieSetup(table.entries[i], false);
        if (FAILED(hr)) {
            return hr;
        }
        const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClsidKeyPath(*table.entries[i].m_ClsID).text);
        // A key that is already gone counts as removed.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            return HRESULT_FROM_WIN32(rc);
        }
    }
    return S_OK;
}
