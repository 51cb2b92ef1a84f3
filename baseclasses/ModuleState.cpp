/*
 * Holds the module's handle, platform id and two counts, shared by its objects and factories.
 * Attach fills in the first two; objects and server locks then move the counts, and CanUnloadNow
 * needs both at 0. The counts change through interlocked calls, so several threads may create and
 * destroy objects at once.
 */
#include "baseclasses/ModuleState.h"

namespace ModuleState {
namespace {

HINSTANCE g_instance = nullptr;
DWORD g_platformId = 0;
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;
void (*g_firstCreated)() = nullptr;
void (*g_lastDestroyed)() = nullptr;

}  // namespace

void Attach(HINSTANCE instance) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
    OSVERSIONINFOA version = {};
    // GetVersionExA requires the structure's size to be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    g_platformId = GetVersionExA(&version) ? version.dwPlatformId : 1;
#pragma GCC diagnostic pop
}

HINSTANCE Instance() { return g_instance; }
DWORD PlatformId() { return g_platformId; }

void ObjectCreated() {
    // The returned new value lets just one thread see each rise to 1. For counts 0, 1, 2, 1, 0 the
    // first hook runs once at the start and the last hook once at the end.
    if (InterlockedIncrement(&g_liveObjects) == 1 && g_firstCreated != nullptr) {
        g_firstCreated();
    }
}
void ObjectDestroyed() {
    if (InterlockedDecrement(&g_liveObjects) == 0 && g_lastDestroyed != nullptr) {
        g_lastDestroyed();
    }
}
// Exchanging 0 for 0 changes nothing and gives an interlocked read.
LONG LiveObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

void SetLifetimeHooks(void (*firstCreated)(), void (*lastDestroyed)()) {
    g_firstCreated = firstCreated;
    g_lastDestroyed = lastDestroyed;
}

void LockServer(bool lock) {
    if (lock) {
        InterlockedIncrement(&g_serverLocks);
    } else {
        // Each unlock must pair with an earlier lock, since CanUnloadNow tests for exactly 0.
        InterlockedDecrement(&g_serverLocks);
    }
}
LONG ServerLocks() { return InterlockedCompareExchange(&g_serverLocks, 0, 0); }

HRESULT CanUnloadNow() { return LiveObjects() == 0 && ServerLocks() == 0 ? S_OK : S_FALSE; }

}  // namespace ModuleState
