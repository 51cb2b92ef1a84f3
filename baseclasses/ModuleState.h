// What a COM server module knows about itself: its instance handle, the
// platform it runs on, and the two counts that decide whether it may unload.
#pragma once

#include <windows.h>

namespace ModuleState {

// Called from DllMain on process attach.
void Attach(HINSTANCE instance);

HINSTANCE Instance();
DWORD PlatformId();

void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjects();

void LockServer(bool lock);
LONG ServerLocks();

// S_OK when no object is alive and the server is not locked, else S_FALSE.
HRESULT CanUnloadNow();

}  // namespace ModuleState
