// What the registration tests look at: regsvr32 runs, registry values, the
// filter mapper's entries, and files beside the test program.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

// COM on the calling thread (multithreaded apartment) while the object lives.
class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// A COM server library beside the test program, loaded directly so that its
// own entry points can be called without registration.
class LoadedServer {
public:
    explicit LoadedServer(const WCHAR* fileName);
    ~LoadedServer();
    LoadedServer(const LoadedServer&) = delete;
    LoadedServer& operator=(const LoadedServer&) = delete;

    // The library loaded and both entry points found.
    bool Ready() const { return getClassObject_ != nullptr && canUnloadNow_ != nullptr; }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
        return getClassObject_(clsid, iid, object);
    }
    HRESULT CanUnloadNow() const { return canUnloadNow_(); }
    // The class factory of `clsid`, or null.
    IClassFactory* Factory(REFCLSID clsid) const;

private:
    typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
    typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFn)();

    HMODULE module_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
    CanUnloadNowFn canUnloadNow_ = nullptr;
};

// Runs Wine's regsvr32 silently on the library (unregistering with
// `unregister`) and returns its exit code, or -1 when it did not run or did
// not finish within a minute.
int RunRegsvr32(const std::wstring& library, bool unregister);

// A library registered with regsvr32 while the object lives: whatever the
// test does in between, the registration does not outlive it.
class Registration {
public:
    explicit Registration(const std::wstring& library) : library_(library), result_(RunRegsvr32(library, false)) {}
    ~Registration() {
        if (result_ == 0) {
            RunRegsvr32(library_, true);
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // regsvr32's exit code for the registration.
    int Result() const { return result_; }
    // regsvr32's exit code for the removal.
    int Unregister() {
        result_ = -1;
        return RunRegsvr32(library_, true);
    }

private:
    std::wstring library_;
    int result_;
};

// A file beside the running test program.
std::wstring BesideTestProgram(const WCHAR* fileName);

// The text of HKEY_CLASSES_ROOT\<key> value `name` (null: the default
// value); *found tells whether it exists.
std::wstring ReadClassesRootString(const std::wstring& key, const WCHAR* name, bool* found);

std::wstring ClsidKey(REFCLSID clsid);

// Whether the filter mapper lists the filter for audio in and audio out at
// or above `merit`; its friendly name when it does.
bool MapperListsAudioFilter(REFCLSID clsid, DWORD merit, std::wstring* friendlyName);
