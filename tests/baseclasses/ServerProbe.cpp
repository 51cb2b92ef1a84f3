/*
 * Looks at a COM server from outside and from inside: it runs regsvr32 as a child process, reads
 * what that left in the registry and the filter mapper, and loads the library directly to call its
 * entry points. The mapper lookup and the calls into the server need COM initialised on the
 * calling thread, which ComThread does. Failures come back as plain values (-1, an empty string,
 * false or null) for the test to check.
 */
#include "tests/baseclasses/ServerProbe.h"

#include <dshow.h>

#include <cstdio>

int RunRegsvr32(const std::wstring& library, bool unregister) {
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) {
        command += L"/u ";
    }
    // The quotes keep a path with spaces together as one argument.
    command += L"\"" + library + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to the command line, so it gets the string's own buffer.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "regsvr32 did not start: error %lu\n", GetLastError());
        return -1;
    }
    // This value stays in place when the wait fails, so the killed process and the caller both get
    // -1.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        std::fprintf(stderr, "regsvr32 did not finish within a minute\n");
        TerminateProcess(process.hProcess, code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

std::wstring BesideTestProgram(const WCHAR* fileName) {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring result = path;
    // Keeps the text up to the last separator. If there is none, npos + 1 is 0 and the whole path
    // goes, leaving the bare file name.
    result.erase(result.find_last_of(L"\\/") + 1);
    return result + fileName;
}

std::wstring ReadClassesRootString(const std::wstring& key, const WCHAR* name, bool* found) {
    WCHAR value[1024] = {};
    DWORD bytes = sizeof value - sizeof(WCHAR);
    // A value of another type, or one too long for the buffer, also counts as not found.
    const LONG rc = RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes);
    *found = rc == ERROR_SUCCESS;
    return *found ? std::wstring(value) : std::wstring();
}

std::wstring ClsidKey(REFCLSID clsid) {
    WCHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

static std::wstring ReadBagString(IPropertyBag* bag, const WCHAR* name) {
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    // A property that is missing or not a string gives empty text. The text is copied before
    // VariantClear frees it.
    if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR) {
        text = value.bstrVal;
    }
    VariantClear(&value);
    return text;
}

bool MapperListsAudioFilter(REFCLSID clsid, DWORD merit, std::wstring* friendlyName) {
    IFilterMapper2* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&mapper)))) {
        return false;
    }
    // Pairs of major type and subtype; GUID_NULL leaves the subtype open.
    const GUID audio[2] = {MEDIATYPE_Audio, GUID_NULL};
    IEnumMoniker* monikers = nullptr;
    bool listed = false;
    if (mapper->EnumMatchingFilters(&monikers, 0, FALSE, merit, TRUE, 1, audio, nullptr, nullptr, FALSE, TRUE, 1, audio,
                                    nullptr, nullptr) == S_OK) {
        WCHAR wanted[40] = {};
        StringFromGUID2(clsid, wanted, 40);
        IMoniker* moniker = nullptr;
        while (!listed && monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                // Both sides are GUID text, compared without regard to case.
                if (lstrcmpiW(ReadBagString(bag, L"CLSID").c_str(), wanted) == 0) {
                    listed = true;
                    *friendlyName = ReadBagString(bag, L"FriendlyName");
                }
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    mapper->Release();
    return listed;
}

// If loading fails the entry points stay null, so check Ready before calling through them.
LoadedServer::LoadedServer(const WCHAR* fileName) : module_(LoadLibraryW(BesideTestProgram(fileName).c_str())) {
    if (module_ != nullptr) {
        getClassObject_ =
            reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        canUnloadNow_ =
            reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    }
}

// Release the server's objects first: their code goes away with the library.
LoadedServer::~LoadedServer() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

IClassFactory* LoadedServer::Factory(REFCLSID clsid) const {
    IClassFactory* factory = nullptr;
    if (FAILED(GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        return nullptr;
    }
    return factory;
}
