// What the registration tests look at: regsvr32 runs, registry values, the
// filter mapper's entries, and files beside the test program.
#pragma once

#include <windows.h>

#include <string>

// Runs Wine's regsvr32 silently on the library (unregistering with
// `unregister`) and returns its exit code, or -1 when it did not run.
int RunRegsvr32(const std::wstring& library, bool unregister);

// A file beside the running test program.
std::wstring BesideTestProgram(const WCHAR* fileName);

// The text of HKEY_CLASSES_ROOT\<key> value `name` (null: the default
// value); *found tells whether it exists.
std::wstring ReadClassesRootString(const std::wstring& key, const WCHAR* name, bool* found);

std::wstring ClsidKey(REFCLSID clsid);

// Whether the filter mapper lists the filter for audio in and audio out at
// or above `merit`; its friendly name when it does.
bool MapperListsAudioFilter(REFCLSID clsid, DWORD merit, std::wstring* friendlyName);
