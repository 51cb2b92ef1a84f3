/*
 * Puts the packaging step and the packaged file's path behind a COM interface, turning the
 * packaging function's integer results into HRESULTs. The path is read under the parameter lock.
 */
#include "filter/PackagedImpulseControl.h"

#include "platform/ComGuard.h"
#include "filter/PackagedImpulse.h"

#include <cstring>

HRESULT STDMETHODCALLTYPE ConvoPackaging::PackageIntoPreset() {
    return ComGuard([&] {
        const int result = PackageRecordImpulse(engine_, engine_.PackagedImpulse());
        if (result == -2) {
            return S_FALSE;
        }
        return result == 0 ? S_OK : E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE ConvoPackaging::GetPackagedImpulsePath(char* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    ConvoParamsHold hold(engine_);
    const std::string& path = engine_.PackagedImpulsePath();
    // The terminator needs a byte as well, so a path of kConvoPathBytes characters is refused, not
    // cut.
    if (path.empty() || path.size() >= kConvoPathBytes) {
        out[0] = '\0';
        return E_FAIL;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return S_OK;
}
