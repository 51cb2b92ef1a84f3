// Where the Windows tools get Halvora from: a korventa.dll file through its
// class factory (no registration needed), or the registered server.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path)
        : module_(path.empty() ? nullptr : LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}
    ~LoadedLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    HMODULE Module() const { return module_; }

private:
    HMODULE module_;
};

// The class factory of `clsid` in the DLL `dll` (loaded as `library`), or
// the registered one when `dll` is empty; a one-line reason on failure.
HRESULT GetHalvoraFactory(const std::string& dll, const LoadedLibrary& library, REFCLSID clsid, IClassFactory** factory,
                          std::string* message);

// Halvora itself, the same way.
HRESULT CreateHalvora(const std::string& dll, const LoadedLibrary& library, IBaseFilter** filter, std::string* message);
