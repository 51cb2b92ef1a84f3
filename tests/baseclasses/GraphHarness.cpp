/*
 * Builds a filter graph through COM and offers helpers to run it, wait for its end and find pins.
 * The constructor stops early if the graph cannot be created, leaving the interface pointers null,
 * so callers check Ready() before using the graph. Pins and filters handed out by the free
 * functions carry a reference that the caller releases.
 */
#include "tests/baseclasses/GraphHarness.h"

GraphHarness::GraphHarness() : com_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&builder_)))) {
        return;
    }
    builder_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    builder_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_));
}

GraphHarness::~GraphHarness() {
    if (control_) {
        control_->Stop();
        control_->Release();
    }
    if (events_) {
        events_->Release();
    }
    if (builder_) {
        builder_->Release();
    }
    // Comes after the interfaces are released, as they need COM alive. A failed CoInitializeEx
    // must not be balanced, but S_FALSE, given when the thread was already initialised, must be.
    if (SUCCEEDED(com_)) {
        CoUninitialize();
    }
}

// Reads the event queue rather than IMediaEvent::WaitForCompletion: Wine's
// graph manager keeps the completion of an earlier run signalled after Stop.
// Its GetEvent can also return E_ABORT early with time left, so the wait
// goes on until the deadline.
long GraphHarness::WaitForCompletion(long timeoutMs) {
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutMs);
    // The unsigned subtraction stays right when the tick count wraps: deadline 0x10 minus now
    // 0xFFFFFFF0 is 32 ms. Past the deadline the cast gives a negative number, which ends the
    // loop.
    for (long left = timeoutMs; left > 0; left = static_cast<long>(deadline - GetTickCount())) {
        long code = 0;
        LONG_PTR param1 = 0;
        LONG_PTR param2 = 0;
        if (FAILED(events_->GetEvent(&code, &param1, &param2, left))) {
            Sleep(1);
            continue;
        }
        // Event parameters may own memory, so they are freed for the events skipped as well.
        events_->FreeEventParams(code, param1, param2);
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
            return code;
        }
    }
    return 0;
}

bool IsPinConnected(IPin* pin) {
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) != S_OK) {
        return false;
    }
    peer->Release();
    return true;
}

HRESULT GraphHarness::RunWithoutClock() {
    IMediaFilter* filter = nullptr;
    HRESULT hr = builder_->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr)) {
        return hr;
    }
    // A null clock set on the graph itself also keeps it from picking a default one when it runs.
    hr = filter->SetSyncSource(nullptr);
    filter->Release();
    return FAILED(hr) ? hr : control_->Run();
}

IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) {
        return nullptr;
    }
    IPin* pin = nullptr;
    IPin* found = nullptr;
    // Testing found first stops the loop before another pin is fetched, so the match keeps its
    // reference while rejected pins are released.
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction) {
            found = pin;
        } else {
            pin->Release();
        }
    }
    pins->Release();
    return found;
}

IBaseFilter* CreateSystemFilter(REFCLSID clsid) {
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter)))) {
        return nullptr;
    }
    return filter;
}
