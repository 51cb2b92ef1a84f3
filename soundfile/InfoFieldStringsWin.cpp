#include <windows.h>

#include "soundfile/InfoFieldTable.h"

namespace {

// The module this code is linked into (the plug-in DLL, or a program that
// links the sound-file library): its resources hold the field strings.
HMODULE StringModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&StringModule), &module);
    return module;
}

}  // namespace

void LoadInfoFieldString(uint32_t id, char* buffer, uint32_t capacity) {
    if (LoadStringA(StringModule(), id, buffer, static_cast<int>(capacity)) <= 0)
        buffer[0] = 0;
}
