// The body of a COM method that calls code which may throw (the standard
// library's strings and containers): an exception becomes the method's
// result, since none may reach the host.
#pragma once

#include "platform/PlatformTypes.h"

#include <new>

template <typename Body>
HRESULT ComGuard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
