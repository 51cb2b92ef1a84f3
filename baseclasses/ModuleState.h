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

// What the module keeps for exactly as long as any of its objects lives:
// `firstCreated` runs as the live count rises from 0, `lastDestroyed` as it
// falls back to 0. Set once, before the first object.
void SetLifetimeHooks(void (*firstCreated)(), void (*lastDestroyed)());

void LockServer(bool lock);
LONG ServerLocks();

// S_OK when no object is alive and the server is not locked, else S_FALSE.
HRESULT CanUnloadNow();

}  // namespace ModuleState
